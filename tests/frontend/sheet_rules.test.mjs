// The sheet's pure rules: abilities and skills, hit points, trackers, rests, armour class,
// speeds, experience, features, journal pieces and column widths.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { loadPublic } from '../support/load_public.mjs';

const A = loadPublic('sheet/ability_rules.js');
loadPublic('spell_logic.js');
const HP = loadPublic('sheet/hp_rules.js');
const T = loadPublic('sheet/tracker_rules.js');
const R = loadPublic('sheet/rest_rules.js');
const AC = loadPublic('sheet/ac_breakdown.js');
const S = loadPublic('sheet/derived_speed.js');
const XP = loadPublic('sheet/xp_rules.js');
const F = loadPublic('sheet/feature_rules.js');
const J = loadPublic('sheet/journal_rules.js');
const Id = loadPublic('document_id.js');
const C = loadPublic('sheet/column_resize.js');

const bard = (level) => ({ identity: { classes: [{ name: 'bard', level }] } });
function stateOf(scores, extra = {}) {
  const abilities = {};
  for (const k of A.ABILITY_ORDER) abilities[k] = { score: scores[k] ?? 10 };
  return { abilities, pb: 2, saveProf: {}, skillProf: {}, ...extra };
}

test('modifiers, signs and the proficiency cycle of a mark', () => {
  for (const [score, mod, text] of [[8, -1, '-1'], [10, 0, '+0'], [15, 2, '+2'], [1, -5, '-5'], [30, 10, '+10'], [undefined, 0, '+0']]) {
    assert.equal(A.modifier(score), mod, String(score));
    assert.equal(A.signed(A.modifier(score)), text);
  }
  // Four clicks on a mark go round the cycle through expertise and half.
  const seen = [0];
  for (let i = 0; i < 4; i++) seen.push(A.nextSkillLevel(seen[seen.length - 1]));
  assert.deepEqual(seen, [0, 1, 2, 0.5, 0]);
  assert.deepEqual(['16', '31', '0', '', '7.5', 'abc'].map((t) => A.readBase(t, 'Сила')), [
    { value: 16 }, { error: 'Сила: не больше 30.' }, { error: 'Сила: не меньше 1.' }, { error: 'Сила: впишите число.' },
    { error: 'Сила: «7.5» — нужно целое число.' }, { error: 'Сила: «abc» — не число. Впишите, например, 15.' },
  ]);
});

test('skills: Russian order, Jack of All Trades only for a bard as the first class, an ability\'s base', () => {
  const names = A.SORTED_SKILLS.map((s) => s.name);
  assert.equal(names.length, 18);
  assert.deepEqual(names.slice(2, 5), ['Восприятие', 'Выживание', 'Выступление']);
  assert.equal(names.indexOf('Выступление') + 1, names.indexOf('Запугивание'));

  assert.deepEqual([bard(2), bard(1)].map(A.hasJackOfAllTrades), [true, false]);
  assert.equal(A.hasJackOfAllTrades({ identity: { classes: [{ name: 'wizard', level: 5 }, { name: 'bard', level: 5 }] } }), false);
  assert.deepEqual(A.baseOf(stateOf({ str: 17 }), { stats_bonuses: { STR: 2 } }, 'str'), { base: 15, bonus: 2 });
  assert.deepEqual(A.baseOf(stateOf({ str: 17 }), { stats_bonuses: { STR: 'x' } }, 'str'), { base: 17, bonus: 0 });
});

test('a stored ability counts with its stored bonus within 1–30, and says why when it does not count as stored', () => {
  // [stored base, stored bonus, counted score, the warning's start or null]
  const cases = [
    [15, undefined, 15, null],
    [12, 4, 16, null],
    ['14', -2, 12, null],
    [99, undefined, 30, 'Телосложение: записано «99» — не больше 30'],
    [28, 5, 30, 'Телосложение с бонусом: записано «33» — не больше 30'],
    [12, 'x', 12, 'Телосложение, бонус: записано «x» — не число'],
    ['abc', 0, 10, 'Телосложение: записано «abc» — не число'],
    [2.5, undefined, 2, 'Телосложение: записано «2.5» — нужно целое число'],
    [undefined, undefined, 10, null],
  ];
  for (const [base, bonus, value, warning] of cases) {
    const doc = { stats: { CON: base }, stats_bonuses: bonus === undefined ? undefined : { CON: bonus } };
    const read = A.readStoredAbility(doc, 'CON', 'Телосложение');
    const label = JSON.stringify([base, bonus]);
    assert.equal(read.value, value, label + ': the score counted');
    if (warning === null) assert.equal(read.warning, null, label + ': no warning');
    else assert.ok(read.warning && read.warning.startsWith(warning), label + ': warning ' + read.warning);
  }
  assert.deepEqual(A.readStoredAbility(null, 'CON'), { value: 10, warning: null }, 'no document: the default score');
});

