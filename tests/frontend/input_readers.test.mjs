// The shared readers of typed numbers and dice: what they take, what they refuse and the
// sentence that says why; every dice text they take rolls in the tray as dice.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const Input = require('../../public/input_readers.js');
const Tray = require('../../public/dice_tray.js');
const Dice = require('../../public/nymra_dice.js');

const SCORE = { label: 'Сила', min: 1, max: 30, example: 15 };
const FEET = { label: 'Ходьба', min: 0, max: 999, blank: 0, unit: ['фута', 'футов', 'футов'] };

test('numbers: whole, decimal, signed, blank and bounded, each refusal naming the field', () => {
  const cases = [
    ['16', SCORE, { value: 16 }],
    [' 7 ', SCORE, { value: 7 }],
    ['abc', SCORE, { error: 'Сила: «abc» — не число. Впишите, например, 15.' }],
    ['', SCORE, { error: 'Сила: впишите число.' }],
    ['31', SCORE, { error: 'Сила: не больше 30.' }],
    ['15.5', SCORE, { error: 'Сила: «15.5» — нужно целое число.' }],
    ['-3', SCORE, { error: 'Сила: не меньше 1.' }],
    ['1e3', SCORE, { error: 'Сила: «1e3» — не число. Впишите, например, 15.' }],
    ['', FEET, { value: 0 }],
    ['99999999', FEET, { error: 'Ходьба: не больше 999 футов.' }],
    ['−5', {}, { value: -5 }],
    ['-0', {}, { value: 0 }],
    ['3,5', { integer: false }, { value: 3.5 }],
    [',5', { integer: false }, { value: 0.5 }],
    ['5шт', { label: 'Количество' }, { error: 'Количество: «5шт» — не число. Впишите, например, 3.' }],
    ['99999999999999999999', { label: 'Опыт', min: 0, max: 355000 }, { error: 'Опыт: не больше 355 000.' }],
    ['99999999999999999999', {}, { error: 'не больше 9 007 199 254 740 991.' }],
    ['2000000', { label: 'Вес', max: 1000000, unit: ['фунта', 'фунтов', 'фунтов'] }, { error: 'Вес: не больше 1 000 000 фунтов.' }],
    ['1', { label: 'Вес', max: 1, unit: ['фунта', 'фунтов', 'фунтов'] }, { value: 1 }],
    ['2', { label: 'Вес', max: 1, unit: ['фунта', 'фунтов', 'фунтов'] }, { error: 'Вес: не больше 1 фунта.' }],
    [null, { blank: 4 }, { value: 4 }],
  ];
  for (const [typed, options, expected] of cases) {
    assert.deepEqual(Input.readNumber(typed, options), expected, `${JSON.stringify(typed)} with ${JSON.stringify(options)}`);
  }
  assert.deepEqual(['', '+12', '-999', '1000'].map((t) => Input.readBonus(t, 'Доп. урон')),
    [{ value: 0 }, { value: 12 }, { value: -999 }, { error: 'Доп. урон: не больше 999.' }]);
});

