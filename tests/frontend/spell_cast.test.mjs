import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
require('../../public/spell_logic.js');
require('../../public/spell_scaling.js');
const Cast = require('../../public/spell_cast.js');

const slot = (level, current, max) => ({ level, max, current });
const CTX = { abilityMod: 3, pb: 2, spellAttackBonus: 0 };

const FIRE_BOLT = { id: 'fire_bolt', name_ru: 'Огненный снаряд', level: 0, damage_formula: '1d10', attack_type: 'ranged' };
const GUIDING = { id: 'guiding_bolt', name_ru: 'Направленный снаряд', level: 1, damage_formula: '4d6', attack_type: 'ranged' };
const FIREBALL = { id: 'fireball', name_ru: 'Огненный шар', level: 3, damage_formula: '8d6' };
const CURE = { id: 'cure_wounds', name_ru: 'Лечение ран', level: 1, damage_formula: '1d8' };
const HEAL = { id: 'heal', name_en: 'Heal', level: 6, damage_formula: '70' };
const DETECT = { id: 'detect_magic', name_ru: 'Обнаружение магии', level: 1 };

test('publishes one global', () => {
  assert.equal(globalThis.NymraSpellCast, Cast);
});

test('cast buttons: "Каст" for a cantrip, one per available slot for a levelled spell (upcasts included)', () => {
  const doc = { spells: { slots: [slot(1, 4, 4), slot(3, 2, 3), slot(4, 0, 1), slot(5, 1, 1)] } };
  const third = { id: 'x', level: 3 };
  assert.deepEqual(Cast.castButtonsFor(doc, third), [
    { label: 'Каст (3 ур.)', slotLevel: 3, kind: 'cast' },
    { label: 'Каст (5 ур.)', slotLevel: 5, kind: 'cast' },
  ]);
  assert.deepEqual(Cast.castButtonsFor(doc, GUIDING).map((b) => b.label), ['Каст (1 ур.)', 'Каст (3 ур.)', 'Каст (5 ур.)']);
  assert.deepEqual(Cast.castButtonsFor({}, FIRE_BOLT), [{ label: 'Каст', slotLevel: 0, kind: 'cast' }]);
  assert.deepEqual(Cast.castButtonsFor({ spells: { slots: [slot(1, 0, 2)] } }, GUIDING), [], 'no slot left: no cast control');
  assert.deepEqual(Cast.castButtonsFor(doc, null), []);
});

test('primary dice of a cast: heal, attack, damage, nothing; a higher slot adds its dice', () => {
  const cases = [
    [CURE, 1, { formula: '1d8', mod: 3, label: 'Лечение ран — лечение', kind: 'heal' }],
    [CURE, 4, { formula: '1d8+3d8', mod: 3, label: 'Лечение ран — лечение', kind: 'heal' }],
    [HEAL, 6, { formula: '70', mod: 0, label: 'Heal — лечение', kind: 'heal' }],
    [GUIDING, 1, { formula: '1d20', mod: 5, label: 'Направленный снаряд — попадание', kind: 'd20' }],
    [FIREBALL, 5, { formula: '8d6+2d6', mod: 0, label: 'Огненный шар — урон', kind: 'damage' }],
    [DETECT, 1, null],
    [{ id: 'healing_word', level: 1 }, 1, null],
    [null, 1, null],
  ];
  for (const [spell, level, want] of cases) {
    assert.deepEqual(Cast.primaryDiceFor(spell, level, CTX), want, spell ? spell.id + '@' + level : 'none');
  }
  const withInfusion = Cast.primaryDiceFor(GUIDING, 1, { abilityMod: 4, pb: 3, spellAttackBonus: 1 });
  assert.equal(withInfusion.mod, 8);
  assert.equal(Cast.primaryDiceFor(GUIDING, 1, { abilityMod: '4', pb: null }).mod, 0, 'non-numbers count as 0');
});