test('hit points: damage, healing, the concentration check and the bar', () => {
  const cases = [
    // [hp, amount, concentrating, expected hp, concentration, dc, revived]
    [{ cur: 20, max: 30, temp: 3 }, -10, false, { cur: 13, max: 30, temp: 0 }, null, null, false],
    [{ cur: 18, max: 20, temp: 1 }, 5, false, { cur: 20, max: 20, temp: 1 }, null, null, false],
    [{ cur: 20, max: 30, temp: 0 }, -7, true, { cur: 13, max: 30, temp: 0 }, 'check', 10, false],
    [{ cur: 40, max: 40, temp: 0 }, -25, true, { cur: 15, max: 40, temp: 0 }, 'check', 12, false],
    [{ cur: 20, max: 30, temp: 8 }, -5, true, { cur: 20, max: 30, temp: 3 }, 'check', 10, false],
    [{ cur: 4, max: 30, temp: 0 }, -9, true, { cur: 0, max: 30, temp: 0 }, 'broken', null, false],
    [{ cur: 0, max: 30, temp: 0 }, -1, true, { cur: 0, max: 30, temp: 0 }, 'broken', null, false],
    [{ cur: 0, max: 30, temp: 0 }, 4, false, { cur: 4, max: 30, temp: 0 }, null, null, true],
    [{ cur: 0, max: 30, temp: 0 }, 0, false, { cur: 0, max: 30, temp: 0 }, null, null, false],
  ];
  for (const [hp, amount, conc, next, concentration, dc, revived] of cases) {
    assert.deepEqual(HP.applyChange(hp, amount, conc), { hp: next, concentration, dc, revived }, JSON.stringify([hp, amount]));
  }
  assert.equal(HP.applyChange({ cur: 20, max: 30, temp: 0 }, -30, true).concentration, 'broken');
  assert.deepEqual(HP.addTemp({ cur: 1, max: 2, temp: 6 }, 4).temp, 6);
  assert.deepEqual(HP.addTemp({ cur: 1, max: 2, temp: 2 }, 4).temp, 4);

  for (const [hp, pct] of [[{ cur: 5, max: 20 }, 25], [{ cur: 30, max: 20 }, 100], [{ cur: -3, max: 20 }, 0], [{ cur: 5, max: 0 }, 0], [{ cur: 5, max: -4 }, 0]]) {
    assert.equal(HP.barPercent(hp), pct, JSON.stringify(hp));
  }
  assert.deepEqual([5, 6, 0, 20].map((cur) => HP.marks({ cur, max: 20 })), [
    { full: false, low: true, dying: false }, { full: false, low: false, dying: false },
    { full: false, low: false, dying: true }, { full: true, low: false, dying: false }]);
});

test('hit dice and death saves', () => {
  assert.deepEqual(['d8', ' d12 ', '1d8', 'd0', 8, null, 'D8', 'д10', 'd3', 'd1000000', 'd8kh1'].map(HP.hitDieType),
    ['d8', 'd12', 'd6', 'd6', 'd6', 'd6', 'd8', 'd10', 'd6', 'd6', 'd6'], 'the dice reader reads the type: any case, the Cyrillic «д»');
  const hd = { total: 3, used: 1 };
  assert.deepEqual(HP.hitDieDotClick(hd, 0), { total: 3, used: 2 }, 'a lit dot spends');
  assert.deepEqual(HP.hitDieDotClick(hd, 2), { total: 3, used: 0 }, 'an unlit dot restores');
  assert.equal(HP.hitDieDotClick({ total: 1, used: 0 }, 5).used, 0);
  assert.equal(HP.hitDiceAvailable({ total: 2, used: 5 }), 0);
  assert.deepEqual([[0, 0], [1, 0], [1, 2], [3, 1], [3, 2]].map(([c, i]) => HP.deathSaveClick(c, i)), [1, 0, 3, 1, 2]);
  assert.equal(HP.stabilise({ cur: 0, max: 10 }).cur, 1);
  assert.equal(HP.stabilise({ cur: 6, max: 10 }).cur, 6);
});

