// What the sheet draws of stored lists and texts of any size: the bound, each id once, the ⚠
// line with the Russian plural, the break chances of long words; and the computed character
// over such lists (bounded, the same value back for an unchanged part).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { Computed, computeFor, sampleWith, XP_TABLE } from '../support/computed_node.mjs';

const require = createRequire(import.meta.url);
const B = require('../../public/sheet/bounded_lists.js');
const Md = require('../../public/sheet/markdown.js');

test('firstRows keeps a list within the bound, the same list when it is within', () => {
  const short = [1, 2, 3];
  assert.equal(B.firstRows(short), short, 'a short list is not copied');
  assert.deepEqual(B.firstRows(Array.from({ length: 5000 }, (_, i) => i)).length, B.MAX_ROWS);
  assert.deepEqual(B.firstRows([1, 2, 3, 4], 2), [1, 2]);
  for (const none of [undefined, null, 'abc', 5, { length: 3 }]) assert.deepEqual(B.firstRows(none), [], JSON.stringify(none));
});

test('distinct keeps the first of each key, in order', () => {
  const cases = [
    [['a', 'b', 'a', 'c', 'b'], ['a', 'b', 'c']],
    [[1, '1', 1], [1, '1']],
    [[], []],
    ['not a list', []],
  ];
  for (const [input, out] of cases) assert.deepEqual(B.distinct(input), out, JSON.stringify(input));
  const once = ['x', 'y'];
  assert.equal(B.distinct(once), once, 'a list without repeats is not copied');
  assert.deepEqual(B.distinct([{ id: 1, n: 'a' }, { id: 1, n: 'b' }], (o) => o.id), [{ id: 1, n: 'a' }]);
  // 10 ids stored 100,000 times each: one pass, ten entries.
  assert.equal(B.distinct(Array.from({ length: 1e6 }, (_, i) => 'id' + (i % 10))).length, 10);
});

test('the ⚠ line says how many are stored, in the plural the number takes', () => {
  const ATTACKS = ['атака', 'атаки', 'атак'];
  const cases = [
    [1000, null],
    [999, null],
    [0, null],
    [undefined, null],
    [1001, '⚠ В записи 1 001 атака, показаны первые 1 000.'],
    [1002, '⚠ В записи 1 002 атаки, показаны первые 1 000.'],
    [1005, '⚠ В записи 1 005 атак, показаны первые 1 000.'],
    [1011, '⚠ В записи 1 011 атак, показаны первые 1 000.'],
    [100000, '⚠ В записи 100 000 атак, показаны первые 1 000.'],
    [1234567, '⚠ В записи 1 234 567 атак, показаны первые 1 000.'],
  ];
  for (const [total, line] of cases) assert.equal(B.overflowLine(total, ATTACKS), line, String(total));
  assert.equal(B.overflowLine(3, ['язык', 'языка', 'языков'], 2), '⚠ В записи 3 языка, показаны первые 2.');
});

test('long runs of letters get break chances; tags, references and short words stay whole', () => {
  const run = (n) => 'а'.repeat(n);
  const W = B.WORD_CHARS;
  const cases = [
    ['короткие слова', 'короткие слова'],
    [run(W), run(W)],
    [run(W * 2 + 5), run(W) + '<wbr>' + run(W) + '<wbr>' + run(5)],
    // A tag ends a run; its inside is never cut.
    ['<p>' + run(W - 1) + '</p><p class="' + 'x'.repeat(W * 2) + '">б</p>', '<p>' + run(W - 1) + '</p><p class="' + 'x'.repeat(W * 2) + '">б</p>'],
    // A reference counts as one letter and is never cut.
    ['&amp;'.repeat(W + 1), '&amp;'.repeat(W) + '<wbr>' + '&amp;'],
    [run(W - 1) + ' ' + run(W - 1), run(W - 1) + ' ' + run(W - 1)],
  ];
  for (const [input, out] of cases) assert.equal(B.breakLongWords(input), out, input.slice(0, 40));
  // Plain text is escaped first.
  assert.equal(B.textMarkup('<b>' + run(W), (t) => t.replace(/</g, '&lt;').replace(/>/g, '&gt;')), '&lt;b&gt;' + run(W - 3) + '<wbr>' + run(3));
});

