import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
require('../../public/i18n_dnd.js');
const Combat = require('../../public/combat_dice.js');
const Rules = require('../../public/sheet/attack_rules.js');

const stateWith = (scores, pb = 2) => ({
  pb,
  abilities: Object.fromEntries(Object.entries(scores).map(([k, score]) => [k, { score }])),
});
const STR16 = stateWith({ str: 16, dex: 14 });

test('shown to-hit and damage texts with their breakdowns', () => {
  const base = { name: 'Меч', ability: 'STR', proficient: true, attack_bonus_misc: 0, damage_dice: '1d8', damage_uses_ability: true, damage_bonus_misc: 0, damage_type: 'руб.' };
  const cases = [
    ['proficient STR 16', base, STR16, { bonusText: '+5', bonusTip: 'СИЛ мод +3 + БМ +2 = +5', damageText: '1d8+3 руб.', damageTip: '1d8 + СИЛ мод (+3) руб.' }],
    ['STR 8 without the ability in damage', { ...base, proficient: false, damage_dice: '1d4', damage_uses_ability: false, damage_type: 'дроб' }, stateWith({ str: 8 }),
      { bonusText: '-1', bonusTip: 'СИЛ мод -1 = -1', damageText: '1d4 дроб', damageTip: '1d4 дроб' }],
    ['misc bonuses, text numbers read as numbers', { ...base, attack_bonus_misc: '2', damage_bonus_misc: '-4' }, STR16,
      { bonusText: '+7', bonusTip: 'СИЛ мод +3 + БМ +2 + доп +2 = +7', damageText: '1d8-1 руб.', damageTip: '1d8 + СИЛ мод (+3) + доп (-4) руб.' }],
    ['zero total damage bonus', { ...base, damage_bonus_misc: -3 }, STR16, { damageText: '1d8 руб.' }],
    ['missing die and type show as they roll', { name: 'x', ability: 'DEX' }, STR16, { bonusText: '+2', damageText: '1d4+2', damageTip: '1d4 + ЛОВ мод (+2)' }],
    ['no score for the ability, an unknown code, a prototype member', { ability: 'constructor', damage_dice: '1d6' }, STR16, { bonusText: '+0', bonusTip: 'constructor мод +0 = +0' }],
    ['older stored form', { name: 'Лук', attack_bonus: 5, damage_formula: '1d6+2' }, STR16,
      { bonusText: '+5', bonusTip: 'Старый формат: бонус и формула заданы вручную.', damageText: '1d6+2', damageTip: 'Старый формат: формула задана вручную.' }],
    ['the net deals no damage', { name: 'Сеть', ability: 'DEX', proficient: true, damage_dice: '0', damage_uses_ability: false, damage_type: '' }, STR16,
      { bonusText: '+4', damageText: '0', damageTip: '0' }],
    ['older form, bonus as text, no formula', { attack_bonus: '3' }, STR16, { bonusText: '+3', damageText: '—' }],
  ];
  for (const [name, atk, state, expected] of cases) {
    const info = Rules.computeAttackInfo(atk, state);
    for (const [key, value] of Object.entries(expected)) assert.equal(info[key], value, name + ': ' + key);
  }
});