test('trackers: exhaustion, luck, bonus steps', () => {
  assert.equal(T.CONDITIONS.length, 15);
  assert.deepEqual([[0, 3], [3, 3], [1, 1], [2, 6]].map(([l, c]) => T.exhaustionClick(l, c)), [3, 2, 0, 6]);
  assert.equal(T.exhaustionText(0), 'Нет истощения');
  assert.equal(T.exhaustionText(9), 'Смерть');
  assert.deepEqual([[3, 0], [2, 2], [0, 0], [3, 2], [1, 2]].map(([l, i]) => T.luckClick(l, i)), [2, 3, 1, 2, 2]);
  const cases = [
    [0, 'up', 1], [20, 'up', 20], [25, 'up', 25], [25, 'down', 24], [-10, 'down', -10], [-14, 'down', -14],
    [-14, 'up', -13], ['2', 'up', 3], ['abc', 'down', -1], [7, 'reset', 0],
  ];
  for (const [v, op, next] of cases) assert.equal(T.stepBonus(v, op, -10, 20), next, `${v} ${op}`);
  assert.deepEqual([1, -2, 0, '3'].map(T.bonusIndicator), ['(+1)', '(-2)', '', '(+3)']);
  const doc = {};
  T.ensureLuckPlace(doc);
  assert.deepEqual(doc, { child_specifics: { luck_points: { current: 3, max: 3 } } });
  const kept = { child_specifics: { luck_points: { current: 1, max: 3 }, favorite_food: 'суп' } };
  T.ensureLuckPlace(kept);
  assert.deepEqual(kept.child_specifics, { luck_points: { current: 1, max: 3 }, favorite_food: 'суп' });
});

test('rests: what each one restores', () => {
  const features = [
    { name: 'A', uses: { max: 2, current: 0, recovery: 'long_rest' } },
    { name: 'B', uses: { max: 3, current: 1, refresh: 'short' } },
    { name: 'C', uses: { max: 1, current: 0, recovery: 'short_rest' } },
    { name: 'D', uses: null },
  ];
  const doc = { identity: { classes: [{ name: 'wizard', level: 5 }] }, features, spells: { slots: [{ level: 1, max: 4, current: 1 }] } };
  const frozen = JSON.stringify(doc);
  const state = { hp: { cur: 3, max: 30, temp: 5 }, hitDice: { total: 5, used: 5 }, exhaustion: 0, luck: 1, deathSaves: { success: 2, fail: 1 } };

  const short = R.shortRest(state, doc);
  assert.deepEqual(short.doc.features.map((f) => f.uses && f.uses.current), [0, 3, 1, null]);
  assert.equal(short.doc.spells.slots[0].current, 1, "a wizard's short rest refills no slot");
  assert.equal(short.state, state);
  const warlock = R.shortRest(state, { ...doc, identity: { classes: [{ name: 'warlock', level: 3 }] } });
  assert.equal(warlock.doc.spells.slots[0].current, 4);
  assert.equal(warlock.slotsChanged, true);
  assert.equal(R.shortRest(state, warlock.doc).slotsChanged, false, 'full pact slots: nothing changes');

  const long = R.longRest(state, doc, {});
  assert.deepEqual(long.state, { hp: { cur: 30, max: 30, temp: 0 }, hitDice: { total: 5, used: 3 }, exhaustion: 0, luck: 3, deathSaves: { success: 0, fail: 0 } });
  assert.deepEqual(long.doc.features.map((f) => f.uses && f.uses.current), [2, 3, 1, null]);
  assert.equal(long.doc.spells.slots[0].current, 4);
  assert.equal(JSON.stringify(doc), frozen, 'the inputs stay as they were');
  for (const [total, used, after] of [[1, 1, 0], [8, 8, 4], [5, 1, 0], [0, 0, 0]]) {
    assert.equal(R.longRest({ ...state, hitDice: { total, used } }, doc, {}).state.hitDice.used, after, `${used}/${total}`);
  }
  assert.equal(R.longRest({ ...state, exhaustion: 3 }, doc, {}).state.exhaustion, 2);

  assert.equal(R.longRest(state, long.doc, {}).slotsChanged, false, 'full slots: nothing changes');

  // Infusion charges wait for the infusion list.
  const calls = [];
  const helpers = {
    artificer: { recoverInfusionCharges: (d, list) => { calls.push('charges:' + list.length); return { ...d, charged: true }; } },
  };
  assert.equal(R.longRest(state, doc, helpers).chargesChanged, false);
  assert.equal(R.longRest(state, doc, { ...helpers, infusions: [1, 2] }).doc.charged, true);
  assert.deepEqual(calls, ['charges:2']);
  assert.equal(R.longPreview(30, true)[0].items.at(-1), 'Заряды инфузий (рассвет)');
  assert.equal(R.shortPreview('d8')[0].items[0], 'Хиты от потраченных костей здоровья (1d8 + Тел. за каждую)');
});

