import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const Logic = require('../../public/spell_logic.js');

const slot = (level, current, max) => ({ level, max, current });
const docWith = (slots, combat = { concentration: null }) => ({ spells: { ability: 'INT', slots }, combat });
const frozen = (value) => {
  if (value && typeof value === 'object') {
    Object.values(value).forEach(frozen);
    Object.freeze(value);
  }
  return value;
};

const FIREBALL = { id: 'fireball', name_ru: 'Огненный шар', level: 3 };
const BLESS = { id: 'bless', name_ru: 'Благословение', level: 1, concentration: true };
const HOLD = { id: 'hold_person', name_en: 'Hold Person', level: 2, concentration: true };

test('publishes one global; the heal list is fixed and only its ids heal', () => {
  assert.equal(globalThis.NymraSpellLogic, Logic);
  assert.deepEqual(Logic.HEAL_SPELL_IDS, ['cure_wounds', 'healing_word', 'mass_healing_word', 'prayer_of_healing',
    'mass_cure_wounds', 'heal', 'regenerate', 'mass_heal']);
  for (const [id, heals] of [['cure_wounds', true], ['mass_heal', true], ['regenerate', true], ['fire_bolt', false],
    ['', false], [undefined, false], [42, false], ['constructor', false]]) {
    assert.equal(Logic.isHealSpell(id), heals, String(id));
  }
});

test('concentration difficulty: half the damage rounded down, never below 10', () => {
  for (const [damage, dc] of [[0, 10], [-5, 10], [undefined, 10], ['30', 10], [1, 10], [21, 10], [22, 11], [35, 17], [100, 50]]) {
    assert.equal(Logic.concentrationDc(damage), dc, String(damage));
  }
});

test('display name: Russian, else English, else id', () => {
  assert.equal(Logic.displayName(FIREBALL), 'Огненный шар');
  assert.equal(Logic.displayName(HOLD), 'Hold Person');
  assert.equal(Logic.displayName({ id: 'x' }), 'x');
  assert.equal(Logic.displayName(null), '');
});

test('available slots: rows as the slot block reads them, at or above the spell level with something left', () => {
  const doc = frozen(docWith([slot(1, 4, 4), slot(3, 2, 3), slot(4, 0, 1), slot(5, 1, 1)]));
  const got = Logic.availableSlotsFor(doc, FIREBALL);
  assert.deepEqual(got.map((s) => s.level), [3, 5]);
  assert.deepEqual(got[0], { level: 3, max: 3, current: 2, warning: null }, 'the row as read');
  assert.deepEqual(Logic.availableSlotsFor(doc, { id: 'light', level: 0 }), []);
  assert.deepEqual(Logic.availableSlotsFor(doc, null), []);
  assert.deepEqual(Logic.availableSlotsFor({ spells: {} }, FIREBALL), []);
  assert.deepEqual(Logic.availableSlotsFor(docWith([{ level: 'три', current: 1, max: 1 }]), FIREBALL), [], 'a level that is no number');
  assert.equal(Logic.availableSlotsFor(docWith([{ level: '3', current: 1, max: 1 }]), FIREBALL).length, 1, 'a level stored as text counts, as every stored number');
});

test('casting spends one slot of exactly the chosen level and sets concentration', () => {
  const doc = frozen(docWith([slot(1, 2, 4), slot(2, 1, 2), slot(2, 3, 3)], { concentration: 'Свет', hp: { current: 5 } }));
  const cast = Logic.castSpell(doc, BLESS, 2);
  assert.notEqual(cast, doc);
  assert.deepEqual(cast.spells.slots, [slot(1, 2, 4), slot(2, 0, 2), slot(2, 3, 3)], 'the first entry of that level');
  assert.equal(cast.spells.slots[0], doc.spells.slots[0], 'other entries are shared');
  assert.equal(cast.combat.concentration, 'Благословение', 'replaces the earlier concentration');
  assert.deepEqual(cast.combat.hp, { current: 5 });
  assert.equal(doc.spells.slots[1].current, 1, 'the input is untouched');

  const plain = Logic.castSpell(doc, FIREBALL, 1);
  assert.equal(plain.combat.concentration, 'Свет', 'no concentration: kept as it was');
});

