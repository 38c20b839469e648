import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { missingAreas, readArea } from '../support/wizard_node.mjs';

const require = createRequire(import.meta.url);
const AF = require('../../public/item_autofill.js');

test('equipment entries map to weapon, armour and shield records', () => {
  const sword = { name: 'Longsword', name_ru: 'Длинный меч', weight: 3, equipment_category: { index: 'weapon' },
    damage: { damage_dice: '1d8', damage_type: { name: 'Slashing' } }, properties: [{ index: 'versatile', name: 'Versatile' }, { name: 'Two Handed' }, {}] };
  assert.deepEqual(AF.srdItemToInventoryFields(sword), {
    name: 'Длинный меч', weight_lb: 3, slot: 'weapon', armor: null, shield: null,
    weapon: { ability: 'STR', proficient: false, damage_dice: '1d8', damage_type: 'руб.', range: '5 фт', properties: ['versatile', 'two handed'],
      damage_uses_ability: true, attack_bonus_misc: 0, damage_bonus_misc: 0 },
  });
  const bow = AF.srdItemToInventoryFields({ name: 'Bow', equipment_category: { index: 'weapon' }, range: { normal: 80 } });
  assert.deepEqual([bow.weapon.damage_dice, bow.weapon.damage_type, bow.weapon.range, bow.weight_lb], ['1d4', '', '80 фт', 0]);
  const net = AF.srdItemToInventoryFields({ index: 'net', name: 'Net', equipment_category: { index: 'weapon' }, weapon_range: 'Ranged', range: { normal: 5 } });
  assert.deepEqual([net.weapon.damage_dice, net.weapon.damage_uses_ability, net.weapon.ability], ['0', false, 'DEX'], 'the net deals no damage');
  const armor = (category, ac) => AF.srdItemToInventoryFields({ name: 'A', equipment_category: { index: 'armor' }, armor_category: category, armor_class: ac }).armor;
  assert.deepEqual(armor('Heavy', { base: 16, dex_bonus: false }), { ac_base: 16, dex_max: 0, type: 'heavy', stealth_disadvantage: false });
  assert.equal(armor('Medium', { base: 14, dex_bonus: true, max_bonus: 2 }).dex_max, 2);
  assert.equal(armor('Light', { base: 11, dex_bonus: true }).dex_max, null);
  assert.deepEqual(armor(undefined, {}), { ac_base: 11, dex_max: 0, type: 'light', stealth_disadvantage: false });
  const shield = AF.srdItemToInventoryFields({ name: 'Shield', equipment_category: { index: 'armor' }, armor_category: 'Shield' });
  assert.deepEqual([shield.slot, shield.shield, shield.armor], ['shield', { ac_bonus: 2 }, null]);
  const rope = AF.srdItemToInventoryFields({ name: 'Rope', equipment_category: { index: 'adventuring-gear' } });
  assert.deepEqual([rope.slot, rope.weapon, rope.armor, rope.shield], ['', null, null, null]);
  for (const [text, ru] of [['Fire', 'огонь'], ['Thunder', 'звук'], ['Holy', 'Holy'], ['', ''], [undefined, '']]) assert.equal(AF.damageTypeRu(text), ru);
});

test('ranged weapons attack with Dexterity, melee and thrown melee weapons with Strength', { skip: missingAreas('srd_equipment') }, () => {
  const ability = (index) => AF.srdItemToInventoryFields(readArea('srd_equipment').find((e) => e.index === index)).weapon.ability;
  const cases = [
    ['longbow', 'DEX'], ['shortbow', 'DEX'], ['crossbow-light', 'DEX'], ['crossbow-hand', 'DEX'], ['crossbow-heavy', 'DEX'],
    ['sling', 'DEX'], ['dart', 'DEX'], ['blowgun', 'DEX'], ['longsword', 'STR'], ['handaxe', 'STR'], ['javelin', 'STR'], ['dagger', 'STR'],
  ];
  for (const [index, expected] of cases) assert.equal(ability(index), expected, index);
  assert.equal(AF.srdItemToInventoryFields({ equipment_category: { index: 'weapon' }, category_range: 'Martial Ranged' }).weapon.ability, 'DEX');
});

test('weapon proficiencies: categories and weapon kinds', { skip: missingAreas('srd_equipment') }, () => {
  const entry = (index) => readArea('srd_equipment').find((e) => e.index === index);
  const cases = [
    ['longsword', ['simple', 'martial'], true], ['longsword', ['simple', 'longswords'], true], ['longsword', ['simple'], false],
    ['crossbow-hand', ['hand_crossbows'], true], ['crossbow-light', ['light_crossbows'], true], ['crossbow-heavy', ['light_crossbows'], false],
    ['quarterstaff', ['quarterstaffs'], true], ['dagger', ['daggers'], true], ['dart', ['Simple'], true], ['light-hammer', [], false],
    ['light-hammer', 'simple', false],
  ];
  for (const [index, profs, expected] of cases) assert.equal(AF.isProficientWith(entry(index), profs), expected, index + ' ' + profs);
});

test('overwrite conflicts: only data the player entered counts', () => {
  const suggestion = AF.srdItemToInventoryFields({ name: 'Axe', weight: 4, equipment_category: { index: 'weapon' }, damage: { damage_dice: '1d6' } });
  const cases = [
    ['new item', { name: 'x', weight_lb: 0, slot: '' }, []],
    ['default weapon record', { slot: 'weapon', weapon: { damage_dice: '1d4', damage_type: '', properties: [] } }, []],
    ['typed weapon', { slot: 'weapon', weapon: { damage_dice: '1d4', damage_type: 'дроб' } }, ['weapon']],
    ['weight and slot', { weight_lb: 5, slot: 'armor', armor: { ac_base: 11 } }, ['weight_lb', 'slot']],
    ['armour and shield values', { armor: { ac_base: 14 }, shield: { ac_bonus: 3 } }, ['armor', 'shield']],
    ['same weight', { weight_lb: 4 }, []],
  ];
  for (const [name, item, expect] of cases) assert.deepEqual(AF.findOverwriteConflicts(item, suggestion), expect, name);
  assert.deepEqual(AF.findOverwriteConflicts(null, suggestion), []);
  assert.deepEqual(AF.findOverwriteConflicts({ weight_lb: 9 }, null), []);
});

test('every weapon, armour and shield of the project equipment data maps to a complete record', { skip: missingAreas('srd_equipment') }, () => {
  for (const entry of readArea('srd_equipment')) {
    const f = AF.srdItemToInventoryFields(entry);
    assert.ok(f.name, entry.index);
    if (f.slot === 'weapon') assert.match(f.weapon.damage_dice, entry.index === 'net' ? /^0$/ : /^\d+d\d+$|^1$/, entry.index);
    if (f.slot === 'armor') assert.ok(Number.isFinite(f.armor.ac_base) && ['light', 'medium', 'heavy'].includes(f.armor.type), entry.index);
  }
});