test('armour class: terms, caps and the tooltip text', () => {
  const cases = [
    [{ manual: { base: 10, armor: 0 }, dexMod: 2 }, 12, '10 (База) +2 (ЛОВ) = 12'],
    [{ armor: { ac_base: 16, type: 'heavy', name: 'Латы' }, dexMod: 4 }, 16, '16 (Латы) = 16'],
    [{ armor: { ac_base: 11, type: 'light', dex_max: null, name: 'Стёганый' }, dexMod: -1 }, 10, '11 (Стёганый) -1 (ЛОВ) = 10'],
    [{ armor: { ac_base: 14, type: 'medium', dex_max: 2, name: 'Чешуя' }, shield: { name: 'Щит' }, dexMod: 3 }, 18, '14 (Чешуя) +2 (ЛОВ (макс +2)) +2 (Щит) = 18'],
    [{ armor: { ac_base: 13, type: 'medium', dex_max: 'нет' }, dexMod: 4 }, 17, '13 (доспех) +4 (ЛОВ) = 17'],
    [{ armor: { ac_base: 0, type: 'light' }, dexMod: 0 }, 10, '10 (доспех) +0 (ЛОВ) = 10'],
    [{ manual: { base: '12', armor: 3 }, dexMod: 1, other: '1', infusion: 1, shield: { ac_bonus: 'x' } }, 20, '12 (База) +3 (Доспех (ручн.)) +1 (ЛОВ) +2 (щит) +1 (Инфузия) +1 (Прочее) = 20'],
    [{ dexMod: 0, other: -2 }, 8, '10 (База) +0 (ЛОВ) -2 (Прочее) = 8'],
    // Stored numbers past what armour and shields can give count as the bound.
    [{ armor: { ac_base: 11, type: 'light', name: 'Кожа' }, shield: { ac_bonus: 99999999999, name: 'Щит великана' }, dexMod: 0 }, 21,
      '11 (Кожа) +0 (ЛОВ) +10 (Щит великана) = 21'],
    [{ armor: { ac_base: -5, type: 'light', dex_max: -5, name: 'Кожа' }, shield: { ac_bonus: -3 }, dexMod: 2 }, 11,
      '10 (Кожа) +0 (ЛОВ (макс +0)) +1 (щит) = 11'],
    [{ armor: { ac_base: 99999999999, type: 'medium', dex_max: 99999999999, name: 'Латы' }, dexMod: 4 }, 34, '30 (Латы) +4 (ЛОВ) = 34'],
  ];
  for (const [input, total, text] of cases) {
    const b = AC.computeBreakdown(input);
    assert.equal(b.total, total, text);
    assert.equal(AC.formatTooltip(b), text);
  }
  assert.equal(AC.formatTooltip({ parts: [], total: 0 }), '');

  const doc = {
    combat: { ac: { base: 10, armor: 0, other: 1 } },
    inventory: { items: [
      { id: 'a', name: 'Кольчуга', slot: 'armor', worn: false, armor: { ac_base: 16, type: 'heavy' } },
      { id: 'b', name: 'Чешуйчатый', slot: 'armor', worn: true, armor: { ac_base: 14, type: 'medium', dex_max: 2 } },
      { id: 'c', name: 'Щит', slot: 'shield', worn: true, shield: {} },
    ] },
  };
  const seen = [];
  const input = AC.inputFromDocument(doc, 3, (ids) => { seen.push(...ids); return 1; });
  assert.deepEqual(seen, ['b', 'c']);
  assert.equal(AC.formatTooltip(AC.computeBreakdown(input)), '14 (Чешуйчатый) +2 (ЛОВ (макс +2)) +2 (Щит) +1 (Инфузия) +1 (Прочее) = 20');
});