test('markdown of long lines is made in time linear in their length, with break chances', () => {
  // Runs of spaces inside a line cost the square of their length to a trailing-space pattern.
  const spaces = 'а' + ' '.repeat(200000) + 'б';
  assert.equal(Md.renderMarkdown(spaces), '<p>' + spaces + '</p>');
  const word = 'а'.repeat(1000000);
  const html = Md.renderMarkdown(word);
  assert.equal(html.replace(/<wbr>/g, ''), '<p>' + word + '</p>', 'the whole text is kept');
  assert.ok(html.split('<wbr>').length > 1000000 / B.WORD_CHARS - 2, 'a break chance every few letters');
  assert.equal(Md.renderMarkdown('**' + 'ж'.repeat(10) + '**'), '<p><strong>жжжжжжжжжж</strong></p>');
});

test('the computed character draws at most the bound of each stored list and counts what is stored', () => {
  const { computed } = computeFor(sampleWith((d) => {
    d.attacks = Array.from({ length: 20000 }, (_, i) => ({ name: 'Удар ' + i, ability: 'STR', damage_dice: '1d6' }));
    d.features = Array.from({ length: 20000 }, (_, i) => ({ name: 'Черта ' + i, uses: { max: 2, current: 1 } }));
    d.inventory.items = Array.from({ length: 20000 }, (_, i) => ({ name: 'Вещь ' + i, qty: 1, weight_lb: 1 }));
  }));
  assert.equal(computed.attacks.length, B.MAX_ROWS);
  assert.equal(computed.attacksStored, 20000);
  assert.equal(computed.features.length, B.MAX_ROWS);
  assert.equal(computed.featuresStored, 20000);
  assert.deepEqual(computed.features[999].uses, { current: 1, max: 2, warning: null });
  assert.equal(computed.items.rows.length, B.MAX_ROWS);
  assert.equal(computed.items.stored, 20000);
  assert.equal(computed.carry.total, 20000, 'the carried weight counts every stored item');
});

test('slot rows: the first of each level, found in one pass however long the stored list', () => {
  const { computed } = computeFor(sampleWith((d) => {
    d.spells.slots = [
      { level: 1, max: 4, current: 0 }, { level: 1, max: 4, current: 4 },
      ...Array.from({ length: 500000 }, (_, i) => ({ level: 2 + (i % 8), max: 3, current: 3 })),
    ];
  }));
  assert.deepEqual(computed.spells.slots.map((s) => [s.level, s.max, s.current]),
    [[1, 4, 0], [2, 3, 3], [3, 3, 3], [4, 3, 3], [5, 3, 3], [6, 3, 3], [7, 3, 3], [8, 3, 3], [9, 3, 3]]);
});

test('an edit that changes no input of a list part gives back the very same part', () => {
  const { doc, state, computed } = computeFor(sampleWith((d) => {
    d.attacks = Array.from({ length: 50 }, (_, i) => ({ name: 'Удар ' + i, ability: 'STR', damage_dice: '1d6' }));
    d.inventory.items = Array.from({ length: 50 }, (_, i) => ({ name: 'Вещь ' + i, qty: 1, weight_lb: 1 }));
    d.features = [{ name: 'Черта' }];
  }));
  const refs = { xpTable: XP_TABLE };
  state.abilities.wis.score = 18;
  const wis = Computed.compute(state, doc, refs);
  assert.equal(wis.attacks, computed.attacks, 'a Wisdom edit leaves the Strength attacks');
  assert.equal(wis.items, computed.items);
  assert.equal(wis.features, computed.features);
  state.abilities.str.score = 18;
  const str = Computed.compute(state, doc, refs);
  assert.notEqual(str.attacks, wis.attacks, 'a Strength edit changes the attack rows');
  assert.notEqual(str.attacks[0].hit.mod, wis.attacks[0].hit.mod);
  doc.attacks[3] = Object.assign({}, doc.attacks[3], { name: 'Новый' });
  const one = Computed.compute(state, doc, refs);
  assert.notEqual(one.attacks, str.attacks, 'an edited attack gives a new list');
  assert.equal(one.attacks[2], str.attacks[2], 'whose other rows stay');
  assert.equal(one.attacks[3].attack.name, 'Новый');
  doc.inventory.items[0].worn = true; // an edit in place
  assert.notEqual(Computed.compute(state, doc, refs).items, computed.items, 'an item changed in place is seen');
});
