// The purse: amounts typed in words ("1зм 3мм 5см") are parsed into coins and added to or
// taken from the purse; a count never goes below zero and coins are never changed into
// others. Pure: the parse and the apply return new values.
(function (root) {
  'use strict';

  const M = root.NymraCharacterMath || require('../character_math.js');
  const Input = root.NymraInput || require('../input_readers.js');
  const COIN_KEYS = ['cp', 'sp', 'gp', 'pp'];
  const COIN_SHORT = Object.freeze({ cp: 'мм', sp: 'см', gp: 'зм', pp: 'пм' });
  // Coin words in the order a word's beginning is tried.
  const COIN_ALIASES = Object.freeze([
    ['мм', 'cp'], ['cp', 'cp'], ['медь', 'cp'], ['медн', 'cp'],
    ['см', 'sp'], ['sp', 'sp'], ['серебр', 'sp'], ['серебро', 'sp'],
    ['зм', 'gp'], ['gp', 'gp'], ['золото', 'gp'], ['золот', 'gp'],
    ['пм', 'pp'], ['pp', 'pp'], ['плат', 'pp'], ['платина', 'pp'],
  ]);

  // Numbers, words and signs; everything else separates them.
  const TOKEN = /(\d+)|([a-zа-яё]+)|([+\-−–])|([.,])|(\S)/g;

  function coinOf(word) {
    const exact = COIN_ALIASES.find(([w]) => w === word);
    if (exact) return exact[1];
    const prefix = COIN_ALIASES.find(([w]) => word.startsWith(w));
    return prefix ? prefix[1] : null;
  }

  // null for empty input; {coins: {cp, sp, gp, pp}}; or {error}. Nothing of a text with an
  // error is applied: no amount is returned with it.
  function parseCoinExpression(input) {
    if (input === null || input === undefined) return null;
    const source = String(input).trim().toLowerCase();
    if (!source) return null;
    const tokens = [];
    let m;
    TOKEN.lastIndex = 0;
    while ((m = TOKEN.exec(source)) !== null) {
      const kind = m[1] ? 'number' : m[2] ? 'word' : m[3] ? 'sign' : m[4] ? 'point' : 'other';
      tokens.push({ kind, text: m[0], start: m.index, end: m.index + m[0].length });
    }
    const coins = { cp: 0, sp: 0, gp: 0, pp: 0 };
    let pairs = 0;
    let loose = null; // a number that names no coin
    for (let i = 0; i < tokens.length; i += 1) {
      const t = tokens[i];
      if (t.kind !== 'number') continue;
      const prev = tokens[i - 1];
      const next = tokens[i + 1];
      if (prev && prev.kind === 'sign' && prev.end === t.start) {
        return { error: 'знак перед числом не нужен: «' + prev.text + t.text + '»' };
      }
      if (next && next.kind === 'point' && next.end === t.end + 1 && next.start === t.end
          && tokens[i + 2] && tokens[i + 2].kind === 'number' && tokens[i + 2].start === next.end) {
        return { error: 'только целые числа: «' + t.text + next.text + tokens[i + 2].text + '»' };
      }
      if (prev && prev.kind === 'point' && prev.end === t.start && tokens[i - 2] && tokens[i - 2].kind === 'number'
          && tokens[i - 2].end === prev.start) {
        continue; // the fraction of a decimal already refused above
      }
      // Digits only here, so the reader refuses nothing but a number past the exact range.
      const read = Input.readNumber(t.text, { min: 0 });
      if (read.error) return { error: 'слишком большое число: «' + t.text + '»' };
      const amount = read.value;
      // The coin word follows the number, after blanks at most.
      const between = next ? source.slice(t.end, next.start) : '';
      if (!next || next.kind !== 'word' || between.trim() !== '') {
        if (!loose) loose = t.text;
        continue;
      }
      const coin = coinOf(next.text);
      if (!coin) return { error: 'не понял «' + next.text + '»' };
      coins[coin] += amount;
      if (!Number.isSafeInteger(coins[coin])) return { error: 'слишком большое число: «' + t.text + '»' };
      pairs += 1;
      i += 1;
    }
    if (!pairs) return { error: 'не нашёл ни одной монеты' };
    if (loose) return { error: 'число без монеты: «' + loose + '»' };
    return { coins };
  }

  // A typed amount: a number or a text holding one; anything else counts 0.
  const count = (v) => M.toNumber(v, 0);
  // A stored purse count: a whole number from 0 up to the largest exact one (the purse keeps
  // large sums): {value, warning}.
  const readStoredCoin = (v, key) => Input.readStored(v, { label: 'Кошелёк, ' + COIN_SHORT[key], min: 0 });

  // The purse as the sheet counts it: {cp, sp, gp, pp, warnings: {coin: reason}}.
  function readStoredPurse(purse) {
    const base = purse !== null && typeof purse === 'object' && !Array.isArray(purse) ? purse : {};
    const out = { warnings: {} };
    for (const key of COIN_KEYS) {
      const read = readStoredCoin(base[key], key);
      out[key] = read.value;
      if (read.warning) out.warnings[key] = read.warning;
    }
    return out;
  }

  // The purse after adding (sign 1) or taking away (sign −1) the amounts: only the coins the
  // amounts name (not zero) change; every other member (electrum among them) stays as stored,
  // absent ones absent.
  function applyCoinDelta(purse, amounts, sign) {
    const base = purse !== null && typeof purse === 'object' && !Array.isArray(purse) ? purse : {};
    const next = Object.assign({}, base);
    const a = amounts || {};
    const s = sign < 0 ? -1 : 1;
    for (const key of COIN_KEYS) {
      const delta = Object.prototype.hasOwnProperty.call(a, key) ? count(a[key]) : 0;
      if (delta !== 0) next[key] = Math.max(0, readStoredCoin(base[key], key).value + s * delta);
    }
    return next;
  }

  // The first coin whose count would pass the largest exact whole number when the amounts
  // are added, or null: such a sum is refused rather than rounded (coins would be lost).
  function overflowingCoin(purse, amounts, sign) {
    if (sign < 0) return null;
    const base = purse !== null && typeof purse === 'object' && !Array.isArray(purse) ? purse : {};
    const a = amounts || {};
    return COIN_KEYS.find((key) => readStoredCoin(base[key], key).value + count(a[key]) > Number.MAX_SAFE_INTEGER) || null;
  }

  // "✓ +3мм 5см 1зм": the non-zero amounts in the order cp, sp, gp, pp.
  function successText(amounts, sign) {
    const parts = COIN_KEYS.filter((k) => amounts[k]).map((k) => amounts[k] + COIN_SHORT[k]);
    return '✓ ' + (sign < 0 ? '−' : '+') + parts.join(' ');
  }

  const NymraCoins = {
    COIN_KEYS, COIN_SHORT, COIN_ALIASES, parseCoinExpression, applyCoinDelta, overflowingCoin, successText, readStoredPurse,
  };
  root.NymraCoins = NymraCoins;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraCoins;
})(typeof window !== 'undefined' ? window : globalThis);
