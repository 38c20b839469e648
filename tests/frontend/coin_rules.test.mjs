import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const Coins = require('../../public/sheet/coin_rules.js');

const coins = (cp, sp, gp, pp) => ({ coins: { cp, sp, gp, pp } });

test('amounts in words', () => {
  const cases = [
    ['1зм 3мм 5см', coins(3, 5, 1, 0)],
    ['10 золотых и 5 серебряных', coins(0, 5, 10, 0)],
    ['5GP', coins(0, 0, 5, 0)],
    ['2зм 3зм, 7 платиновых, 4 медных', coins(4, 0, 5, 7)],
    ['  0зм ', coins(0, 0, 0, 0)],
    ['15зм 3см', coins(0, 3, 15, 0)],
    ['1 серебро 1 медь 1 gp 1pp', coins(1, 1, 1, 1)],
    ['', null], ['   ', null], [null, null], [undefined, null],
  ];
  for (const [input, expected] of cases) assert.deepEqual(Coins.parseCoinExpression(input), expected, String(input));
});

test('texts that apply nothing', () => {
  const cases = [
    ['2 медяка', 'не понял «медяка»'],
    ['5 и 3зм', 'не понял «и»'],
    ['3зм 5 constructor', 'не понял «constructor»'],
    ['1зм 2 эм', 'не понял «эм»'],
    ['5 ep', 'не понял «ep»'],
    ['5', 'не нашёл ни одной монеты'],
    ['зм', 'не нашёл ни одной монеты'],
    ['1.5зм', 'только целые числа: «1.5»'],
    ['2см 1,5зм', 'только целые числа: «1,5»'],
    ['-5зм', 'знак перед числом не нужен: «-5»'],
    ['3зм +2см', 'знак перед числом не нужен: «+2»'],
    ['15зм 3', 'число без монеты: «3»'],
    ['4, 2зм', 'число без монеты: «4»'],
    ['99999999999999999999зм', 'слишком большое число: «99999999999999999999»'],
    ['9007199254740991зм 1зм', 'слишком большое число: «1»'],
  ];
  for (const [input, error] of cases) assert.deepEqual(Coins.parseCoinExpression(input), { error }, input);
});

test('adding and taking away', () => {
  assert.deepEqual(Coins.applyCoinDelta(undefined, { cp: 3, sp: 5, gp: 1, pp: 0 }, 1), { cp: 3, sp: 5, gp: 1 }, 'only the coins that change');
  const purse = { cp: 0, sp: 2, ep: 7, gp: '3', pp: 'x', extra: 1 };
  assert.equal(JSON.stringify(Coins.applyCoinDelta(purse, { sp: 5, gp: 10 }, -1)), JSON.stringify({ cp: 0, sp: 0, ep: 7, gp: 0, pp: 'x', extra: 1 }),
    'a coin not named stays as stored, in its place');
  assert.deepEqual(Coins.applyCoinDelta(purse, { gp: 2 }, 1).gp, 5, 'counts stored as text are added as numbers');
  assert.equal(purse.gp, '3', 'the purse given is not changed');
  assert.equal(Coins.successText({ cp: 3, sp: 5, gp: 1, pp: 0 }, 1), '✓ +3мм 5см 1зм');
  assert.equal(Coins.successText({ cp: 0, sp: 0, gp: 0, pp: 2 }, -1), '✓ −2пм');
  assert.equal(Coins.successText({ cp: 0, sp: 0, gp: 0, pp: 0 }, 1), '✓ +');
});

test('a sum past the largest exact whole number is refused, never rounded', () => {
  const max = Number.MAX_SAFE_INTEGER;
  for (const [purse, amounts, sign, coin] of [
    [{ gp: max }, { gp: 1 }, 1, 'gp'], [{ gp: max - 1 }, { gp: 1 }, 1, null], [{ sp: max }, { sp: 5 }, -1, null],
    [{ cp: 1, pp: max - 2 }, { cp: 1, pp: 3 }, 1, 'pp'], [undefined, { gp: max }, 1, null], [{ gp: 'x' }, { gp: 5 }, 1, null],
  ]) {
    assert.equal(Coins.overflowingCoin(purse, amounts, sign), coin, JSON.stringify([purse, amounts, sign]));
  }
});
