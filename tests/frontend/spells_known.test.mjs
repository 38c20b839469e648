import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const Known = require('../../public/spells_known.js');

const SPELLS = [
  { id: 'light', name_ru: 'Свет', level: 0 },
  { id: 'mage_hand', name_ru: 'Волшебная рука', level: 0 },
  { id: 'shield', name_ru: 'Щит', level: 1 },
  { id: 'ёж', name_ru: 'Ёж', level: 1 },
  { id: 'alarm', name_ru: 'Ёлка', level: 1 },
  { id: 'burning', name_ru: 'Жгучие руки', level: 1 },
  { id: 'fireball', name_en: 'Fireball', level: 3 },
  { id: 'odd', name_ru: 'Странное', level: 'x' },
];

test('publishes one global', () => {
  assert.equal(globalThis.NymraSpellsKnown, Known);
});

test('spellcasting: any of slots, ability, cantrips, known spells', () => {
  for (const [spells, want] of [
    [undefined, false], [null, false], [{}, false],
    [{ slots: [], cantrips_known: [], spells_known: [], ability: null }, false],
    [{ slots: [{ level: 1, max: 2, current: 2 }] }, true], [{ ability: 'WIS' }, true],
    [{ cantrips_known: ['light'] }, true], [{ spells_known: ['shield'] }, true],
  ]) {
    assert.equal(Known.hasSpellcasting({ spells }), want, JSON.stringify(spells));
  }
  assert.equal(Known.hasSpellcasting(null), false);
});

test('grouping: levels ascending, Russian collation within a level, unknown ids skipped, repeats kept', () => {
  const doc = { spells: { cantrips_known: ['light', 'mage_hand', 'gone'], spells_known: ['shield', 'burning', 'ёж', 'alarm', 'fireball', 'shield', 'odd'] } };
  const groups = Known.groupSpellsByLevel(doc, SPELLS);
  assert.deepEqual(groups.map((g) => [g.level, g.spells.map((s) => s.id)]), [
    [0, ['mage_hand', 'light', 'odd']],
    [1, ['ёж', 'alarm', 'burning', 'shield', 'shield']],
    [3, ['fireball']],
  ]);
  assert.deepEqual(Known.groupSpellsByLevel({}, SPELLS), []);
  assert.deepEqual(Known.groupSpellsByLevel(doc, null), []);
  const later = Known.groupSpellsByLevel({ spells: { spells_known: ['shield'] } }, SPELLS.concat([{ id: 'shield', name_ru: 'Щит-2', level: 2 }]));
  assert.deepEqual(later.map((g) => [g.level, g.spells[0].name_ru]), [[2, 'Щит-2']], 'a later record with the same id wins');
});

test('prepared marks: cantrips always, levelled spells by the list; toggling adds or removes every occurrence', () => {
  const doc = Object.freeze({ spells: Object.freeze({ spells_prepared: Object.freeze(['shield', 'x', 'shield']) }) });
  assert.equal(Known.isPrepared(doc, SPELLS[0]), true);
  assert.equal(Known.isPrepared(doc, SPELLS[2]), true);
  assert.equal(Known.isPrepared(doc, SPELLS[5]), false);
  assert.equal(Known.isPrepared(doc, null), false);
  assert.deepEqual(Known.togglePrepared(doc, SPELLS[2]).spells.spells_prepared, ['x']);
  assert.deepEqual(Known.togglePrepared(doc, SPELLS[5]).spells.spells_prepared, ['shield', 'x', 'shield', 'burning']);
  const cantrip = Known.togglePrepared(doc, SPELLS[0]);
  assert.notEqual(cantrip, doc);
  assert.deepEqual(cantrip.spells.spells_prepared, ['shield', 'x', 'shield']);
  assert.notEqual(cantrip.spells.spells_prepared, doc.spells.spells_prepared);
  assert.deepEqual(Known.togglePrepared({}, null), { spells: { spells_prepared: [] } });
});

test('prepared limit: modifier plus class level (halved for paladins and artificers), at least 1; none for classes that know their spells', () => {
  const doc = (name, level) => ({ identity: { classes: [{ name, level }] } });
  for (const [name, level, score, limit] of [
    ['wizard', 1, 16, 4], ['wizard', 3, 16, 6], ['wizard', 20, 20, 25], ['cleric', 5, 14, 7], ['druid', 2, 8, 1],
    ['paladin', 2, 14, 3], ['paladin', 5, 16, 5], ['artificer', 1, 16, 3], ['artificer', 3, 16, 4], ['wizard', 1, 3, 1],
    ['wizard', 'x', 12, 2], ['wizard', 4, undefined, 4],
    ['bard', 5, 18, null], ['sorcerer', 5, 18, null], ['warlock', 5, 18, null], ['ranger', 5, 18, null], ['fighter', 5, 18, null],
  ]) {
    assert.equal(Known.preparedLimit(doc(name, level), score), limit, `${name} ${level} ${score}`);
  }
  assert.equal(Known.preparedLimit({}, 16), null);
  assert.equal(Known.preparedCount({ spells: { spells_known: ['a', 'b', 'c'], spells_prepared: ['a', 'a', 'c', 'gone'] } }), 2);
  assert.equal(Known.preparedCount({}), 0);
});

