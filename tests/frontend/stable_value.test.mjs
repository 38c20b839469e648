// The identity of computed values that did not change: what counts as the same data, what
// `settle` keeps of the last value, and the computed character's parts after an edit that
// changes only some of them (the sheet redraws a block only when its parts are not the same).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { Computed, computeFor, sampleWith, XP_TABLE } from '../support/computed_node.mjs';

const require = createRequire(import.meta.url);
const S = require('../../public/sheet/stable_value.js');

test('sameData: plain data compared by value, anything else only as itself', () => {
  const fn = () => 1;
  const cases = [
    ['equal nested data', { a: [1, 'x', { b: null }] }, { a: [1, 'x', { b: null }] }, true],
    ['NaN equals NaN', { v: NaN }, { v: NaN }, true],
    ['another number', { v: 1 }, { v: 2 }, false],
    ['"1" is not 1', ['1'], [1], false],
    ['an array is not an object with its keys', [1], { 0: 1 }, false],
    ['a longer array', [1, 2], [1, 2, 3], false],
    ['a missing key is not an undefined one', { a: undefined }, { b: undefined }, false],
    ['one key more', { a: 1 }, { a: 1, b: 2 }, false],
    ['null is not an object', { v: null }, { v: {} }, false],
    ['the same function', { f: fn }, { f: fn }, true],
    ['two equal functions', { f: () => 1 }, { f: () => 1 }, false],
    ['a Set counts only as itself', { s: new Set([1]) }, { s: new Set([1]) }, false],
  ];
  for (const [name, a, b, expected] of cases) {
    assert.equal(S.sameData(a, b), expected, name);
    assert.equal(S.sameData(b, a), expected, name + ' (the other way)');
  }
});

test('sameData: past its budget two equal values count as different, so the block is drawn', () => {
  const big = () => Array.from({ length: 50 }, (_, i) => ({ i }));
  assert.equal(S.sameData(big(), big()), true);
  assert.equal(S.sameData(big(), big(), 10), false, '51 objects to compare, a budget of 10');
  const deep = (n) => {
    let v = {};
    for (let i = 0; i < n; i++) v = { next: v };
    return v;
  };
  assert.equal(S.sameData(deep(5000), deep(5000), 100), false, 'a deep value ends at the budget');
  assert.equal(S.sameData(deep(50000), deep(50000)), false, 'a value nested past any real one counts as changed, without running out of stack');
});

test('settle: the last value where the new one holds the same data, its changed parts new', () => {
  const last = { a: { x: 1 }, b: [{ y: 1 }, { y: 2 }], c: 5 };
  assert.equal(S.settle(last, structuredClone(last)), last, 'all the same: the last value itself');

  const next = { a: { x: 1 }, b: [{ y: 1 }, { y: 3 }], c: 5 };
  const settled = S.settle(last, next);
  assert.equal(settled, next, 'a changed value is the new one');
  assert.equal(settled.a, last.a, 'its unchanged part is the last one');
  assert.notEqual(settled.b, last.b, 'its changed list is new');
  assert.equal(settled.b[0], last.b[0], 'of which the unchanged entry is the last one');
  assert.deepEqual(settled.b[1], { y: 3 });

  assert.deepEqual(S.settle(null, { a: 1 }), { a: 1 }, 'nothing before: the new value');
  assert.deepEqual(S.settle({ a: 1 }, [1]), [1], 'another shape: the new value');
});

test('snapshot: a copy that later changes in place leave alone; none of a function', () => {
  const list = [{ name: 'Меч' }];
  const copy = S.snapshot(list);
  list[0].name = 'Лук';
  assert.deepEqual(copy.value, [{ name: 'Меч' }]);
  assert.equal(S.snapshot({ f: () => 1 }), null);
});

// The computed character of the sample with long lists, and the same after edits.
// `before`: the first computed value; `compute()` computes again after an edit.
function fixture() {
  const { doc, state, computed } = computeFor(sampleWith((d) => {
    d.attacks = Array.from({ length: 20 }, (_, i) => ({ name: 'Удар ' + i, ability: 'STR', damage_dice: '1d6' }));
    d.inventory.items = Array.from({ length: 1001 }, (_, i) => ({ name: 'Вещь ' + i, qty: 1, weight_lb: 1 }));
  }));
  const refs = { xpTable: XP_TABLE };
  return { doc, state, before: computed, compute: () => Computed.compute(state, doc, refs) };
}

test('a Wisdom edit gives back every part it does not change, and new ones for those it does', () => {
  const { state, before, compute } = fixture();
  state.abilities.wis.score += 2;
  const after = compute();
  for (const part of ['abilities', 'saves', 'skills', 'passives']) {
    assert.notEqual(after[part], before[part], part + ' changes with Wisdom');
  }
  for (const part of ['ac', 'initiative', 'speeds', 'attacks', 'items', 'carry', 'xp', 'hp', 'hitDice', 'rest', 'levelUp', 'warnings', 'features']) {
    assert.equal(after[part], before[part], part + ' does not read Wisdom: the very same value');
  }
  assert.equal(after.spells.slots, before.spells.slots, 'the spell slots (an Intelligence caster) stay');
  assert.equal(after.saves.str, before.saves.str, 'the Strength save within the changed saves stays');
  assert.notEqual(after.saves.wis, before.saves.wis);
});

test('an edit of the document that the parts read gives new parts, also when made in place', () => {
  const { doc, state, before, compute } = fixture();
  doc.combat.speed.walk = 25;
  doc.identity.xp = 1000;
  state.xp = 1000;
  state.hp = Object.assign({}, state.hp, { cur: state.hp.cur - 1 });
  const after = compute();
  for (const part of ['speeds', 'xp', 'hp']) assert.notEqual(after[part], before[part], part + ' follows the edit');
  assert.equal(after.speeds.walk, 25);

  doc.inventory.items.pop(); // the 1,001st item: none of the drawn rows changes
  const popped = compute();
  assert.notEqual(popped.items, after.items, 'the count of stored items is part of the item list');
  assert.equal(popped.items.stored, 1000);
  doc.attacks[0].name = 'Новый'; // an editor changes a record in place
  assert.equal(compute().attacks[0].attack.name, 'Новый', 'an attack changed in place is seen');
});