test('a cast that cannot be paid returns the very document', () => {
  const doc = frozen(docWith([slot(1, 0, 4), slot(3, 1, 1)], { concentration: 'Свет' }));
  for (const [spell, level] of [[BLESS, 1], [BLESS, 2], [FIREBALL, 4]]) {
    assert.equal(Logic.castSpell(doc, spell, level), doc, spell.id + ' at ' + level);
  }
  const noList = { spells: {} };
  assert.equal(Logic.castSpell(noList, BLESS, 1), noList, 'no slot list');
  assert.equal(Logic.castSpell(null, BLESS, 1), null);
  assert.equal(Logic.castSpell(doc, null, 1), doc);
});

test('slot-free casts (cantrip, or level 0) give a new document even when nothing changed', () => {
  const doc = frozen(docWith([slot(1, 1, 1)]));
  const cantrip = Logic.castSpell(doc, { id: 'light', level: 0 }, 0);
  assert.notEqual(cantrip, doc);
  assert.equal(cantrip.spells, doc.spells, 'parts the cast does not change are shared');
  assert.deepEqual(cantrip, doc);
  const bare = Logic.castSpell({}, { id: 'x', level: 0, concentration: true, name_ru: 'Икс' }, 0);
  assert.deepEqual(bare, { combat: { concentration: 'Икс' } }, 'only the concentration is written; no empty part is made');
  assert.deepEqual(Logic.castSpell({ combat: 'x' }, { id: 'x', level: 0, concentration: true, name_ru: 'Икс' }, 0), { combat: { concentration: 'Икс' } });
});

test('spending and giving back one slot: first entry of the level, clamped, identity when stuck', () => {
  const doc = frozen(docWith([slot(1, 0, 2), slot(2, 2, 2), slot(2, 1, 3)]));
  assert.equal(Logic.consumeSlot(doc, 1), doc, 'nothing left to spend');
  assert.equal(Logic.restoreSlot(doc, 2), doc, 'the first level-2 entry is full');
  assert.equal(Logic.consumeSlot(doc, 7), doc, 'no such level');
  const noList = { spells: {} };
  assert.equal(Logic.consumeSlot(noList, 1), noList);
  assert.deepEqual(Logic.consumeSlot(doc, 2).spells.slots, [slot(1, 0, 2), slot(2, 1, 2), slot(2, 1, 3)]);
  assert.deepEqual(Logic.restoreSlot(doc, 1).spells.slots, [slot(1, 1, 2), slot(2, 2, 2), slot(2, 1, 3)]);
  assert.equal(Logic.restoreSlot(null, 1), null);
});

test('rests: all slots back; pact slots only for a warlock', () => {
  const doc = frozen(docWith([slot(1, 0, 4), slot(2, 1, 3)]));
  const full = Logic.restoreAllSlots(doc);
  assert.deepEqual(full.spells.slots, [slot(1, 4, 4), slot(2, 3, 3)]);
  assert.equal(Logic.restorePactSlots(doc, 'wizard'), doc);
  assert.deepEqual(Logic.restorePactSlots(doc, 'warlock').spells.slots, [slot(1, 4, 4), slot(2, 3, 3)]);
  const none = { spells: {} };
  assert.equal(Logic.restoreAllSlots(none), none);
  assert.equal(Logic.restoreAllSlots(undefined), undefined);
  assert.equal(Logic.restoreAllSlots(full), full, 'full slots: the very document comes back');
});

test('clearing the concentration', () => {
  const doc = frozen({ combat: { concentration: 'Благословение', hp: 3 } });
  assert.deepEqual(Logic.clearConcentration(doc), { combat: { concentration: null, hp: 3 } });
  assert.deepEqual(Logic.clearConcentration({}), { combat: { concentration: null } });
});

