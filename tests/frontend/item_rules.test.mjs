import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const Rules = require('../../public/sheet/item_rules.js');
const AF = require('../../public/item_autofill.js');

test('list rows: tags, quantity, carried weight and attunement', () => {
  const tags = [
    [{ slot: 'weapon', worn: true }, ['оружие']],
    [{ slot: 'armor' }, ['доспех']],
    [{ slot: '', notes: 'Сокровище дракона, безделушка' }, ['сокровище']],
    [{ notes: 'безделушки' , attuned: true, magic: true }, ['безделушка', 'настройка', 'магич.']],
    [{ slot: 'constructor', notes: 42 }, []],
  ];
  for (const [item, expected] of tags) assert.deepEqual(Rules.itemTags(item), expected, JSON.stringify(item));
  assert.deepEqual([{ qty: 3 }, { qty: 1 }, { qty: 0 }, {}, { qty: '2' }].map(Rules.quantityText), ['×3', '1', '1', '1', '×2']);

  const load = Rules.carried([{ weight_lb: 1, qty: 2 }, { weight_lb: 10.5 }, { weight_lb: -4, qty: 3 }, { weight_lb: 'x' }, null], 10);
  assert.equal(load.text, '12.5 / 150 фунтов');
  assert.ok(Math.abs(load.percent - 8.33) < 0.01);
  assert.equal(Rules.carried([{ weight_lb: 500 }], 10).percent, 100);
  assert.equal(Rules.attunedCount([{ attuned: true }, { attuned: 'yes' }, { attuned: true }, null]), 2);
});

test('the editor saves the form over the working copy and keeps fields it does not show', () => {
  const working = {
    id: 'it_a1b2c3d', name: 'Меч', qty: 1, weight_lb: 3, slot: 'weapon', worn: true, extra: { kept: true },
    weapon: { ability: 'STR', damage_dice: '1d8', magic_bonus: 1, properties: ['versatile'] },
    armor: { ac_base: 14 },
  };
  const panel = { ability: 'DEX', proficient: true, damage_dice: ' ', damage_type: ' руб. ', range: '', damage_uses_ability: false, attack_bonus_misc: '1,9', damage_bonus_misc: 'x', properties: 'finesse, ,light' };
  const saved = Rules.buildItem(working, { name: '  ', qty: '0', weight_lb: '2,5', slot: 'weapon', worn: true, magic: true, attuned: false, notes: 'n', panel });
  assert.deepEqual(saved, {
    id: 'it_a1b2c3d', name: 'Безымянное', qty: 1, weight_lb: 2.5, slot: 'weapon', worn: true, magic: true, attuned: false, notes: 'n', extra: { kept: true },
    weapon: { ability: 'DEX', proficient: true, damage_dice: '1d4', damage_type: 'руб.', range: '5 фт', damage_uses_ability: false,
      attack_bonus_misc: 1, damage_bonus_misc: 0, properties: ['finesse', 'light'], magic_bonus: 1 },
    armor: null, shield: null,
  });
  assert.equal(working.weapon.magic_bonus, 1, 'the working copy is not changed');

  const armour = { name: 'Кольчуга', slot: 'armor', worn: true, armor: { ac_base: 13, type: 'medium', dex_max: 2, stealth_disadvantage: true } };
  const cases = [
    ['armour keeps its stealth disadvantage', { slot: 'armor', worn: true, panel: { ac_base: '0', type: 'heavy', dex_max: '' } },
      (it) => assert.deepEqual(it.armor, { ac_base: 11, type: 'heavy', dex_max: null, stealth_disadvantage: true })],
    ['armour switched to other gear', { slot: '', worn: true, panel: {} },
      (it) => assert.deepEqual([it.slot, it.worn, it.armor, it.weapon, it.shield], ['', false, null, null, null])],
    ['shield default bonus', { slot: 'shield', panel: { ac_bonus: '' } }, (it) => assert.deepEqual(it.shield, { ac_bonus: 2 })],
    ['weights are finite and not below zero', { weight_lb: '-3' }, (it) => assert.equal(it.weight_lb, 0)],
    ['weight that is no number', { weight_lb: '1e999' }, (it) => assert.equal(it.weight_lb, 0)],
    ['quantity keeps its integer part', { qty: '3.8' }, (it) => assert.equal(it.qty, 3)],
  ];
  for (const [name, form, check] of cases) check(Rules.buildItem(armour, { name: 'Кольчуга', qty: '1', weight_lb: '20', ...form }), name);
});

