// The game's small formulas that every page shares: the level clamp, the proficiency share,
// signed numbers with each place's text for zero, and the character's first class.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPublic } from '../support/load_public.mjs';

const M = loadPublic('character_math.js');

test('levels stay within 1–20 and the proficiency bonus follows them', () => {
  for (const [level, clamped, pb] of [[1, 1, 2], [4, 4, 2], [5, 5, 3], [20, 20, 6], [25, 20, 6], [0, 1, 2], [-3, 1, 2], [7.9, 7, 3], ['9', 9, 4], ['x', 1, 2], [null, 1, 2]]) {
    assert.deepEqual([M.clampLevel(level), M.proficiencyBonus(level)], [clamped, pb], String(level));
  }
});

test('proficiency shares: none, half rounded down, whole, expertise twice', () => {
  for (const [level, pb, share] of [[0, 3, 0], [0.5, 3, 1], [1, 3, 3], [2, 3, 6], [0.5, 2, 1], [7, 3, 0], [1, undefined, 0], [2, NaN, 0]]) {
    assert.equal(M.proficiencyShare(level, pb), share, `${level}×${pb}`);
  }
});

test('signed numbers: "+" before zero and positives, the hyphen-minus before negatives, a place\'s own zero', () => {
  const cases = [
    // [value, options, text]
    [3, undefined, '+3'], [0, undefined, '+0'], [-1, undefined, '-1'], ['2', undefined, '+2'], [null, undefined, '+0'], ['abc', undefined, '+0'],
    [0, { zero: '' }, ''], [4, { zero: '' }, '+4'], [-2, { zero: '' }, '-2'], [null, { zero: '' }, ''], [NaN, { zero: '' }, ''],
    [0, { zero: '—' }, '—'], [undefined, { zero: '—' }, '—'], [1, { zero: '—' }, '+1'],
    [0, { zero: '0' }, '0'], [-2, { zero: '0' }, '-2'],
  ];
  for (const [value, options, text] of cases) assert.equal(M.signed(value, options), text, `${value} ${JSON.stringify(options)}`);
});

test('the first class is the first entry of identity.classes when it is an object', () => {
  const wizard = { name: 'wizard', level: 3 };
  const cases = [
    [{ identity: { classes: [wizard, { name: 'bard', level: 2 }] } }, wizard],
    [{ identity: { classes: [] } }, null],
    [{ identity: { classes: ['wizard'] } }, null],
    [{ identity: { classes: [null] } }, null],
    [{ identity: { classes: 'wizard' } }, null],
    [{ identity: {} }, null],
    [{}, null],
    [null, null],
  ];
  for (const [doc, cls] of cases) assert.equal(M.firstClass(doc), cls, JSON.stringify(doc));
});

test('the stored level as the sheet and the level-up both read it', () => {
  const M = globalThis.NymraCharacterMath;
  const cases = [[5.5, 5, true], [0, 1, true], [-3, 1, true], ['7', 7, false], [7, 7, false], [25, 20, true], ['семь', 1, true]];
  for (const [stored, level, warned] of cases) {
    const read = M.readLevel(stored);
    assert.equal(read.value, level, JSON.stringify(stored));
    assert.equal(read.warning !== null, warned, JSON.stringify(stored) + ': ' + read.warning);
  }
});