test('roll buttons: signed attack bonus, damage without bonus, healing with the modifier where the spell adds it', () => {
  assert.deepEqual(Cast.damageButtonsFor({ id: 'ray', name_ru: 'Луч', damage_formula: '1d10', attack_type: 'ranged' }, { abilityMod: -3, pb: 2 }), [
    { label: 'Попадание -1', formula: '1d20', mod: -1, kind: 'hit', spellLabel: 'Луч — попадание' },
    { label: 'Урон 1d10', formula: '1d10', mod: 0, kind: 'dmg', spellLabel: 'Луч — урон' },
  ]);
  assert.equal(Cast.damageButtonsFor(FIRE_BOLT, { abilityMod: -2, pb: 2 })[0].label, 'Попадание +0');
  assert.equal(Cast.damageButtonsFor(FIRE_BOLT, CTX)[0].label, 'Попадание +5');
  assert.deepEqual(Cast.damageButtonsFor(FIREBALL, CTX), [
    { label: 'Урон 8d6', formula: '8d6', mod: 0, kind: 'dmg', spellLabel: 'Огненный шар — урон' },
  ]);
  assert.deepEqual(Cast.damageButtonsFor(CURE, CTX), [
    { label: 'Лечение 1d8+3', formula: '1d8', mod: 3, kind: 'heal', spellLabel: 'Лечение ран — лечение' },
  ]);
  assert.deepEqual(Cast.damageButtonsFor(CURE, { abilityMod: -1 })[0].label, 'Лечение 1d8-1');
  assert.deepEqual(Cast.damageButtonsFor(CURE, {})[0].label, 'Лечение 1d8');
  assert.deepEqual(Cast.damageButtonsFor(HEAL, CTX), [
    { label: 'Лечение 70', formula: '70', mod: 0, kind: 'heal', spellLabel: 'Heal — лечение' },
  ], 'heal adds no modifier');
  assert.deepEqual(Cast.damageButtonsFor({ id: 'cure_wounds', attack_type: 'melee', damage_formula: '1d8' }, CTX).map((b) => b.kind), ['heal'],
    'a healing spell never gets an attack button');
  assert.deepEqual(Cast.damageButtonsFor({ id: 'healing_word', level: 1 }, CTX), []);
  assert.deepEqual(Cast.damageButtonsFor(DETECT, CTX), []);
  assert.deepEqual(Cast.damageButtonsFor(null, CTX), []);
});

test('each modifier-adding healing spell gets the modifier; heal, regenerate and mass heal do not', () => {
  for (const [id, mod] of [['cure_wounds', 2], ['healing_word', 2], ['mass_healing_word', 2], ['prayer_of_healing', 2],
    ['mass_cure_wounds', 2], ['heal', 0], ['regenerate', 0], ['mass_heal', 0]]) {
    const spell = { id, name_ru: id, damage_formula: '1d4' };
    assert.equal(Cast.damageButtonsFor(spell, { abilityMod: 2 })[0].mod, mod, id);
    assert.equal(Cast.primaryDiceFor(spell, 9, { abilityMod: 2 }).mod, mod, id);
  }
});

test('a roll button as the tray entry: kinds mapped to the tray kinds', () => {
  const [hit, dmg] = Cast.damageButtonsFor(GUIDING, CTX);
  assert.deepEqual(Cast.trayEntryFor(hit), { formula: '1d20', mod: 5, label: 'Направленный снаряд — попадание', kind: 'd20' });
  assert.deepEqual(Cast.trayEntryFor(dmg), { formula: '4d6', mod: 0, label: 'Направленный снаряд — урон', kind: 'damage' });
  assert.equal(Cast.trayEntryFor(Cast.damageButtonsFor(CURE, CTX)[0]).kind, 'heal');
  assert.equal(Cast.trayEntryFor(undefined), null);
});

test('cast buttons read each slot row as the slot block does, and every button spends a slot', () => {
  const Logic = globalThis.NymraSpellLogic;
  // [stored rows, the buttons a level-1 spell offers]
  const cases = [
    [[slot(0, 1, 1)], ['Каст (1 ур.)']],
    [[slot(-1, 1, 1)], ['Каст (1 ур.)']],
    [[slot(99, 1, 1)], ['Каст (9 ур.)']],
    [[slot(1e9, 1, 1)], ['Каст (9 ур.)']],
    [[slot(2.5, 1, 1)], ['Каст (2 ур.)']],
    [[slot(' 2 ', 1, 1)], ['Каст (2 ур.)']],
    [[slot('2,0', 1, 1)], ['Каст (2 ур.)']],
    [[slot(1, 0, 4), slot(1, 4, 4)], []],
    [[slot(1, 4, 4), slot(1, 0, 4)], ['Каст (1 ур.)']],
    [[slot('abc', 2, 2), slot('', 2, 2)], []],
    [[slot(1, '3', '4')], ['Каст (1 ур.)']],
    [[slot(1, 9, 2)], ['Каст (1 ур.)']],
  ];
  for (const [rows, labels] of cases) {
    const doc = Object.freeze({ spells: Object.freeze({ slots: Object.freeze(rows) }) });
    const buttons = Cast.castButtonsFor(doc, GUIDING);
    assert.deepEqual(buttons.map((b) => b.label), labels, JSON.stringify(rows));
    for (const button of buttons) {
      const before = Logic.shownSlotRows(doc).find((r) => r.level === button.slotLevel);
      const cast = Logic.castSpell(doc, GUIDING, button.slotLevel);
      assert.notEqual(cast, doc, JSON.stringify(rows) + ': ' + button.label + ' spends a slot');
      const after = Logic.shownSlotRows(cast).find((r) => r.level === button.slotLevel);
      assert.equal(after.current, before.current - 1, JSON.stringify(rows) + ': the row the slot block shows loses one');
    }
  }
});