test('quantity and weight: what is not a number is refused with a message; stored extremes stay finite and not negative', () => {
  const cases = [
    [{ qty: '3', weight_lb: '3,5' }, null], [{ qty: '', weight_lb: '' }, null], [{ qty: ' 2 ', weight_lb: '.5' }, null],
    [{ qty: '5шт', weight_lb: '1' }, 'Количество: «5шт» — не число. Впишите, например, 3.'],
    [{ qty: '1', weight_lb: '1 1/2' }, 'Вес: «1 1/2» — не число. Дробный вес пишите через запятую, например 1,5.'],
    [{ qty: '1', weight_lb: '1e999' }, 'Вес: «1e999» — не число. Дробный вес пишите через запятую, например 1,5.'],
    [{ qty: '2000000', weight_lb: '1' }, 'Количество: не больше 1 000 000.'],
    [{ qty: '1', weight_lb: '9999999' }, 'Вес: не больше 1 000 000 фунтов.'],
  ];
  for (const [form, message] of cases) assert.equal(Rules.itemFormError(form), message, JSON.stringify(form));

  // The slot panel's fields: a weapon's dice and bonuses through the attack editor's readers,
  // armour and shield numbers within the game's bounds (fallbacks for empty or not a number,
  // and for 0 where the record has a default). A stored value is judged as typed.
  const panel = (slot, fields) => ({ qty: '1', weight_lb: '1', slot, panel: fields });
  const weapon = (fields) => panel('weapon', { damage_dice: '1d8', attack_bonus_misc: '0', damage_bonus_misc: '0', ...fields });
  const panelCases = [
    [weapon({ damage_dice: 'abc' }), 'Кубики урона: «abc» — не кубики, впишите кубики, например 1d8 или 2d6+1d4.'],
    [weapon({ damage_dice: '-1d6' }), 'Кубики урона: «-1d6» — бросок не начинают с минуса; впишите кубики, например 1d8 или 2d6+1d4.'],
    [weapon({ damage_bonus_misc: '1,5' }), 'Доп. урон: «1,5» — нужно целое число.'],
    [weapon({ attack_bonus_misc: '5000' }), 'Доп. атака: не больше 999.'],
    [weapon({ damage_dice: '1d2' }), 'Кубики урона: кубика d2 нет в лотке; есть d4, d6, d8, d10, d12, d20, d100.'],
    [{ ...weapon({ damage_dice: 'abc' }), slot: '' }, null],
    [panel('shield', { ac_bonus: '99999999999' }), 'Бонус к КБ: не больше 10.'],
    [panel('shield', { ac_bonus: '-1' }), 'Бонус к КБ: не меньше 1.'],
    [panel('shield', { ac_bonus: '3' }), null],
    [panel('shield', { ac_bonus: '' }), null],
    [panel('shield', { ac_bonus: 'abc' }), null],
    [panel('shield', { ac_bonus: '0' }), null],
    [panel('armor', { ac_base: '-5', dex_max: '' }), 'База КБ: не меньше 10.'],
    [panel('armor', { ac_base: '31', dex_max: '' }), 'База КБ: не больше 30.'],
    [panel('armor', { ac_base: '30,9', dex_max: '2' }), null],
    [panel('armor', { ac_base: '14', dex_max: '-5' }), 'Макс ЛОВ: не меньше 0.'],
    [panel('armor', { ac_base: '14', dex_max: '99999999999' }), 'Макс ЛОВ: не больше 10.'],
    [panel('armor', { ac_base: '14', dex_max: '1e999' }), null],
    [panel('armor', { ac_base: '', dex_max: '0' }), null],
  ];
  for (const [form, message] of panelCases) assert.equal(Rules.itemFormError(form), message, form.slot + ' ' + JSON.stringify(form.panel));
  // What the editor takes is saved by the same reading: fallbacks and integer parts.
  const saved = (slot, fields) => Rules.buildItem({}, panel(slot, fields))[slot];
  assert.deepEqual([saved('shield', { ac_bonus: 'abc' }), saved('shield', { ac_bonus: '0' }), saved('shield', { ac_bonus: '3,7' })],
    [{ ac_bonus: 2 }, { ac_bonus: 2 }, { ac_bonus: 3 }]);
  assert.deepEqual(saved('armor', { ac_base: '30,9', dex_max: '1e999', type: 'medium' }), { stealth_disadvantage: false, ac_base: 30, type: 'medium', dex_max: null });
  assert.equal(saved('armor', { ac_base: 'abc', dex_max: '0' }).ac_base, 11);
  assert.equal(saved('armor', { ac_base: 'abc', dex_max: '0' }).dex_max, 0);

  const stored = Rules.carried([{ weight_lb: 1e308, qty: 10 }, { weight_lb: 2, qty: -3 }], 10);
  assert.ok(Number.isFinite(stored.total) && !/Infinity/.test(stored.text), stored.text);
  assert.equal(Rules.carried([{ weight_lb: 2, qty: -3 }], 10).text, '2.0 / 150 фунтов', 'a negative quantity counts as one piece');
  assert.equal(Rules.quantityText({ qty: -3 }), '1');
});