test('speeds: swimming and climbing from walking, typed feet', () => {
  assert.deepEqual(S.computeDerivedSpeed(30, { fly: 0, swim: 0, climb: 0 }), { walk: 30, fly: 0, swim: 15, climb: 15, warnings: {} });
  assert.deepEqual(S.computeDerivedSpeed(40, { swim: 15, climb: '30' }), { walk: 40, fly: 0, swim: 20, climb: 30, warnings: {} });
  assert.deepEqual(S.computeDerivedSpeed(undefined, {}), { walk: 0, fly: 0, swim: 0, climb: 0, warnings: {} });
  // A stored speed counts within the field's bounds, and says so.
  assert.deepEqual(S.computeDerivedSpeed(-5, { fly: 1e12, swim: 'быстро' }), {
    walk: 0, fly: 999, swim: 0, climb: 0,
    warnings: {
      walk: 'Ходьба: записано «-5» — не меньше 0 футов; считается 0.',
      fly: 'Полёт: записано «1000000000000» — не больше 999 футов; считается 999.',
      swim: 'Плавание: записано «быстро» — не число; считается 0.',
    },
  });
  assert.deepEqual(['35', '', '999', '-5', '1000', 'abc'].map((t) => S.readFeet(t, 'Ходьба')), [
    { value: 35 }, { value: 0 }, { value: 999 }, { error: 'Ходьба: не меньше 0 футов.' }, { error: 'Ходьба: не больше 999 футов.' },
    { error: 'Ходьба: «abc» — не число. Впишите, например, 30.' },
  ]);
});

