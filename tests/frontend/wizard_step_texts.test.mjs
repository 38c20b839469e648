import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadWizardSteps } from '../support/wizard_node.mjs';

const W = loadWizardSteps();
const { step_race: race, step_class: cls, step_background: bg, step_equipment: eq, step_review: review, step_review_lvl: apply } = W.Steps;

test('every step module of both step lists is registered', () => {
  for (const name of Object.keys(W.Main.STEP_LABELS)) assert.equal(typeof W.Steps[name].render, 'function', name);
});

test('race texts: speed, size and racial bonus', () => {
  for (const [speed, text] of [[undefined, '—'], [30, '30'], [{ walk: 30, fly: 50 }, '30, полёт 50'], [{ walk: 0, swim: 0 }, '—'],
    [{ walk: 25, swim: 20, climb: 20, burrow: 5 }, '25, плавание 20, лазание 20, копание 5'], ['fast', '—']]) {
    assert.equal(race.formatSpeed(speed), text, JSON.stringify(speed));
  }
  for (const [size, text] of [['M', 'Средний'], ['medium', 'Средний'], ['g', 'Громадный'], ['colossal', 'colossal'], ['', '—']]) assert.equal(race.formatSize(size), text);
  assert.equal(race.renderAbilityBonusText({ ability_bonus: { strength: 2, charisma: -1 } }), '+2 Сила, -1 Харизма');
  assert.equal(race.renderAbilityBonusText({ ability_bonus_rule: 'mpmm_flex', ability_bonus: { strength: 2 } }), '+2 и +1 в любые две (выбор)');
  assert.equal(race.renderAbilityBonusText({}), '—');
  assert.equal(race.renderAbilityBonusText({ ability_bonus: { CON: 2, Wis: 1 } }), '+2 Телосложение, +1 Мудрость', 'three-letter keys are named too, Constitution in full');
  assert.equal(race.renderAbilityBonusText({ ability_bonus: { CHA: 2 }, ability_bonus_choice: { count: 2, amount: 1 } }), '+2 Харизма, +1 в две другие (выбор)');
});

test('Constitution has one name in every step', () => {
  for (const form of ['constitution', 'CON', 'con']) assert.equal(W.Rules.abilityLabel(form), 'Телосложение', form);
  assert.equal(W.AbilitiesLogic.ABILITY_LABELS.CON, 'Телосложение');
});

test('plurals follow the Russian rules through one helper', () => {
  const R = W.Rules;
  const cases = [[1, '1 навык'], [2, '2 навыка'], [4, '4 навыка'], [5, '5 навыков'], [11, '11 навыков'], [21, '21 навык'], [22, '22 навыка'], [0, '0 навыков']];
  for (const [n, text] of cases) assert.equal(R.count(n, 'навык', 'навыка', 'навыков'), text);
});

test('class texts: the starting level is held in 1..20 and the hint counts the level-ups and the gold', () => {
  for (const [typed, level] of [['0', 1], ['25', 20], ['abc', 1], ['7', 7]]) assert.equal(cls.readLevel(typed), level, typed);
  assert.equal(cls.levelHint(1), 'Стандартный старт. Снаряжение по «Книге игрока».');
  assert.equal(cls.levelHint(2), 'Создадим персонажа 1-го уровня, затем пройдёшь 1 повышение уровня: хиты, увеличение характеристик, подкласс и заклинания каждого уровня.'
    + ' Черт визард не предлагает — на их уровнях он даёт увеличение характеристик; черту по договорённости с мастером впиши в лист вручную. Стартовое золото по «Руководству мастера» (снаряжение по уровню): +200 зм.');
  assert.match(cls.levelHint(5), /пройдёшь 4 повышения уровня.*\+500 зм\.$/);
  assert.match(cls.levelHint(6), /пройдёшь 5 повышений уровня.*\+500 зм\.$/);
});

test('equipment texts: item quantities and names of ids outside the equipment data', () => {
  for (const [item, q] of [[{ quantity: 3 }, 3], [{ qty: 2 }, 2], [{ quantity: 0 }, 1], [{}, 1], [{ quantity: 'x', qty: 4 }, 4]]) assert.equal(eq.extractQty(item), q, JSON.stringify(item));
  const I = globalThis.NymraI18nDnd;
  assert.equal(bg.translateItem('no_such_item'), 'no_such_item');
  if (I) assert.equal(bg.translateItem('thieves_tools'), I.TOOLS_RU.thieves_tools);
  const equipment = [{ index: 'arrow', name: 'Arrow', name_ru: 'Стрела' }, { index: 'dagger', name: 'Dagger' }];
  assert.equal(eq.itemLabel('arrows_20', equipment), 'Стрела ×20');
  // A background's kit: coins read as money, items as a name and a count.
  if (I) assert.deepEqual([{ id: 'gold', quantity: 15 }, { id: 'sp', quantity: 1 }, { id: 'costume', quantity: 2 }, { id: 'costume' }].map((it) => W.Rules.kitItemText(it, bg.translateItem)),
    ['15 зм', '1 см', I.ITEMS_RU.costume + ' ×2', I.ITEMS_RU.costume]);
  assert.equal(eq.itemLabel('dagger', equipment), 'Dagger');
  assert.match(eq.itemLabel('simple_weapon', equipment), / \(выбор\)$/);
  const crossbow = { cost: { quantity: 75, unit: 'gp' }, weight: 18, damage: { damage_dice: '1d10', damage_type: { index: 'piercing', name: 'Piercing' } },
    properties: [{ index: 'ammunition', name: 'Ammunition' }, { index: 'heavy', name: 'Heavy' }] };
  assert.equal(eq.itemDetails(crossbow), '75 зм · 18 ф · урон 1d10 колющий · боеприпасы, тяжёлое');
});