test('equipment suggestions: search, label, and the two ways to apply them', () => {
  const list = Array.from({ length: 30 }, (_, i) => ({ name: 'Kit ' + i, name_ru: 'Кирка ' + i }));
  list.splice(1, 0, { name: 'Dagger', name_ru: 'Кинжал' }, null, { name: 'Skis' }, { name: 'КИт' });
  assert.equal(Rules.searchEquipment(list, 'к').length, 0, 'one letter is not enough');
  const hits = Rules.searchEquipment(list, ' КИ ');
  assert.equal(hits.length, 20);
  assert.deepEqual(hits.slice(0, 3).map((e) => e.name), ['Kit 0', 'Dagger', 'КИт']);
  assert.deepEqual(Rules.suggestionLabel({ name: 'Pike', name_ru: 'Пика' }, 'ик'), { before: 'П', match: 'ик', after: 'а', english: 'Pike' });
  assert.deepEqual(Rules.suggestionLabel({ name: 'Ski rope' }, 'ki'), { before: 'S', match: 'ki', after: ' rope', english: '' });

  const sword = AF.srdItemToInventoryFields({ name: 'Longsword', name_ru: 'Длинный меч', weight: 3, equipment_category: { index: 'weapon' },
    damage: { damage_dice: '1d8', damage_type: { name: 'Slashing' } }, properties: [{ index: 'versatile' }] });
  const typed = { name: 'меч', qty: 2, notes: 'фамильный', worn: true, weight_lb: 5, slot: 'armor', armor: { ac_base: 11 }, weapon: null };
  const merged = Rules.applySuggestion(typed, sword, 'merge');
  assert.deepEqual([merged.name, merged.qty, merged.notes, merged.worn, merged.weight_lb, merged.slot], ['Длинный меч', 2, 'фамильный', true, 5, 'armor']);
  assert.equal(merged.weapon.damage_dice, '1d8', 'the copy had no weapon record');
  const withDefault = { slot: 'weapon', weapon: { damage_dice: '1d4', damage_type: 'дроб', properties: [] } };
  assert.deepEqual(AF.findOverwriteConflicts(withDefault, sword), ['weapon']);
  assert.equal(Rules.applySuggestion(withDefault, sword, 'merge').weapon.damage_type, 'дроб');
  const over = Rules.applySuggestion(typed, sword, 'overwrite');
  assert.deepEqual([over.weight_lb, over.slot, over.weapon.damage_type, over.qty, over.armor.ac_base], [3, 'weapon', 'руб.', 2, 11]);
  assert.equal(typed.weapon, null, 'the copy given is not changed');

  // The form's typed values go into the copy before a suggestion; other slots keep their records.
  const synced = Rules.formIntoCopy({ name: 'x', slot: 'armor', armor: { ac_base: 15 }, weapon: { damage_dice: '1d6' } },
    { name: ' Щит ', qty: '4', weight_lb: '6', slot: 'armor', worn: true, notes: 'новое', panel: { ac_base: '16', type: 'heavy', dex_max: '0' } });
  assert.deepEqual([synced.name, synced.qty, synced.weight_lb, synced.notes, synced.armor.ac_base, synced.weapon], ['Щит', 4, 6, 'новое', 16, { damage_dice: '1d6' }]);
});

