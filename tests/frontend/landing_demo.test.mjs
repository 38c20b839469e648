// The demonstration's pure parts and its sample character, which must add up by the rules.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPublic } from '../support/load_public.mjs';
// The sheet's rule modules and its derived character, which the landing page loads too.
import '../support/computed_node.mjs';

const Demo = loadPublic('assets/demo.js');
const S = loadPublic('assets/demo_character.js').shown(loadPublic('assets/demo_sample.js'));
const Landing = loadPublic('assets/landing.js');
globalThis.NymraSpellLogic = loadPublic('spell_logic.js');
loadPublic('spell_scaling.js');
const Cast = loadPublic('spell_cast.js');

const mod = (score) => Math.floor((score - 10) / 2);
const ABILITY_OF = { СИЛ: 'Сила', ЛОВ: 'Ловкость', ТЕЛ: 'Телосложение', ИНТ: 'Интеллект', МДР: 'Мудрость', ХАР: 'Харизма' };

test('the sample warlock adds up: saves, skills, attacks, armour class, hit points and one pact slot', () => {
  const score = Object.fromEntries(S.abilities.map((a) => [a.name, a.score]));
  for (const save of S.saves) assert.equal(save.total, mod(score[save.name]) + (save.proficient ? S.pb : 0), save.name);
  assert.deepEqual(S.saves.filter((s) => s.proficient).map((s) => s.name), ['Мудрость', 'Харизма']);
  for (const skill of S.skills) {
    assert.equal(skill.total, mod(score[ABILITY_OF[skill.ability]]) + (skill.proficient ? S.pb : 0), skill.name);
  }
  const [crossbow, dagger] = S.attacks;
  assert.equal(crossbow.attack_bonus, mod(score['Ловкость']) + S.pb);
  assert.equal(crossbow.damage_formula, '1d8+' + mod(score['Ловкость']));
  const finesse = Math.max(mod(score['Сила']), mod(score['Ловкость']));
  assert.equal(dagger.attack_bonus, finesse + S.pb);
  assert.equal(dagger.damage_formula, '1d4+' + finesse);
  assert.equal(S.dexMod, mod(score['Ловкость']));
  assert.equal(S.hpMax, 8 + mod(score['Телосложение']));
  assert.deepEqual(S.hitDie, { formula: '1d8', mod: mod(score['Телосложение']) });
  assert.equal(S.slots, 1);
  assert.deepEqual(S.spellContext, { abilityMod: mod(score['Харизма']), pb: S.pb });
  assert.equal(S.conditions.length, 15);
});

test('the texts the lab shows of the sample', () => {
  const cases = [
    ['class and level', S.classLevel, 'Колдун, 1 уровень'],
    ['carried weight', S.carry, 'Переносимый вес: 49.0 / 240 фунтов.'],
    ['speeds', S.speeds.map((s) => s.name + ' ' + s.feet), ['Ходьба 30', 'Полёт 0', 'Плавание 15', 'Лазание 15']],
    ['abilities', S.abilities.map((a) => a.score + ' ' + a.modText), ['16 +3', '15 +2', '14 +2', '13 +1', '11 +0', '9 -1']],
    ['attack rows', S.attacks.map((a) => [a.id, a.name, a.attack_bonus, a.damage_formula, a.type, a.range]),
      [['crossbow', 'Лёгкий арбалет', 4, '1d8+2', 'кол.', '80 фт'], ['dagger', 'Кинжал', 5, '1d4+3', 'кол.', '5 фт']]],
    ['skills in Russian order', S.skills.map((s) => s.name).join(', '), 'Акробатика, Атлетика, Восприятие, Выживание, Выступление, '
      + 'Запугивание, История, Ловкость рук, Магия, Медицина, Обман, Природа, Проницательность, Расследование, Религия, Скрытность, '
      + 'Убеждение, Уход за животными'],
    ['items', S.items.map((i) => i.name + ' ×' + i.qty).join(', '), 'Лёгкий арбалет ×1, Арбалетный болт ×20, Мешочек с компонентами ×1, '
      + 'Набор учёного ×1, Кожаный доспех ×1, Кинжал ×1, Шёлковая верёвка ×1, Талисман удачи ×1, Простая одежда ×1'],
  ];
  for (const [what, actual, expected] of cases) assert.deepEqual(actual, expected, what);
});

test('armour class with and without the leather armour', () => {
  const worn = Object.fromEntries(S.items.filter((i) => i.kind).map((i) => [i.id, true]));
  assert.deepEqual(Demo.armourClass(S.items, worn, 2), { value: 13, note: '11 + Лов (кожаный доспех)' });
  assert.deepEqual(Demo.armourClass(S.items, { ...worn, leather: false }, 2), { value: 12, note: '10 + Лов (без доспеха)' });
});

test('the history keeps the ten newest, newest first', () => {
  let history = [];
  for (let i = 1; i <= 11; i++) history = Demo.pushHistory(history, { n: i });
  assert.deepEqual(history.map((e) => e.n), [11, 10, 9, 8, 7, 6, 5, 4, 3, 2]);
});

test('result lines, the hero die and the spell roll entries', () => {
  assert.equal(Demo.textLine({ label: 'Спас. Сила', total: 15, parts: ['1d20', '3'] }), 'Спас. Сила → 15 (1d20+3)');
  assert.equal(Demo.textLine({ label: '', total: 4, parts: ['1d4'] }), '4 (1d4)');
  assert.deepEqual([20, 1, 7].map((v) => Demo.heroOutcome(v)), [
    { state: 'crit', headline: 'Критический успех!' }, { state: 'fail', headline: 'Критический провал' }, { state: 'done', headline: '7' },
  ]);
  const rebuke = S.spells.find((sp) => sp.id === 'hellish_rebuke');
  const trueStrike = S.spells.find((sp) => sp.id === 'true_strike');
  assert.deepEqual(Cast.damageButtonsFor(rebuke, S.spellContext).map((b) => Demo.spellEntry(b, rebuke)),
    [{ formula: '2d10', mod: 0, label: 'Адское возмездие — урон', kind: 'damage' }]);
  assert.deepEqual(Cast.damageButtonsFor(trueStrike, S.spellContext), []);
  const bolt = { name_ru: 'Мистический заряд', attack_type: 'ranged', damage_formula: '1d10' };
  assert.deepEqual(Cast.damageButtonsFor(bolt, S.spellContext).map((b) => Demo.spellEntry(b, bolt)), [
    { formula: '1d20', mod: 1, label: 'Мистический заряд — попадание', kind: 'd20' },
    { formula: '1d10', mod: 0, label: 'Мистический заряд — урон', kind: 'damage' },
  ]);
  assert.deepEqual(Demo.spellEntry({ formula: '1d6', kind: 'dmg' }, { name_ru: 'Х' }), { formula: '1d6', mod: 0, label: 'Х — урон', kind: 'damage' });
});

test('landing helpers: names, avatar letters, the sign-in mode and the encoded deep link', () => {
  assert.equal(Landing.displayName({ displayName: ' ', username: 'u' }), 'u');
  assert.equal(Landing.avatarLetter('😀 смайл'), '😀');
  assert.equal(Landing.avatarLetter(''), 'A');
  assert.deepEqual(Landing.signInMode('?desktop=1&state=a%26b%3Dc'), { desktop: true, state: 'a&b=c' });
  assert.deepEqual(Landing.signInMode('?desktop=1&state='), { desktop: false });
  assert.equal(Landing.deepLink('a&b=c', 'x y/z'), 'nymra://auth?state=a%26b%3Dc&code=x%20y%2Fz');
});