test('experience: levels, progress, glow and the level-up help', () => {
  const xpTable = JSON.parse(fs.readFileSync(new URL('../../data/srd/xp_to_level.json', import.meta.url), 'utf8'));
  assert.deepEqual([0, 299, 300, 2700, 354999, 355000, 1e9].map((xp) => XP.levelFromXp(xp, xpTable)), [1, 1, 2, 4, 19, 20, 20]);
  const at = (level) => ({ identity: { classes: [{ name: 'fighter', level }] } });
  assert.deepEqual(XP.progress(900, at(3), xpTable), { level: 3, next: 2700, percent: 0, toNext: '1800 до уровня 4' });
  assert.deepEqual(XP.progress(3000, at(3), xpTable), { level: 3, next: 2700, percent: 100, toNext: 'Уровень 4 доступен, +300 сверх' });
  assert.equal(XP.progress(14000, at(5), xpTable).toNext, 'Уровень 6 доступен', 'the threshold reached exactly');
  assert.deepEqual(XP.progress(400000, at(20), xpTable), { level: 20, next: null, percent: 100, toNext: '—' });
  assert.equal(XP.progress(1000, { identity: { classes: [{ name: 'fighter' }] } }, xpTable).level, 3, 'no class level: the level from experience');
  assert.deepEqual(XP.progress(900, at(3), null), { level: 3, next: null, percent: 0, toNext: '—', known: false }, 'no table: nothing made up');
  // The bound is the last level's experience by the table itself, not a copy of it.
  const max = XP.maxXp(xpTable);
  assert.equal(max, 355000);
  assert.deepEqual(['-5', '', '12', '1.5', ' 40 ', '355000', '99999999999999999999'].map((typed) => XP.readXp(typed, max)), [
    { error: 'Опыт: не меньше 0.' }, { error: 'Опыт: впишите число.' }, { value: 12 }, { error: 'Опыт: «1.5» — нужно целое число.' },
    { value: 40 }, { value: 355000 }, { error: 'Опыт: не больше 355 000.' },
  ]);
  const raised = xpTable.map((row) => (row.level === 20 ? { ...row, xp_required: 400000 } : row));
  assert.deepEqual(XP.readXp('400000', XP.maxXp(raised)), { value: 400000 }, 'the bound follows the table');
  const withoutRow = (level) => xpTable.filter((row) => row.level !== level);
  assert.equal(XP.maxXp(withoutRow(7)), null, 'a table missing a row gives no bound');
  assert.deepEqual(XP.readXp('1000000', null), { value: 1000000 });

  // The glow and the header's text read the same thresholds: a table missing any row (even one
  // far from the character's level) shows "—" and lights nothing.
  const glowCases = [
    // [what, doc, stored experience, table, glows]
    ['the next threshold reached', at(3), 2700, xpTable, true],
    ['below it', at(3), 2699, xpTable, false],
    ['no table', at(3), 3000, null, false],
    ['the next row missing', at(3), 3000, withoutRow(4), false],
    ['a far row missing', at(3), 3000, withoutRow(20), false],
    ['a one-row table', at(3), 3000, [{ level: 4, xp_required: 2700 }], false],
    ['level 20 has no next level', at(20), 1e9, xpTable, false],
    ['no class', { identity: { classes: [] } }, 3000, xpTable, false],
    ['experience not a number', at(3), '3000', xpTable, false],
  ];
  for (const [what, doc, xp, table, glows] of glowCases) {
    assert.equal(XP.glowReady(doc, xp, table), glows, what);
    if (table !== xpTable) assert.equal(XP.progress(xp, doc, table).toNext, '—', what + ': the header shows "—"');
  }

  const classes = [{ id: 'fighter', name_ru: 'Воин', asi_levels: [4, 6, 8, 12, 14, 16, 19], subclasses: [{ id: 'champion', name_ru: 'Чемпион' }] }, { id: 'rogue', asi_levels: [4, 8, 10] }];
  assert.deepEqual(XP.asiLevelsFor(at(5), classes).includes(6), true);
  assert.deepEqual(XP.asiLevelsFor({ identity: { classes: [{ name: 'monk' }] } }, classes), [4, 8, 12, 16, 19]);
  const stepTitle = (doc, list) => XP.levelUpSteps(doc, 'd10', XP.asiLevelsFor(doc, list))[2].title;
  assert.match(stepTitle(at(3), classes), /ASI/);
  assert.match(stepTitle(at(4), classes), /Особенности класса/);
  assert.match(stepTitle(at(5), classes), /ASI/, 'a fighter gains an increase at 6');
  assert.match(stepTitle({ identity: { classes: [{ name: 'rogue', level: 9 }] } }, classes), /ASI/);
  assert.match(stepTitle(at(5), []), /Особенности класса/, 'the fixed list without the reference data');
  const first = XP.levelUpSteps(at(4), 'd10', [])[0].text;
  assert.equal(first, 'Сейчас: 4. После повышения: 5. (сейчас БМ +2 → +3)');
  assert.match(XP.levelUpSteps(at(20), 'd10', [])[0].text, /После повышения: 20\. \(сейчас БМ \+6\)$/);
  assert.equal(XP.classLine({ identity: { classes: [{ name: 'fighter', level: 5, subclass: 'champion' }] } }, classes), 'Воин · Чемпион · уровень 5');
  assert.equal(XP.classLine({ identity: { classes: [] } }, classes), '— класс не выбран — повышай вручную');
  // The land of a Circle of the Land is named with the circle; an unknown one as stored.
  const druid = [{ id: 'druid', name_ru: 'Друид', subclasses: [{ id: 'land', name_ru: 'Круг земли', lands: [{ id: 'forest', name_ru: 'Лес' }] }] }];
  const land = (id) => ({ identity: { classes: [{ name: 'druid', level: 3, subclass: 'land', land: id }] } });
  assert.equal(XP.classLine(land('forest'), druid), 'Друид · Круг земли (Лес) · уровень 3');
  assert.equal(XP.classLine(land('moon'), druid), 'Друид · Круг земли (moon) · уровень 3');
  assert.equal(XP.classLine(land(undefined), druid), 'Друид · Круг земли · уровень 3');
});