test('the shown bonus is the rolled bonus, for every form of record', () => {
  const records = [
    { ability: 'STR', proficient: true, attack_bonus_misc: '1', damage_dice: '2d6', damage_bonus_misc: '2' },
    { ability: 'DEX', damage_uses_ability: false, damage_bonus_misc: '' },
    { attack_bonus: '4', damage_formula: '1d8+1' },
    { attack_bonus: null, damage_formula: '', damage_dice: '1d10' },
    { damage_formula: 7 },
  ];
  for (const atk of records) {
    const info = Rules.computeAttackInfo(atk, STR16);
    assert.deepEqual([info.hitRefusal, info.damageRefusal], [null, null], JSON.stringify(atk));
    const m = Rules.attackAbilityMod(STR16, atk.ability);
    const { hit, dmg } = Combat.buildAttackTrayEntries(atk, { abilityMod: m, pb: 2 });
    assert.equal(info.bonusText, Rules.signed(hit.mod), JSON.stringify(atk));
    const tail = dmg.mod > 0 ? '+' + dmg.mod : dmg.mod < 0 ? String(dmg.mod) : '';
    assert.ok(info.damageText.startsWith(Combat.isOlderAttackForm(atk) ? dmg.formula : dmg.formula + tail), JSON.stringify(atk));
  }
  // Empty older fields are no older form: the record rolls as a new one with its defaults.
  assert.equal(Combat.isOlderAttackForm({ attack_bonus: null, damage_formula: '' }), false);
  assert.equal(Combat.isOlderAttackForm({ attack_bonus: 0 }), true);
  assert.equal(Combat.isOlderAttackForm({ ability: 'STR', attack_bonus: 5 }), false);
});

test('attacks of the document, then worn weapons with magic (to hit and damage) and infusion bonuses', () => {
  const doc = {
    attacks: [{ name: 'Кулак', ability: 'STR' }, null],
    inventory: {
      items: [
        { name: 'Кинжал', worn: true, slot: 'weapon', weapon: { ability: 'DEX', proficient: true, damage_dice: '1d4', damage_type: 'кол.', properties: 'finesse' } },
        { name: 'Меч', worn: false, slot: 'weapon', weapon: { damage_dice: '1d8' } },
        { id: 'it_abc1234', name: 'Посох', worn: true, magic: true, slot: 'weapon', weapon: { attack_bonus_misc: '1', magic_bonus: 1, damage_bonus_misc: 'x' } },
        { name: 'Щит', worn: true, slot: 'shield', shield: { ac_bonus: 2 } },
        { name: 'Немагический', worn: true, magic: false, slot: 'weapon', weapon: { magic_bonus: 2 } },
      ],
    },
  };
  const bonus = (item) => (item.id === 'it_abc1234' ? { attack: 1, damage: 2 } : null);
  const rows = Rules.allAttacks(doc, bonus);
  assert.deepEqual(rows.map((r) => [r.kind, r.index, r.attack.name]), [
    ['attack', 0, 'Кулак'], ['weapon', 0, 'Кинжал (надето)'], ['weapon', 2, 'Посох (надето)'], ['weapon', 4, 'Немагический (надето)'],
  ]);
  const [, dagger, staff, plain] = rows.map((r) => r.attack);
  assert.deepEqual(dagger.properties, [], 'properties that are not a list count as none');
  assert.deepEqual([dagger.ability, dagger.proficient, dagger.range], ['DEX', true, '5 фт']);
  assert.deepEqual([staff.ability, staff.attack_bonus_misc, staff.damage_bonus_misc, staff.damage_dice, staff.damage_type], ['STR', 3, 3, '1d4', 'дроб']);
  assert.deepEqual([plain.attack_bonus_misc, plain.damage_bonus_misc], [0, 0], 'the magic bonus counts only on a magic item');
  assert.equal(Rules.computeAttackInfo(staff, STR16).bonusTip, 'СИЛ мод +3 + доп +3 = +6');
  assert.equal(Rules.rowAttack(doc, 'weapon', 2, bonus).name, 'Посох (надето)');
  assert.equal(Rules.rowAttack(doc, 'weapon', 1, bonus), null, 'an item not worn has no row');

  for (const type of [undefined, null, '', '  ']) {
    const club = Rules.weaponAttack({ name: 'Дубинка', weapon: { damage_dice: '1d4', damage_type: type } });
    assert.equal(club.damage_type, 'дроб', `a weapon with the type ${JSON.stringify(type)} deals bludgeoning damage`);
    assert.equal(Rules.computeAttackInfo(club, STR16).damageText, '1d4+3 дроб');
  }
});