// The form as the editor draws it from an item (what its fields show and its select offers).
function formShowing(item) {
  const text = (v) => (v === null || v === undefined ? '' : String(v));
  const slot = ['', 'weapon', 'armor', 'shield'].includes(item.slot) ? item.slot : '';
  const r = (item[slot] && typeof item[slot] === 'object') ? item[slot] : Rules.defaultRecord(slot) || {};
  const panels = {
    weapon: () => ({ ability: ['STR', 'DEX', 'CON', 'INT', 'WIS', 'CHA'].includes(r.ability) ? r.ability : 'STR', damage_dice: text(r.damage_dice),
      damage_type: text(r.damage_type), range: text(r.range), attack_bonus_misc: text(r.attack_bonus_misc),
      damage_bonus_misc: text(r.damage_bonus_misc), proficient: !!r.proficient, damage_uses_ability: r.damage_uses_ability !== false,
      properties: (Array.isArray(r.properties) ? r.properties : []).map(text).join(', ') }),
    armor: () => ({ ac_base: text(r.ac_base), type: ['light', 'medium', 'heavy'].includes(r.type) ? r.type : 'light', dex_max: text(r.dex_max) }),
    shield: () => ({ ac_bonus: text(r.ac_bonus) }),
  };
  return {
    name: text(item.name), qty: text(item.qty), weight_lb: text(item.weight_lb), slot, worn: !!item.worn, magic: !!item.magic,
    attuned: !!item.attuned, notes: text(item.notes), panel: slot ? panels[slot]() : {},
  };
}

test('a save writes only the fields changed in the form; stored values of any type stay', () => {
  const items = [
    { name: { ru: 'Меч' }, qty: 1, slot: 'weapon', weapon: { damage_dice: '1d8', range: { normal: 20 }, properties: 'finesse' } },
    { name: 'Кольцо', slot: 'ring', worn: true, attuned: 'no' },
    { name: 'Стрелы', qty: -5, weight_lb: -5 },
    { name: 'Щит', slot: 'shield', worn: 'yes', shield: null },
    { name: 'Латы', slot: 'armor', armor: { ac_base: '18', type: 'plate', dex_max: 0, stealth_disadvantage: 'yes' } },
    { name: 'Факел' },
  ];
  for (const stored of items) {
    const shown = { form: formShowing(stored), item: stored };
    assert.deepEqual(Rules.buildItem(stored, formShowing(stored), shown), stored, 'nothing edited: ' + JSON.stringify(stored));
    const renamed = Rules.buildItem(stored, { ...formShowing(stored), notes: 'заметка' }, shown);
    assert.deepEqual(renamed, { ...stored, notes: 'заметка' }, 'only the notes change: ' + JSON.stringify(stored));
  }
  const sword = items[0];
  const form = formShowing(sword);
  const edited = Rules.buildItem(sword, { ...form, panel: { ...form.panel, damage_dice: '2d6' } }, { form, item: sword });
  assert.deepEqual(edited.weapon, { damage_dice: '2d6', range: { normal: 20 }, properties: 'finesse' }, 'one panel field written, the others as stored');
  const shieldForm = formShowing(items[3]);
  const mended = Rules.buildItem(items[3], { ...shieldForm, panel: { ac_bonus: '3' } }, { form: shieldForm, item: items[3] });
  assert.deepEqual(mended.shield, { ac_bonus: 3 }, 'a record the item lacked is written whole once its panel is edited');
});
