import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const Book = require('../../public/spellbook.js');
const SPELLS = JSON.parse(readFileSync(new URL('../../data/srd/spells.json', import.meta.url), 'utf8'));

const ids = (list) => list.map((s) => s.id);
const byId = (id) => SPELLS.find((s) => s.id === id);

test('publishes one global', () => {
  assert.equal(globalThis.NymraSpellbook, Book);
});

test('filter: query over both names in any case and across the blank, chips or-ed within and and-ed across groups', () => {
  const cure = byId('cure_wounds');
  for (const query of ['ЛЕЧЕНИЕ РАН', '  лечение ', 'cure wounds', 'CURE', 'ран cure', 'ран cu']) {
    assert.ok(ids(Book.filterSpells(SPELLS, { query })).includes('cure_wounds'), query);
  }
  assert.deepEqual(Book.filterSpells(SPELLS, { query: 'нет такого заклинания' }), []);
  const evocation = Book.filterSpells(SPELLS, { levels: [0, 1], schools: ['evocation'] });
  assert.ok(evocation.length > 3);
  assert.ok(evocation.every((s) => s.school === 'evocation' && (s.level === 0 || s.level === 1)));
  assert.ok(ids(evocation).includes('fire_bolt') && ids(evocation).includes(cure.id));
  const bardOrCleric = Book.filterSpells(SPELLS, { classes: ['bard', 'cleric'] });
  assert.ok(bardOrCleric.every((s) => s.classes.includes('bard') || s.classes.includes('cleric')));
  assert.equal(Book.filterSpells(SPELLS, {}).length, 319, 'empty groups filter nothing');
  assert.deepEqual(ids(Book.filterSpells(SPELLS, { levels: [0] })), ids(SPELLS.filter((s) => s.level === 0)), 'list order kept');
  assert.deepEqual(Book.filterSpells(null, {}), []);
});

test('adding and removing: the right list, once; every occurrence removed; prepared untouched; other keys kept', () => {
  const doc = Object.freeze({
    identity: { name: 'А' },
    spells: Object.freeze({ ability: 'INT', slots: [{ level: 1, max: 2, current: 1 }], cantrips_known: ['light'],
      spells_known: ['sleep', 'shield', 'sleep'], spells_prepared: ['sleep'], ritual_notes: 'x' }),
  });
  const light = byId('light');
  const sleep = byId('sleep');
  const fire = byId('fire_bolt');
  const added = Book.addToKnown(doc, fire);
  assert.deepEqual(added.spells.cantrips_known, ['light', 'fire_bolt']);
  assert.deepEqual(Object.keys(added.spells), ['ability', 'slots', 'cantrips_known', 'spells_known', 'spells_prepared', 'ritual_notes'],
    'no member is added or moved');
  assert.equal(added.identity, doc.identity);
  assert.deepEqual(Book.addToKnown(added, fire).spells.cantrips_known, ['light', 'fire_bolt'], 'once');
  assert.deepEqual(Book.addToKnown(doc, byId('magic_missile')).spells.spells_known, ['sleep', 'shield', 'sleep', 'magic_missile']);
  const removed = Book.removeFromKnown(doc, sleep);
  assert.deepEqual(removed.spells.spells_known, ['shield']);
  assert.deepEqual(removed.spells.spells_prepared, ['sleep']);
  assert.equal(Book.isKnown(doc, light), true);
  assert.equal(Book.isKnown(doc, fire), false);
  assert.equal(Book.isKnown(removed, sleep), false);
  assert.deepEqual(Book.addToKnown({}, sleep).spells, { spells_known: ['sleep'] });
});

test('adding or removing a spell writes its one list; other stored values of any type stay', () => {
  const doc = { spells: { spells_prepared: { a: 1 }, cantrips_known: 5, spells_known: 'sleep', slots: [{ level: 'abc' }], ability: 7 } };
  const before = JSON.stringify(doc);
  const cases = [
    [Book.addToKnown(doc, byId('shield')), { spells_known: ['shield'] }],
    [Book.addToKnown(doc, byId('fire_bolt')), { cantrips_known: ['fire_bolt'] }],
    [Book.removeFromKnown({ spells: { ...doc.spells, spells_known: ['sleep', 'shield'] } }, byId('sleep')), { spells_known: ['shield'] }],
  ];
  for (const [next, changed] of cases) {
    assert.equal(JSON.stringify(next), JSON.stringify({ spells: { ...doc.spells, ...changed } }), JSON.stringify(changed));
  }
  assert.equal(JSON.stringify(doc), before, 'the input is not changed');
  assert.equal(Book.removeFromKnown(doc, byId('shield')), doc, 'a spell not known leaves the very document');
});

test('who may add: the caster classes, a character without a class, eldritch knights and arcane tricksters', () => {
  const cls = (name, subclass = '') => ({ identity: { classes: [{ name, level: 3, subclass }] } });
  for (const [doc, caster, list] of [
    [cls('wizard'), true, 'wizard'], [cls('artificer'), true, 'artificer'], [cls('paladin'), true, 'paladin'],
    [cls('fighter'), false, 'fighter'], [cls('rogue'), false, 'rogue'], [cls('monk'), false, 'monk'],
    [cls('fighter', 'eldritch_knight'), true, 'wizard'], [cls('rogue', 'arcane_trickster'), true, 'wizard'],
    [{}, true, ''], [{ class: { id: 'barbarian' } }, false, 'barbarian'], [{ class: { id: 'druid' } }, true, 'druid'],
  ]) {
    assert.equal(Book.isCaster(doc), caster, JSON.stringify(doc));
    assert.equal(Book.listClassOf(doc), list, JSON.stringify(doc));
  }
});

test('labels: levels, schools, classes, components and the short meta line in Russian', () => {
  require('../../public/spell_meta_i18n.js');
  assert.equal(Book.levelLabel(0), 'Заговоры');
  assert.equal(Book.levelLabel(3), 'Уровень 3');
  assert.equal(Book.schoolLabel('evocation'), 'Воплощение');
  assert.equal(Book.schoolLabel('chronurgy'), 'chronurgy');
  assert.equal(Book.schoolLabel(undefined), '');
  assert.equal(Book.schoolLabel('constructor'), 'constructor');
  assert.equal(Book.classLabel('ranger'), 'Следопыт');
  assert.equal(Book.classLabel('blood_hunter'), 'blood_hunter');
  assert.equal(Book.componentsText({ V: true, S: true, M: 'щепотка <серы>' }), 'В, С, М (щепотка <серы>)');
  assert.equal(Book.componentsText({ V: false, S: false, M: true }), 'М');
  assert.equal(Book.componentsText(null), '');
  assert.equal(Book.shortMeta(byId('hold_person')), '1 действие · 60 футов · Очарование · Концентрация');
  assert.equal(Book.shortMeta({ school: 'illusion' }), 'Иллюзия');
});