test('property labels and rule texts, ability labels', () => {
  const cases = [
    ['finesse', 'фехтовальное', 'фехтовальное: см. описание оружия.'],
    ['фехтовальное', 'фехтовальное', Rules.WEAPON_PROPS['фехтовальное']],
    ['Легкое', 'Легкое', Rules.WEAPON_PROPS['легкое']],
    ['лёгкое', 'лёгкое', 'лёгкое: см. описание оружия.'],
    ['constructor', 'constructor', 'constructor: см. описание оружия.'],
    [42, '42', '42: см. описание оружия.'],
  ];
  for (const [prop, label, rule] of cases) assert.deepEqual(Rules.propertyView(prop), { label, rule }, String(prop));
  assert.deepEqual(['', 'STR', 'CHA', 'XYZ', 'toString'].map(Rules.abilityLabel), ['—', 'СИЛ', 'ХАР', 'XYZ', 'toString']);
});

test('the attack editor builds the record from its form and keeps what the form does not show', () => {
  const form = (over) => ({ ...Rules.formValues(Rules.newAttack()), ...over });
  const fresh = Rules.buildAttack(null, form({ name: '  Топор ', attack_bonus_misc: '2,7', damage_bonus_misc: 'x', damage_dice: ' ', range: '', properties: 'thrown, , тяжёлое ', proficient: true }));
  assert.deepEqual(fresh, {
    name: 'Топор', damage_type: 'дроб', range: '5 фт', properties: ['thrown', 'тяжёлое'], notes: '',
    ability: 'STR', proficient: true, attack_bonus_misc: 2, damage_dice: '1d4', damage_uses_ability: true, damage_bonus_misc: 0,
  });

  const edited = { name: 'Удар', ability: 'DEX', damage_dice: '1d6', custom: { kept: 1 }, notes: 'старое' };
  assert.deepEqual(Rules.buildAttack(edited, { ...Rules.formValues(edited), notes: 'новое' }).custom, { kept: 1 });

  // An older record whose notes alone change keeps its ready numbers; a changed number field
  // turns it into the new form.
  const older = { name: 'Лук', attack_bonus: 5, damage_formula: '1d6+2', notes: '' };
  const kept = Rules.buildAttack(older, { ...Rules.formValues(older), notes: 'стрелы кончаются' });
  assert.deepEqual(kept, { name: 'Лук', attack_bonus: 5, damage_formula: '1d6+2', notes: 'стрелы кончаются', damage_type: '', range: '5 фт', properties: [] });
  assert.equal(Rules.computeAttackInfo(kept, STR16).bonusText, '+5');
  const converted = Rules.buildAttack(older, { ...Rules.formValues(older), ability: 'DEX' });
  assert.equal(converted.ability, 'DEX');
  assert.ok(!('attack_bonus' in converted) && !('damage_formula' in converted));
  assert.equal(Rules.buildAttack(older, { ...Rules.formValues(older), proficient: true }).ability, 'STR');
  assert.equal(Rules.buildAttack(null, form({ damage_dice: ' 2d6 + 1d4 ' })).damage_dice, '2d6+1d4', 'dice are kept as the tray reads them');
});