test('dice: the tray grammar within what the tray rolls, written back as the tray reads it', () => {
  const label = 'Кубики урона';
  const notDice = { error: 'Кубики урона: «abc» — не кубики, впишите кубики, например 1d8 или 2d6+1d4.' };
  const cases = [
    ['1d8', { value: '1d8' }],
    ['2d6+1d4', { value: '2d6+1d4' }],
    [' 1 d8 + 2 ', { value: '1d8+2' }],
    ['1к8-1', { value: '1d8-1' }],
    ['1d8-1d4+3', { value: '1d8-1d4+3' }],
    ['-1d6', { error: 'Кубики урона: «-1d6» — бросок не начинают с минуса; впишите кубики, например 1d8 или 2d6+1d4.' }],
    ['−1d4+3', { error: 'Кубики урона: «−1d4+3» — бросок не начинают с минуса; впишите кубики, например 1d8 или 2d6+1d4.' }],
    ['- 2', { error: 'Кубики урона: «- 2» — бросок не начинают с минуса; впишите кубики, например 1d8 или 2d6+1d4.' }],
    ['2d20kh1', { value: '2d20kh1' }],
    ['4d6kl3-2', { value: '4d6kl3-2' }],
    ['0', { value: '0' }],
    ['100d6', { value: '100d6' }],
    ['abc', notDice],
    ['1d8+', { error: 'Кубики урона: «1d8+» — не кубики, впишите кубики, например 1d8 или 2d6+1d4.' }],
    ['', { error: 'Кубики урона: впишите кубики, например 1d8 или 2d6+1d4.' }],
    ['1d1000000', { error: 'Кубики урона: кубика d1 000 000 нет в лотке; есть d4, d6, d8, d10, d12, d20, d100.' }],
    ['1d3', { error: 'Кубики урона: кубика d3 нет в лотке; есть d4, d6, d8, d10, d12, d20, d100.' }],
    ['0d6', { error: 'Кубики урона: «0d6» — ни одного кубика.' }],
    ['2d20kh3', { error: 'Кубики урона: «2d20kh3» — оставить можно от 1 до 2.' }],
    ['60d6+41d4', { error: 'Кубики урона: не больше 100 кубиков за бросок.' }],
    ['1d8+99999999999', { error: 'Кубики урона: число «99999999999» больше 999 по модулю.' }],
  ];
  const answer = (read) => (read.error ? { error: read.error } : { value: read.value });
  for (const [typed, expected] of cases) assert.deepEqual(answer(Input.readDice(typed, { label })), expected, JSON.stringify(typed));
  assert.deepEqual(Input.readDice('  ', { blank: '1d4' }), { value: '1d4' });
  assert.deepEqual([Input.diceText(' 1 d8 ', '1d4'), Input.diceText('', '1d4'), Input.diceText(' 1d2 ', '1d4')], ['1d8', '1d4', '1d2'],
    'diceText writes taken dice as the tray reads them and leaves refused text as written');

  // What the reader takes, the tray rolls in full: every token read, every die in its range.
  assert.equal(Input.MAX_DICE, Tray.MAX_DICE, 'the reader holds dice to what the tray throws in 3D');
  assert.deepEqual(Input.DIE_SIDES.map((s) => 'd' + s), Dice.TYPES, 'the reader takes the dice the tray shows');
  const warn = console.warn;
  console.warn = (...args) => assert.fail('the tray refused a token the reader took: ' + args.join(' '));
  try {
    for (const [typed, expected] of cases) {
      if (!expected.value) continue;
      const rolled = Tray.evaluateFormula(expected.value, () => 0.999);
      assert.ok(rolled.dice.every((d) => d.value === d.sides), expected.value);
    }
  } finally {
    console.warn = warn;
  }
});

test('stored numbers: read within the field\'s bounds, a warning naming what was written', () => {
  const bounds = { label: 'Хиты', min: 0, max: 10, fallback: 4 };
  // [stored, value, the warning's end or null]
  const cases = [
    [7, 7, null], [' 7 ', 7, null], ['7', 7, null], [0, 0, null], [-0, 0, null],
    [undefined, 4, null], [null, 4, null], ['', 4, null], ['   ', 4, null],
    ['−', 4, 'записано «−» — не число; считается 4.'], ['-', 4, 'записано «-» — не число; считается 4.'],
    ['abc', 4, 'записано «abc» — не число; считается 4.'], [{ a: 1 }, 4, 'записано «{"a":1}» — не число; считается 4.'],
    [[3], 4, 'не число; считается 4.'], [true, 4, 'не число; считается 4.'], [NaN, 4, 'не число; считается 4.'],
    ['3,5', 3, 'записано «3,5» — нужно целое число; считается 3.'], ['3,0', 3, null], [',5', 0, 'нужно целое число; считается 0.'],
    ['−3', 0, 'записано «−3» — не меньше 0; считается 0.'], [-3, 0, 'не меньше 0; считается 0.'],
    [1e12, 10, 'записано «1000000000000» — не больше 10; считается 10.'], ['1e3', 4, 'не число; считается 4.'],
    [Infinity, 4, 'не число; считается 4.'],
  ];
  for (const [stored, value, warning] of cases) {
    const read = Input.readStored(stored, bounds);
    assert.equal(read.value, value, JSON.stringify(stored) + ' counts as ' + value);
    if (warning === null) assert.equal(read.warning, null, JSON.stringify(stored) + ' needs no warning');
    else assert.ok(read.warning && read.warning.startsWith('Хиты: ') && read.warning.endsWith(warning), JSON.stringify(stored) + ': ' + read.warning);
  }
  assert.deepEqual(Input.readStored('2,5', { integer: false }), { value: 2.5, warning: null }, 'a fractional field keeps the fraction');
  assert.deepEqual(Input.readStored(undefined), { value: 0, warning: null }, 'without a fallback a missing value is 0');
});