test('a stored slot row read by readSlotRow, its level read the same by every caller', () => {
  // [stored row, {level, max, current}, warned]
  const cases = [
    [slot(3, 2, 3), { level: 3, max: 3, current: 2 }, false],
    [slot('3', '2', '3'), { level: 3, max: 3, current: 2 }, false],
    [slot(' 3 ', '', ''), { level: 3, max: 0, current: 0 }, false],
    [slot('', 1, 1), { level: null, max: 1, current: 1 }, false],
    [slot('−', 1, 1), { level: null, max: 1, current: 1 }, true],
    [slot('2,0', 1, 1), { level: 2, max: 1, current: 1 }, false],
    [slot('2,5', '1,5', 2), { level: 2, max: 2, current: 1 }, true],
    [slot(0, 1, 1), { level: 1, max: 1, current: 1 }, true],
    [slot(1e9, 1, 1), { level: 9, max: 1, current: 1 }, true],
    [slot(1, 9, 10), { level: 1, max: 4, current: 4 }, true],
    [slot(1, -2, 4), { level: 1, max: 4, current: 0 }, true],
    [slot('abc', 'x', 'y'), { level: null, max: 0, current: 0 }, true],
  ];
  for (const [row, read, warned] of cases) {
    const got = Logic.readSlotRow(row);
    assert.deepEqual({ level: got.level, max: got.max, current: got.current }, read, JSON.stringify(row));
    assert.equal(!!got.warning, warned, JSON.stringify(row) + ': ' + got.warning);
    assert.equal(Logic.slotRowLevel(row), read.level, JSON.stringify(row) + ': the level alone reads the same');
    const shown = Logic.shownSlotRows(docWith([row]));
    assert.deepEqual(shown.map((r) => r.level), read.level === null ? [] : [read.level], JSON.stringify(row) + ': the slot block');
  }
  assert.equal(Logic.readSlotRow('3'), null);
  assert.equal(Logic.readSlotRow([3]), null);
});

test('a long rest refills only the rows it counts as spent; every other row stays as stored', () => {
  const rows = [slot('abc', undefined, undefined), { level: 'abc' }, slot(1, 10, 4), slot(2, '3', 3), slot(3, 1, 3), slot(3, 0, 3), slot(4, '1', '2')];
  const doc = frozen(docWith(rows));
  const rested = Logic.restoreAllSlots(doc);
  assert.equal(JSON.stringify(rested.spells.slots), JSON.stringify([
    rows[0], rows[1], rows[2], rows[3], slot(3, 3, 3), slot(3, 3, 3), { level: 4, max: '2', current: 2 },
  ]));
  assert.equal(Logic.restoreAllSlots(docWith([{ level: 'abc' }, slot(1, 4, 4)])).spells.slots[0].current, undefined);
});

test('a cast paid by a feature spends one use as the counter reads it; a use it cannot count is not spent', () => {
  const SPELL = { id: 'arcanum', level: 6 };
  // [stored uses, the uses after the cast, or null: no cast]
  const cases = [
    [{ max: 1, current: 1 }, { max: 1, current: 0 }],
    [{ max: 1 }, { max: 1, current: 0 }],
    [{ max: 0.5 }, null],
    [{ max: -5, current: 2 }, null],
    [{ max: 3, current: 10, recovery: 'long_rest' }, { max: 3, current: 2, recovery: 'long_rest' }],
    [{ max: '1', current: '1' }, { max: '1', current: 0 }],
  ];
  for (const [uses, after] of cases) {
    const doc = frozen({ features: [{ name: 'Таинственный арканум', uses }], combat: {} });
    const cast = Logic.castWithFeature(doc, SPELL, 0);
    if (after === null) assert.equal(cast, doc, JSON.stringify(uses) + ': nothing spent');
    else assert.deepEqual(cast.features[0].uses, after, JSON.stringify(uses));
  }
});