test('features: groups in first-seen order, labels, odd sources, use counters', () => {
  const doc = { identity: { race: 'dwarf', subrace: 'hill_dwarf', classes: [{ name: 'fighter', level: 3 }, { name: 'rogue', level: 2 }], background: 'sage' } };
  const srd = {
    races: [{ id: 'dwarf', name_ru: 'Дварф', subraces: [{ id: 'hill', name_ru: 'Холмовой' }] }],
    classes: [{ id: 'fighter', name_ru: 'Воин' }],
    backgrounds: [{ id: 'sage', name_ru: 'Мудрец' }],
  };
  const features = [
    { source: 'class', name: 'a' }, { source: 'race', name: 'b' }, { source: 'class', name: 'c' },
    { source: 'constructor', name: 'd' }, { source: '__proto__', name: 'e' }, { name: 'f' },
    { source: 'child', name: 'g' }, { source: 'background', name: 'h' }, { source: 'homebrew', name: 'i' },
  ];
  const groups = F.groupFeatures(features, doc, srd);
  assert.deepEqual(groups.map((g) => [g.label, g.tag, g.items.map((x) => x.feature.name).join('')]), [
    ['Класс · Воин 3, rogue 2', 'Воин', 'ac'],
    ['Раса · Дварф (Холмовой)', 'Дварф', 'b'],
    ['Constructor', 'constructor', 'd'],
    ['__proto__', '__proto__', 'e'],
    ['Прочее', 'прочее', 'f'],
    ['Дитя · Особенности возраста', 'правила ребёнка', 'g'],
    ['Предыстория · Мудрец', 'Мудрец', 'h'],
    ['Homebrew', 'homebrew', 'i'],
  ]);
  assert.equal(groups[0].items[1].index, 2);
  const before = F.groupFeatures([{ source: 'race' }, { source: 'background' }], doc, {});
  assert.deepEqual(before.map((g) => g.label), ['Раса · dwarf (hill_dwarf)', 'Предыстория · sage']);
  for (const id of ['hill', 'dwarf_hill', 'dwarf-hill', 'hill_dwarf']) assert.equal(F.findSubrace(srd.races[0], id).name_ru, 'Холмовой', id);
  assert.equal(F.findSubrace(srd.races[0], 'mountain'), null);

  assert.deepEqual(F.usesOf({ uses: { max: 3 } }), { current: 3, max: 3, warning: null });
  assert.equal(F.usesOf({ uses: { current: 2 } }), null, 'no maximum: no counter');
  const cases = [
    [{ max: 3 }, false, 2], [{ max: 3, current: 0 }, false, null], [{ max: 3 }, true, null], [{ max: 3, current: 1 }, true, 2],
    [{ max: '3' }, false, 2],
    // Stored values out of bounds count within them: the click moves the count the counter shows.
    [{ max: -5, current: 2 }, true, null], [{ max: -5, current: 2 }, false, null], [{ max: 0.5 }, false, null],
    [{ max: 3, current: 10 }, false, 2], [{ max: 3, current: -4 }, true, 1], [{ max: 1e12, current: 2 }, true, 3],
    [{ max: 'abc', current: 1 }, false, null],
  ];
  for (const [uses, shift, next] of cases) assert.equal(F.useClick({ uses }, shift), next, JSON.stringify([uses, shift]));
  const warned = F.usesOf({ name: 'Ярость', uses: { max: 3, current: 10 } });
  assert.deepEqual([warned.current, warned.max], [3, 3]);
  assert.equal(warned.warning, 'Ярость, осталось: записано «10» — не больше 3; считается 3.');
  assert.deepEqual([{ id: 'x' }, {}, { name_en: 'E', name_ru: '' }].map(F.optionalTitle), ['x', 'Без названия', 'E']);
});

test('journal pieces and the notes kept on this device', () => {
  assert.deepEqual(J.pieceToSend('abc', ''), { piece: 'abc', edited: false });
  assert.deepEqual(J.pieceToSend('abcde', 'abc'), { piece: 'de', edited: false });
  assert.deepEqual(J.pieceToSend('abc', 'abc'), { piece: '', edited: false });
  assert.deepEqual(J.pieceToSend('aXcde', 'abc'), { piece: '', edited: true }, 'never cut at the old length');
  assert.deepEqual(J.pieceToSend('ab', 'abc'), { piece: '', edited: true });
  assert.equal(J.checkpointMark('09:05'), '\n\n— чекпоинт 09:05 —\n');
  assert.deepEqual([{ ok: true, persisted: false }, { ok: true }, null, { persisted: true }].map(J.isPersisted), [false, true, true, true]);

  const mem = new Map();
  const storage = { getItem: (k) => (mem.has(k) ? mem.get(k) : null), setItem: (k, v) => mem.set(k, v), removeItem: (k) => mem.delete(k) };
  const key = J.notesKey('default');
  assert.equal(key, 'nymra.journal.notes.default');
  assert.deepEqual(J.readNotes(storage, key), { text: '', sent: '' });
  assert.equal(J.writeNotes(storage, key, { text: 'заметка', sent: '' }), true);
  assert.deepEqual(J.readNotes(storage, key), { text: 'заметка', sent: '' });
  mem.set(key, '{broken');
  assert.deepEqual(J.readNotes(storage, key), { text: '', sent: '' });
  assert.equal(J.writeNotes({ setItem() { throw new Error('full'); } }, key, { text: 'x', sent: '' }), false);
});