test('the notes of the last steps name their button as it reads and say when the character is saved', () => {
  assert.deepEqual(W.Main.FINISH_LABELS, { create: 'Завершить', levelup: 'Применить' });
  assert.equal(review.targetNote(3), ' После «Завершить» персонаж появится на 1 уровне, затем визард автоматически проведёт 2 повышения уровня'
    + ' (выбор хитов, увеличения характеристик, архетипа, заклинаний на каждом шаге).');
  const once = 'После «Применить» персонаж сразу сохранится на уровне 5. Прежняя версия персонажа не хранится.';
  const cases = [
    ['one level-up', 5, 0, once],
    ['the last level of a chain', 5, 5, once],
    ['a chain going on', 5, 8, 'После «Применить» персонаж сразу сохранится на уровне 5. Затем визард откроет повышение до уровня 6 (цель — уровень 8):'
      + ' каждый уровень цепочки сохраняется отдельно, и если прервать цепочку, персонаж останется на достигнутом уровне. Прежняя версия персонажа не хранится.'],
  ];
  for (const [name, toLevel, target, text] of cases) assert.equal(apply.applyNote(toLevel, target), text, name);
});

test('the identity summary lists every skill in Russian with its source', () => {
  const skills = [{ id: 'arcana', name_ru: 'Магия' }, { id: 'history', name_ru: 'История' }, { id: 'perception', name_ru: 'Восприятие' },
    { id: 'stealth', name_en: 'Stealth' }];
  const cases = [
    ['all three sources', { cls: ['stealth'], background: ['arcana', 'history'], race: ['perception'] }, 'Stealth (класс); Магия, История (предыстория); Восприятие (раса)'],
    ['no race skills', { cls: ['perception'], background: ['arcana'], race: [] }, 'Восприятие (класс); Магия (предыстория)'],
    ['an id outside the list', { cls: [], background: [], race: ['no_such'] }, 'no_such (раса)'],
    ['nothing yet', { cls: [], background: [], race: [] }, ''],
  ];
  for (const [name, groups, text] of cases) assert.equal(review.skillSummary(groups, skills), text, name);
});

// The spells step of a character created above level 1 says where each pick goes, by the kind
// of caster: one that prepares gets the spells of its starting level as the chain reaches their
// circles (new cantrips only when the chain brings some); one that knows its spells takes those
// of level 1 and the rest at each level-up.
test('spells texts: the hint of a creation above level 1 for each kind of caster', () => {
  const prog = {
    cleric: { spell_slots: [{ level: 1, cantrips: 3, slots: [2] }, { level: 5, cantrips: 4, slots: [4, 3, 2] }] },
    paladin: { spell_slots: [{ level: 1, slots: [] }, { level: 2, slots: [2] }, { level: 5, slots: [4, 2] }] },
    wizard: { spell_slots: [{ level: 1, cantrips: 3, slots: [2] }, { level: 3, cantrips: 3, slots: [4, 2] }] },
  };
  const hint = (classId, startingLevel) => W.Steps.step_spells.chainHint({ classId, startingLevel, subclass: null }, prog[classId], W.SpellsPicker.createCasterInfo(prog[classId], classId, startingLevel));
  const prepared = (level, circles, rest) => `Персонаж появится на 1 уровне и дойдёт до уровня ${level} цепочкой повышений. Здесь — заклинания ${circles}, доступные на уровне ${level}:`
    + ' каждое попадёт в лист на том уровне цепочки, с которого его можно творить. Подготовленными станут записанные раньше' + rest;
  assert.equal(hint('cleric', 5), prepared(5, '1–3-го кругов', ' (младшие круги первыми), пока позволяет предел класса; остальные подготовишь в листе.'
    + ' Заговоры здесь — для 1 уровня, новые выберешь при повышении, которое их даёт.'));
  assert.equal(hint('paladin', 2), prepared(2, '1-го круга', ', пока позволяет предел класса; остальные подготовишь в листе.'), 'no cantrips, one circle');
  assert.equal(hint('wizard', 3), 'Персонаж появится на 1 уровне: здесь — заговоры и заклинания 1 уровня; новые, которые приносит каждый следующий уровень, выберешь при его повышении.');
});

test('arcanum texts: the gate names the circles without a spell as a player writes them', () => {
  for (const [circles, text] of [
    [[6], 'Выбери заклинание арканума 6-го круга.'],
    [[6, 7], 'Выбери заклинания арканума 6-го и 7-го кругов.'],
    [[6, 7, 8], 'Выбери заклинания арканума 6-го, 7-го и 8-го кругов.'],
    [[6, 7, 8, 9], 'Выбери заклинания арканума 6-го, 7-го, 8-го и 9-го кругов.'],
  ]) assert.equal(W.Steps.step_arcanum.lackingText(circles), text, circles.join(', '));
});