test('a stored value the readers refuse marks its cell with the reason and leaves the other cell as it rolls', () => {
  const notDice = (v) => 'Кубики урона: «' + v + '» — не кубики, впишите кубики, например 1d8 или 2d6+1d4.';
  const minus = 'Кубики урона: «-1d6» — бросок не начинают с минуса; впишите кубики, например 1d8 или 2d6+1d4.';
  const cases = [
    ['letters for dice', { name: 'Кинжал', ability: 'DEX', damage_dice: 'abc' },
      { bonusText: '+2', hitRefusal: null, damageText: '⚠ abc', damageRefusal: 'Не бросить «Кинжал»: ' + notDice('abc') }],
    ['dice below zero', { ability: 'STR', damage_dice: '-1d6' }, { damageText: '⚠ -1d6', damageTip: 'Не бросить «Атака»: ' + minus }],
    ['a die the tray has not', { ability: 'STR', damage_dice: '1d2' }, { damageRefusal: 'Не бросить «Атака»: Кубики урона: кубика d2 нет в лотке; есть d4, d6, d8, d10, d12, d20, d100.' }],
    ['letters for a to-hit bonus', { name: 'Удар', ability: 'STR', attack_bonus_misc: 'abc', damage_dice: '1d8' },
      { bonusText: '⚠ abc', hitRefusal: 'Не бросить «Удар»: Доп. бонус к атаке: «abc» — не число. Впишите, например, 3.', damageText: '1d8+3', damageRefusal: null }],
    ['a to-hit bonus past any roll', { ability: 'STR', attack_bonus_misc: 99999999999 }, { bonusText: '⚠ 9999999…', hitRefusal: 'Не бросить «Атака»: Доп. бонус к атаке: не больше 999.' }],
    ['letters for a damage bonus', { ability: 'STR', damage_dice: '1d8', damage_bonus_misc: 'x' }, { damageText: '⚠ x', hitRefusal: null }],
    ['older form', { name: 'Лук', attack_bonus: 'пять', damage_formula: 'abc' },
      { bonusText: '⚠ пять', damageRefusal: 'Не бросить «Лук»: Формула урона: «abc» — не кубики, впишите кубики, например 1d8 или 2d6+1d4.' }],
    ['a worn weapon names its own fields', Rules.weaponAttack({ name: 'Посох', weapon: { damage_dice: 'abc', attack_bonus_misc: 'x' } }),
      { hitRefusal: 'Не бросить «Посох (надето)»: Доп. атака: «x» — не число. Впишите, например, 3.', damageRefusal: 'Не бросить «Посох (надето)»: ' + notDice('abc') }],
  ];
  for (const [name, atk, expected] of cases) {
    const info = Rules.computeAttackInfo(atk, STR16);
    for (const [key, value] of Object.entries(expected)) assert.equal(info[key], value, name + ': ' + key);
  }

  // The editor opened on such a record says it at once, also for the older form's fields it
  // does not show; a record it takes opens without a word.
  assert.equal(Rules.storedAttackError({ damage_dice: 'abc' }), notDice('abc'));
  assert.equal(Rules.formValues({ attack_bonus_misc: 'abc' }).attack_bonus_misc, 'abc', 'the editor shows the refused bonus as stored');
  assert.equal(Rules.storedAttackError({ attack_bonus_misc: 'abc' }), 'Доп. бонус к атаке: «abc» — не число. Впишите, например, 3.');
  assert.match(Rules.storedAttackError({ attack_bonus: 2, damage_formula: '1d6+abc' }), /^Формула урона: «1d6\+abc» — не кубики/);
  assert.equal(Rules.storedAttackError({ ability: 'DEX', damage_dice: '2d6', attack_bonus_misc: '1' }), null);
});

test('the attack editor refuses dice and bonuses the tray cannot roll, typed or stored', () => {
  const form = (over) => ({ ...Rules.formValues(Rules.newAttack()), ...over });
  const cases = [
    [{ damage_dice: 'abc' }, 'Кубики урона: «abc» — не кубики, впишите кубики, например 1d8 или 2d6+1d4.'],
    [{ damage_dice: '1d1000000' }, 'Кубики урона: кубика d1 000 000 нет в лотке; есть d4, d6, d8, d10, d12, d20, d100.'],
    [{ attack_bonus_misc: '99999999999' }, 'Доп. бонус к атаке: не больше 999.'],
    [{ damage_bonus_misc: 'два' }, 'Доп. бонус к урону: «два» — не число. Впишите, например, 3.'],
    [{ damage_dice: '-1d6' }, 'Кубики урона: «-1d6» — бросок не начинают с минуса; впишите кубики, например 1d8 или 2d6+1d4.'],
    [{ damage_dice: '2d6+1d4', attack_bonus_misc: '', damage_bonus_misc: '-2' }, null],
  ];
  for (const [over, expected] of cases) assert.equal(Rules.attackFormError(form(over)), expected, JSON.stringify(over));
  // A stored value is judged as typed: the record is saved only once it is mended.
  const stored = { name: 'Старое', damage_dice: '1d2', attack_bonus_misc: 0, damage_bonus_misc: 0 };
  assert.match(Rules.attackFormError({ ...Rules.formValues(stored), name: 'Новое' }), /кубика d2 нет/);
  assert.equal(Rules.attackFormError({ ...Rules.formValues(stored), damage_dice: '1d4' }), null);
});

