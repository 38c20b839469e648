import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const I18n = require('../../public/spell_meta_i18n.js');

function check(fn, cases) {
  for (const [input, expected] of cases) {
    assert.equal(fn(input), expected, JSON.stringify(input));
  }
}

test('publishes one global with the schools and the three operations', () => {
  assert.equal(globalThis.NymraSpellMetaI18n, I18n);
  assert.deepEqual(Object.keys(I18n).sort(), ['SCHOOLS', 'schoolLabel', 'translateCastingTime', 'translateDuration', 'translateRange']);
});

test('schools: the eight in the catalogue\'s order, an unknown id as it is, none as nothing', () => {
  assert.deepEqual(I18n.SCHOOLS.map(([id]) => id), ['abjuration', 'conjuration', 'divination', 'enchantment', 'evocation', 'illusion', 'necromancy', 'transmutation']);
  for (const [school, label] of [['evocation', 'Воплощение'], ['necromancy', 'Некромантия'], ['chronurgy', 'chronurgy'], ['constructor', 'constructor'], [undefined, ''], ['', '']]) {
    assert.equal(I18n.schoolLabel(school), label, String(school));
  }
});

test('casting time: fixed phrases, counted units, unknown text unchanged', () => {
  check(I18n.translateCastingTime, [
    ['1 action', '1 действие'],
    ['1 bonus action', '1 бонусное действие'],
    ['1 reaction', '1 реакция'],
    ['1 minute', '1 минута'],
    ['10 minutes', '10 минут'],
    ['1 hour', '1 час'],
    ['8 hours', '8 часов'],
    ['24 hours', '24 часа'],
    ['12 HOURS', '12 часов'],
    ['1 reaction, which you take when you are hit by an attack', '1 reaction, which you take when you are hit by an attack'],
    ['1 Action', '1 Action'],
    ['3 turns', '3 turns'],
    ['', ''],
    [undefined, ''],
    [null, ''],
  ]);
});

test('range: fixed phrases, self with an area, feet and miles only', () => {
  check(I18n.translateRange, [
    ['Touch', 'Касание'],
    ['Self', 'На себя'],
    ['Sight', 'В пределах видимости'],
    ['Special', 'Особая'],
    ['Unlimited', 'Неограниченная'],
    ['touch', 'touch'],
    ['Self (15-foot cone)', 'На себя (конус 15 футов)'],
    ['Self (10-foot radius)', 'На себя (радиус 10 футов)'],
    ['self (100-foot LINE)', 'На себя (линия 100 футов)'],
    ['Self (1-foot cube)', 'На себя (куб 1 фут)'],
    ['Self (22-foot sphere)', 'На себя (сфера 22 фута)'],
    ['Self (15-foot square)', 'Self (15-foot square)'],
    ['60 feet', '60 футов'],
    ['1 mile', '1 миля'],
    ['2 feet', '2 фута'],
    ['5 feet', '5 футов'],
    ['11 feet', '11 футов'],
    ['21 feet', '21 фут'],
    ['112 Feet', '112 футов'],
    ['500 miles', '500 миль'],
    ['3 miles', '3 мили'],
    ['10 minutes', '10 minutes'],
    ['', ''],
    [undefined, ''],
  ]);
});

test('duration: fixed phrases, the two "up to" forms in the genitive, plain counts', () => {
  check(I18n.translateDuration, [
    ['Instantaneous', 'Мгновенно'],
    ['Instantaneous or 1 hour', 'Мгновенно или 1 час'],
    ['Special', 'Особая'],
    ['Until dispelled', 'До рассеивания'],
    ['Concentration, up to 1 minute', 'Концентрация, до 1 минуты'],
    ['Concentration, up to 10 minutes', 'Концентрация, до 10 минут'],
    ['Concentration, up to 1 hour', 'Концентрация, до 1 часа'],
    ['Concentration, up to 2 hours', 'Концентрация, до 2 часов'],
    ['Concentration, up to 24 hours', 'Концентрация, до 24 часов'],
    ['Concentration, up to 1 round', 'Концентрация, до 1 раунда'],
    ['concentration, UP TO 1 Day', 'Концентрация, до 1 дня'],
    ['Up to 8 hours', 'До 8 часов'],
    ['Up to 1 minute', 'До 1 минуты'],
    ['up to 21 days', 'До 21 дня'],
    ['1 round', '1 раунд'],
    ['1 minute', '1 минута'],
    ['10 days', '10 дней'],
    ['7 days', '7 дней'],
    ['30 days', '30 дней'],
    ['2 days', '2 дня'],
    ['Concentration, up to 1 turn', 'Concentration, up to 1 turn'],
    ['Up to 3 weeks', 'Up to 3 weeks'],
    ['instantaneous', 'instantaneous'],
    ['', ''],
    [null, ''],
  ]);
});
