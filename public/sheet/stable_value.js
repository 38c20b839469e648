// Keeps the identity of a computed value that did not change. The sheet computes its derived
// character anew after every edit, and a block is drawn again only when an input of its
// draw is not the same (===) as at its last draw; so a part of the new value that equals the
// last one is given back as the last one, and the blocks that draw from it are left alone.
// Pure; loads in node.
(function (root) {
  'use strict';

  // Past this many compared objects the two are taken as different: the block that draws them
  // is drawn again, which is always right, and a compare never costs more than a draw.
  const COMPARE_BUDGET = 20000;
  // How deep `settle` goes into a changed value to keep its unchanged parts.
  const SETTLE_DEPTH = 3;
  // Values nested deeper than this count as different (no compare runs out of stack).
  const MAX_DEPTH = 200;

  const isPlain = (v) => v !== null && typeof v === 'object'
    && (Array.isArray(v) || Object.getPrototypeOf(v) === Object.prototype || Object.getPrototypeOf(v) === null);

  // Whether `a` and `b` hold the same plain data (numbers, texts, booleans, null, plain objects
  // and arrays); functions and other objects count only as themselves. Past `budget` compared
  // objects the answer is no.
  function sameData(a, b, budget = COMPARE_BUDGET) {
    const left = { count: budget };
    return same(a, b, left, 0);
  }

  // The walk of sameData; a value that is the very same is not walked (the common case in the
  // lists compared: most entries hold texts and numbers).
  function same(x, y, left, depth) {
    if (x === y) return true;
    if (typeof x !== 'object' || typeof y !== 'object' || x === null || y === null) return x !== x && y !== y; // NaN
    if (--left.count < 0 || depth > MAX_DEPTH) return false;
    const isArray = Array.isArray(x);
    if (isArray !== Array.isArray(y)) return false;
    if (isArray) {
      if (x.length !== y.length) return false;
      for (let i = 0; i < x.length; i++) {
        const v = x[i];
        const w = y[i];
        if (v !== w && !same(v, w, left, depth + 1)) return false;
      }
      return true;
    }
    if (!isPlain(x) || !isPlain(y)) return false;
    const keys = Object.keys(x);
    if (keys.length !== Object.keys(y).length) return false;
    for (const key of keys) {
      const v = x[key];
      const w = y[key];
      if (v === w ? v === undefined && !Object.prototype.hasOwnProperty.call(y, key) : !same(v, w, left, depth + 1)) return false;
    }
    return true;
  }

  // `next`, with every part (to SETTLE_DEPTH levels) that holds the same data as the part of
  // `last` at its place replaced by that part of `last`; `next` itself when nothing is kept
  // at its top, or `last` when the two are the same. Changes `next` in place (a value just
  // computed; a part of it that a cache holds gets only equal data in its place).
  function settle(last, next, depth = SETTLE_DEPTH) {
    if (sameData(last, next)) return last;
    if (depth <= 0 || !isPlain(last) || !isPlain(next) || Array.isArray(last) !== Array.isArray(next)) return next;
    for (const key of Object.keys(next)) {
      if (Object.prototype.hasOwnProperty.call(last, key)) next[key] = settle(last[key], next[key], depth - 1);
    }
    return next;
  }

  // A copy of plain data that later changes in place leave as it is; null when it holds
  // something else (a function).
  function snapshot(value) {
    try {
      return { value: structuredClone(value) };
    } catch (_) {
      return null;
    }
  }

  const NymraStableValue = { sameData, settle, snapshot, COMPARE_BUDGET };
  root.NymraStableValue = NymraStableValue;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraStableValue;
})(typeof window !== 'undefined' ? window : globalThis);