test('stored dice in any form: one reading gives the cell its text and the tray its formula, whose dice roll', () => {
  require('../../public/input_readers.js');
  const Tray = require('../../public/dice_tray.js');
  const forms = [
    ['1D8', '1d8'], ['2D6', '2d6'], ['1 d8', '1d8'], ['1д8', '1d8'], ['1к8', '1d8'], ['1d8−1', '1d8-1'], ['1D12', '1d12'],
    [' 2d20KH1 ', '2d20kh1'], ['1d6 + 1d4 - 2', '1d6+1d4-2'],
  ];
  const base = { name: 'Удар', ability: 'STR', proficient: false, attack_bonus_misc: 0, damage_uses_ability: true, damage_bonus_misc: 0, damage_type: '' };
  const rollsDice = (formula) => Tray.evaluateFormula(formula, () => 0.5).dice.length > 0;
  for (const [stored, formula] of forms) {
    assert.equal(globalThis.NymraInput.readDice(stored).value, formula, stored + ': the reader');
    const attack = { ...base, damage_dice: stored };
    const entries = Combat.buildAttackTrayEntries(attack, { abilityMod: 3, pb: 2 });
    assert.equal(entries.dmg.formula, formula, stored + ': the tray entry');
    const info = Rules.computeAttackInfo(attack, STR16);
    assert.equal(info.damageText, formula + '+3', stored + ': the cell shows what the tray gets');
    assert.equal(Tray.buildFormula([entries.dmg], {}), info.damageText, stored + ': the click queues the cell');
    assert.ok(rollsDice(Tray.buildFormula([entries.dmg], {})), stored + ': its dice roll');
  }
  const older = Combat.buildAttackTrayEntries({ attack_bonus: 5, damage_formula: '1D8+3' }, {});
  assert.equal(older.dmg.formula, '1d8+3', 'the older form\'s formula reads the same way');
});

test('the attack editor writes only the fields changed from what it showed; stored values of any type stay', () => {
  const stored = [
    { name: { ru: 'Удар' }, range: { normal: 20 }, properties: 'finesse', damage_dice: '1D8', attack_bonus_misc: '2', proficient: 'yes' },
    { name: 'Старый', attack_bonus: 5, damage_formula: '1D8+3', notes: null },
    { name: 'Лук', ability: 'dex', damage_dice: '1d8', damage_bonus_misc: 1e12, damage_uses_ability: 0 },
  ];
  for (const attack of stored) {
    const shown = Rules.formValues(attack);
    assert.deepEqual(Rules.buildAttack(attack, shown, shown), attack, 'nothing edited: ' + JSON.stringify(attack));
    assert.deepEqual(Rules.buildAttack(attack, { ...shown, notes: 'заметка' }, shown), { ...attack, notes: 'заметка' }, JSON.stringify(attack));
  }
  const shown = Rules.formValues(stored[1]);
  const rebuilt = Rules.buildAttack(stored[1], { ...shown, attack_bonus_misc: '1' }, shown);
  assert.equal(rebuilt.attack_bonus, undefined, 'a changed number turns an older attack into the editor\'s form');
  assert.equal(rebuilt.attack_bonus_misc, 1);
});
