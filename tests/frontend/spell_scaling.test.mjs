import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
require('../../public/spell_logic.js');
const Scaling = require('../../public/spell_scaling.js');
const Cast = require('../../public/spell_cast.js');
const SPELLS = JSON.parse(readFileSync(new URL('../../data/srd/spells.json', import.meta.url), 'utf8'));
const byId = (id) => SPELLS.find((s) => s.id === id);

test('cantrips: one die, then two at level 5, three at 11, four at 17; others unchanged', () => {
  for (const [level, dice] of [[undefined, 1], [1, 1], [4, 1], [5, 2], [10, 2], [11, 3], [16, 3], [17, 4], [20, 4], [99, 4]]) {
    assert.equal(Scaling.scaledFormula(byId('fire_bolt'), level, 0), dice + 'd10', 'level ' + level);
  }
  assert.equal(Scaling.scaledFormula(byId('eldritch_blast'), 11, 0), '1d10', 'more beams, not more dice');
  assert.equal(Scaling.scaledFormula({ id: 'fire_bolt', level: 0, damage_formula: '2d10' }, 11, 0), '2d10', 'only a single die grows');
  assert.equal(Scaling.scaledFormula(byId('light'), 11, 0), '');
});

test('higher slots: dice per slot level, per two levels, flat healing, formulas of several terms', () => {
  for (const [id, slot, formula] of [
    ['cure_wounds', 1, '1d8'], ['cure_wounds', 0, '1d8'], ['cure_wounds', 3, '1d8+2d8'],
    ['fireball', 3, '8d6'], ['fireball', 5, '8d6+2d6'], ['magic_missile', 3, '3d4+3+2d4+2'],
    ['spiritual_weapon', 3, '1d8'], ['spiritual_weapon', 4, '1d8+1d8'], ['spiritual_weapon', 7, '1d8+2d8'],
    ['heal', 6, '70'], ['heal', 8, '90'], ['ice_storm', 5, '2d8+4d6+1d8'], ['disintegrate', 8, '10d6+40+6d6'],
    ['hold_person', 4, ''], ['sleep', 3, ''],
  ]) {
    assert.equal(Scaling.scaledFormula(byId(id), 5, slot), formula, id + ' at ' + slot);
  }
});

test('every listed spell exists with the level and a damage formula the growth is written for', () => {
  for (const id of Scaling.CANTRIP_DICE_GROWTH) {
    const spell = byId(id);
    assert.ok(spell && spell.level === 0 && /^1d\d+$/.test(spell.damage_formula), id);
  }
  for (const [id, [step, every]] of Object.entries(Scaling.UPCAST)) {
    const spell = byId(id);
    assert.ok(spell && spell.level > 0 && spell.damage_formula, id);
    assert.match(step, /^(\d+d\d+)(\+\d+)?$|^\d+$/, id);
    assert.ok(every === 1 || every === 2, id);
  }
});

test('the cast puts the grown dice in the tray; the row buttons grow with the character only', () => {
  const ctx = { abilityMod: 3, pb: 3, characterLevel: 5 };
  assert.deepEqual(Cast.primaryDiceFor(byId('cure_wounds'), 3, ctx), { formula: '1d8+2d8', mod: 3, label: 'Лечение ран — лечение', kind: 'heal' });
  assert.deepEqual(Cast.primaryDiceFor(byId('fireball'), 4, ctx), { formula: '8d6+1d6', mod: 0, label: 'Огненный шар — урон', kind: 'damage' });
  assert.deepEqual(Cast.primaryDiceFor(byId('guiding_bolt'), 3, ctx).formula, '1d20', 'an attack casts the attack roll');
  assert.deepEqual(Cast.damageButtonsFor(byId('fire_bolt'), ctx).map((b) => b.label), ['Попадание +6', 'Урон 2d10']);
  assert.deepEqual(Cast.damageButtonsFor(byId('fireball'), ctx).map((b) => b.label), ['Урон 8d6']);
  assert.deepEqual(Cast.damageButtonsFor(byId('fire_bolt'), { abilityMod: 3, pb: 2 }).map((b) => b.label), ['Попадание +5', 'Урон 1d10'],
    'no character level: the stored dice');
});

test('an attack spell cast with a higher slot rolls that slot\'s damage; spiritual weapon adds the modifier', () => {
  const ctx = { abilityMod: 3, pb: 3, characterLevel: 5 };
  const dmg = (id, slot, c = ctx) => Cast.damageButtonsFor(byId(id), c, slot).find((b) => b.kind === 'dmg');
  for (const [id, slot, formula, mod] of [
    ['guiding_bolt', undefined, '4d6', 0], ['guiding_bolt', 1, '4d6', 0], ['guiding_bolt', 3, '4d6+2d6', 0],
    ['inflict_wounds', 2, '3d10+1d10', 0], ['acid_arrow', 4, '4d4+2d4', 0], ['flame_blade', 4, '3d6+1d6', 0],
    ['flame_blade', 3, '3d6', 0], ['vampiric_touch', 5, '3d6+2d6', 0], ['arcane_hand', 7, '4d8+4d8', 0],
    ['spiritual_weapon', 2, '1d8', 3], ['spiritual_weapon', 6, '1d8+2d8', 3],
  ]) {
    const button = dmg(id, slot);
    assert.deepEqual([button.formula, button.mod], [formula, mod], id + ' at ' + slot);
    assert.equal(button.label, 'Урон ' + formula + (mod ? '+' + mod : ''), id);
  }
  assert.equal(dmg('spiritual_weapon', 2, { abilityMod: -1 }).label, 'Урон 1d8-1');
  assert.deepEqual(Cast.primaryDiceFor(byId('spiritual_weapon'), 4, ctx).kind, 'd20', 'the cast still queues the attack roll');
  const entry = Cast.trayEntryFor(dmg('spiritual_weapon', 4));
  assert.deepEqual(entry, { formula: '1d8+1d8', mod: 3, label: entry.label, kind: 'damage' });
});
