import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPublic } from '../support/load_public.mjs';

const D = loadPublic('i18n_dnd.js');

test('the twelve dictionaries have their sizes and distinctive words', () => {
  const sizes = {
    ABILITY_RU_SHORT: 6, ABILITY_RU: 6, ABILITY_RU_FULL: 6, LANGUAGES_RU: 20, TOOLS_RU: 39,
    ARMOR_PROF_RU: 4, WEAPON_PROF_RU: 23, ITEMS_RU: 34, WEAPON_PROPS_RU: 12, DAMAGE_TYPES_RU: 13,
    COST_UNIT_RU: 5, EQUIPMENT_CATEGORIES_RU: 10,
  };
  for (const [name, size] of Object.entries(sizes)) assert.equal(Object.keys(D[name]).length, size, name);
  assert.equal(D.ABILITY_RU_SHORT.WIS, 'МУД');
  assert.equal(D.ABILITY_RU.CON, 'Тело');
  assert.equal(D.WEAPON_PROPS_RU['two-handed'], 'двуручное');
  assert.equal(D.ITEMS_RU.gold, 'зм');
  assert.deepEqual([D.LANGUAGES_RU.dwarvish, D.LANGUAGES_RU.gnomish], ['Дварфский', 'Гномий'], 'the dwarf and the gnome speak their own tongues');
  assert.ok(Object.isFrozen(D.TOOLS_RU));
});

test('t: own entries only, exact case, fallback rules', () => {
  const cases = [
    [['STR', D.ABILITY_RU], 'Сила'],
    [['XYZ', D.ABILITY_RU], 'XYZ'],
    [['XYZ', D.ABILITY_RU, 'нет'], 'нет'],
    [['XYZ', D.ABILITY_RU, ''], ''],
    [['Common', D.LANGUAGES_RU], 'Common'],
    [['toString', D.LANGUAGES_RU], 'toString'],
    [['__proto__', D.TOOLS_RU, 'x'], 'x'],
    [['common', undefined, 'Общий?'], 'Общий?'],
    [['common', null], 'common'],
    [[null, D.LANGUAGES_RU], ''],
    [[undefined, D.LANGUAGES_RU, 'пусто'], 'пусто'],
  ];
  for (const [args, expected] of cases) assert.equal(D.t(...args), expected, JSON.stringify(args.slice(0, 1).concat(args.slice(2))));
});