test('always-prepared spells: the subclass rows reached by the class level, read from the progression; prepared and out of the count', () => {
  const progression = { cleric: { subclasses: { life: { always_prepared: [
    { level: 1, spells: ['bless', 'cure_wounds'] }, { level: 3, spells: ['lesser_restoration', 'bless'] }, { level: 5, spells: ['revivify'] }] } } } };
  const cleric = (level, subclass, spells) => ({ identity: { classes: [{ name: 'cleric', level, subclass }] }, spells });
  for (const [doc, want] of [
    [cleric(1, 'life'), ['bless', 'cure_wounds']],
    [cleric(4, 'life'), ['bless', 'cure_wounds', 'lesser_restoration']],
    [cleric(20, 'life'), ['bless', 'cure_wounds', 'lesser_restoration', 'revivify']],
    [cleric(5, ''), []], [cleric(5, 'war'), []],
    [{ identity: { classes: [{ name: 'wizard', level: 5, subclass: 'life' }] } }, []],
    [{}, []],
  ]) {
    assert.deepEqual(Known.alwaysPrepared(doc, progression), want, JSON.stringify(doc.identity));
  }
  assert.deepEqual(Known.alwaysPrepared(cleric(1, 'life'), null), [], 'no progression loaded: none');

  // The Circle of the Land: the rows of the land the class entry keeps, none without a land.
  const lands = { druid: { subclasses: { land: { always_prepared: [
    { level: 3, land: 'arctic', spells: ['hold_person'] }, { level: 3, land: 'coast', spells: ['misty_step'] }, { level: 5, land: 'coast', spells: ['water_walk'] }] } } } };
  const druid = (level, land) => ({ identity: { classes: [{ name: 'druid', level, subclass: 'land', land }] } });
  for (const [doc, want] of [[druid(5, 'coast'), ['misty_step', 'water_walk']], [druid(4, 'coast'), ['misty_step']], [druid(5, 'arctic'), ['hold_person']], [druid(9), []], [druid(2, 'coast'), []]]) {
    assert.deepEqual(Known.alwaysPrepared(doc, lands), want, JSON.stringify(doc.identity));
  }

  // A Life cleric stored before: its domain spells among the prepared ones.
  const stored = cleric(1, 'life', { spells_known: ['bless', 'sanctuary', 'healing_word', 'cure_wounds'], spells_prepared: ['bless', 'sanctuary', 'healing_word', 'cure_wounds'] });
  const always = Known.alwaysPrepared(stored, progression);
  assert.equal(Known.preparedCount(stored), 4, 'without the subclass rows every prepared spell counts');
  assert.equal(Known.preparedCount(stored, always), 2, 'the domain spells take no room');
  const unmarked = cleric(1, 'life', { spells_known: ['bless'], spells_prepared: [] });
  assert.equal(Known.isPrepared(unmarked, { id: 'bless', level: 1 }, always), true, 'a domain spell is prepared whatever the list says');
  assert.equal(Known.isPrepared(unmarked, { id: 'bless', level: 1 }), false);
  assert.equal(Known.isPrepared(unmarked, { id: 'sanctuary', level: 1 }, always), false);
});

test('spells of class features: each arcanum with the feature whose use pays for it, listed once among the groups', () => {
  const progression = { warlock: { features: [
    { id: 'mystic_arcanum_6', level: 11, name_ru: 'Таинственный арканум (6 круг)', spell_pick: { level: 6 } },
    { id: 'mystic_arcanum_7', level: 13, name_ru: 'Таинственный арканум (7 круг)', spell_pick: { level: 7 } }] } };
  const doc = {
    identity: { classes: [{ name: 'warlock', level: 13 }] },
    spells: { spells_known: ['shield'], arcanum: [{ level: 6, id: 'eyebite' }, { level: 7, id: 'forcecage' }, { level: 6, id: 'eyebite' }, { id: 7 }] },
    features: [{ name: 'Другое', uses: { max: 1 } }, { name: 'Таинственный арканум (7 круг)', uses: { max: 1, current: 5, recovery: 'long_rest' } }],
  };
  assert.deepEqual(Known.featureSpells(doc, progression), [
    { id: 'eyebite', level: 6, feature: -1, uses: null, recovery: null },
    { id: 'forcecage', level: 7, feature: 1, uses: { current: 1, max: 1 }, recovery: 'long_rest' },
    { id: 'eyebite', level: 6, feature: -1, uses: null, recovery: null },
  ]);
  assert.deepEqual(Known.featureSpells(doc, null).map((g) => g.feature), [-1, -1, -1], 'no progression: no feature found');
  const spells = [{ id: 'shield', level: 1 }, { id: 'eyebite', level: 6 }, { id: 'forcecage', level: 7 }];
  assert.deepEqual(Known.groupSpellsByLevel(doc, spells).map((g) => [g.level, g.spells.map((s) => s.id)]), [[1, ['shield']], [6, ['eyebite']], [7, ['forcecage']]]);
});