test('notes are kept per character: the document\'s own id, the older "default" notes moved once, dropped with the character', () => {
  const mem = new Map();
  const storage = { getItem: (k) => (mem.has(k) ? mem.get(k) : null), setItem: (k, v) => mem.set(k, v), removeItem: (k) => mem.delete(k) };
  const uid = 'a1b2c3d4-0000-4000-8000-00000000000a';
  const doc = { identity: {} };
  const made = Id.ensure(doc, () => uid);
  assert.deepEqual([made.uid, doc.uid, Id.ensure(made), Id.of(made)], [uid, undefined, made, uid], 'a copy with the id; an identified document stays');
  assert.deepEqual([Id.of({ uid: 'default' }), Id.of(null), Id.ensure(null)], ['', '', null]);
  assert.match(Id.newId(), /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);

  mem.set(J.notesKey(''), '{"text":"старые","sent":""}');
  assert.equal(J.adoptLegacyNotes(storage, uid), true);
  assert.deepEqual([...mem.keys()], [J.notesKey(uid)]);
  assert.equal(J.readNotes(storage, J.notesKey(uid)).text, 'старые');
  mem.set(J.notesKey(''), '{"text":"чужие","sent":""}');
  J.adoptLegacyNotes(storage, uid);
  assert.equal(J.readNotes(storage, J.notesKey(uid)).text, 'старые', 'notes a character already has are never replaced');
  assert.equal(J.dropNotes(storage, uid), true);
  assert.equal(mem.size, 0);
  assert.equal(J.adoptLegacyNotes({ getItem() { throw new Error('denied'); } }, uid), false);
});

test('column widths are clamped so every column keeps room', () => {
  const cases = [
    [{ left: 700, right: 700 }, 1280, { left: 420, right: 640 }],
    [{ left: 280, right: 320 }, 1280, { left: 280, right: 320 }],
    [{ left: 100, right: 100 }, 1280, { left: 220, right: 220 }],
    [{ left: 900, right: 250 }, 1280, { left: 640, right: 250 }],
    [{ left: 300, right: 800 }, 1000, { left: 300, right: 480 }],
    [{ left: 'x' }, 1280, { left: 280, right: 320 }],
    [{ left: 400, right: 400 }, 600, { left: 300, right: 300 }],
    [{ left: -20, right: 500 }, 500, { left: 0, right: 250 }],
    [{ left: 280, right: 320 }, undefined, { left: 280, right: 320 }],
  ];
  for (const [widths, w, out] of cases) assert.deepEqual(C.clampColumnWidths(widths, w), out, JSON.stringify([widths, w]));
  assert.equal(C.clampColumnWidths(null, 1280), null);
  for (let dx = 0; dx < 2000; dx += 97) {
    const { left, right } = C.clampColumnWidths({ left: 280 + dx, right: 320 }, 1280);
    assert.ok(1280 - left - right >= 220, 'the centre keeps 220 px');
  }
  assert.deepEqual(['{"left":300,"right":320}', '{"left":"300","right":320}', '[1,2]', 'null', '{', null].map(C.parseStored),
    [{ left: 300, right: 320 }, null, null, null, null, null]);
});

test('a rest refills the uses it counts as spent to the maximum it counts; other stored uses stay', () => {
  const features = [
    { name: 'a', uses: { max: -5, current: 2, recovery: 'long_rest' } },
    { name: 'b', uses: { max: 3, current: 10, recovery: 'long_rest' } },
    { name: 'c', uses: { max: '3', current: '1', recovery: 'short_rest' } },
    { name: 'd', uses: { max: 0.5, recovery: 'long_rest' } },
    { name: 'e', uses: { max: 1e12, current: 5, recovery: 'long_rest' } },
  ];
  const doc = { features };
  const long = R.longRest({ hp: { cur: 1, max: 2, temp: 0 }, hitDice: { total: 1, used: 0 }, exhaustion: 0, luck: 3, deathSaves: { success: 0, fail: 0 } }, doc, {});
  assert.deepEqual(long.doc.features.map((f) => f.uses.current), [2, 10, 3, undefined, F.MAX_USES]);
  assert.equal(long.doc.features[0], features[0], 'a feature left as stored is the very record');
  assert.deepEqual(R.shortRest({}, doc).doc.features.map((f) => f.uses.current), [2, 10, 3, undefined, 5]);
});
