import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadWizard } from '../support/wizard_node.mjs';

const A = loadWizard().AbilitiesLogic;
const six = (STR, DEX, CON, INT, WIS, CHA) => ({ STR, DEX, CON, INT, WIS, CHA });

test('method defaults and unknown methods', () => {
  assert.deepEqual(A.getMethodDefaults('standard_array'), { stats: six(null, null, null, null, null, null), pool: [15, 14, 13, 12, 10, 8] });
  assert.deepEqual(A.getMethodDefaults('point_buy'), { stats: six(8, 8, 8, 8, 8, 8), pool: null });
  assert.deepEqual(A.getMethodDefaults('4d6_drop_lowest').pool, []);
  assert.throws(() => A.getMethodDefaults('x'), { message: 'getMethodDefaults: unknown method x' });
});

test('array assignment and return move values through the pool', () => {
  let { stats, pool } = A.getMethodDefaults('standard_array');
  ({ stats, pool } = A.applyArrayAssignment(stats, 'STR', 15, pool));
  ({ stats, pool } = A.applyArrayAssignment(stats, 'STR', 14, pool));
  assert.equal(stats.STR, 14);
  assert.deepEqual(pool, [13, 12, 10, 8, 15], 'the replaced 15 goes to the end of the pool');
  assert.throws(() => A.applyArrayAssignment(stats, 'DEX', 14, pool), { message: 'applyArrayAssignment: value 14 not in pool' });
  ({ stats, pool } = A.returnFromAbility(stats, 'STR', pool));
  assert.equal(stats.STR, null);
  assert.deepEqual(pool, [13, 12, 10, 8, 15, 14]);
  const same = A.returnFromAbility(stats, 'DEX', pool);
  assert.deepEqual(same.pool, pool);
});

test('point buy: costs, budget and increments', () => {
  const allEight = six(8, 8, 8, 8, 8, 8);
  assert.equal(A.pointBuyTotalCost(six(15, 8, 8, 8, 8, 8)), 9);
  assert.equal(A.pointBuyTotalCost(six(null, 20, 8, 8, 8, 8)), 0, 'unset and out-of-range scores add nothing');
  const spent26 = six(13, 13, 12, 12, 10, 8); // 5+5+4+4+2+0 = 20 … raise to 26 below
  spent26.WIS = 12; spent26.CHA = 10; // 5+5+4+4+4+2 = 24
  spent26.STR = 14; // 7+5+4+4+4+2 = 26
  assert.equal(A.pointBuyTotalCost(spent26), 26);
  assert.equal(A.canAffordIncrement(spent26, 'DEX'), false, '13 → 14 costs 2 with one point left');
  assert.equal(A.canAffordIncrement(spent26, 'CON'), true, '12 → 13 costs 1');
  assert.equal(A.canAffordIncrement(allEight, 'STR'), true);
  assert.equal(A.canAffordIncrement(six(15, 8, 8, 8, 8, 8), 'STR'), false);
  assert.equal(A.canAffordIncrement(six(null, 8, 8, 8, 8, 8), 'STR'), false);
});

test('the gate and its reasons per method', () => {
  const cases = [
    ['standard done', six(15, 14, 13, 12, 10, 8), 'standard_array', [], true, null],
    ['standard edited outside', six(15, 15, 13, 12, 10, 8), 'standard_array', [], false, 'Распредели все значения по характеристикам, чтобы продолжить.'],
    ['standard values left', six(15, 14, 13, 12, null, null), 'standard_array', [10, 8], false, 'Остались нераспределённые значения (2). Распредели их по характеристикам.'],
    ['point buy 27', six(15, 15, 15, 8, 8, 8), 'point_buy', null, true, null],
    ['point buy 26', six(14, 13, 12, 12, 12, 10), 'point_buy', null, false, 'Распредели очки покупки: каждая характеристика 8–15, бюджет должен быть полностью израсходован.'],
    ['4d6 done', six(3, 18, 9, 10, 11, 12), '4d6_drop_lowest', [], true, null],
    ['4d6 not rolled', six(null, null, null, null, null, null), '4d6_drop_lowest', [], false, 'Распредели все значения по характеристикам, чтобы продолжить.'],
    ['no scores', null, 'point_buy', null, false, 'Распредели характеристики, чтобы продолжить.'],
    ['other method', six(10, 10, 10, 10, 10, 10), 'manual', null, false, 'Заверши распределение характеристик, чтобы продолжить.'],
  ];
  for (const [name, scores, method, pool, ok, reason] of cases) {
    assert.equal(A.validateStats(scores, method, pool), ok, name);
    assert.equal(A.validateMessage(scores, method, pool), reason, name);
  }
});

test('4d6 drop lowest keeps the three highest dice of each roll', () => {
  const seq = [0, 0.99, 0.5, 0.2]; // dice 1, 6, 4, 2 → 12
  let i = 0;
  assert.deepEqual(A.rollFourD6DropLowest(() => seq[i++ % 4]), [12, 12, 12, 12, 12, 12]);
  for (let n = 0; n < 50; n++) for (const v of A.rollFourD6DropLowest()) assert.ok(v >= 3 && v <= 18);
});

test('switching methods keeps each method\'s picks: a point buy survives the standard array and back', () => {
  const spent = six(15, 14, 13, 10, 10, 8);
  let d = { statsMethod: 'point_buy', stats: spent, _pool: null };
  d = Object.assign(d, A.switchMethod(d, 'standard_array'));
  assert.deepEqual([d.stats, d._pool], [six(null, null, null, null, null, null), A.STANDARD_ARRAY], 'the array starts from its defaults');
  ({ stats: d.stats, pool: d._pool } = A.applyArrayAssignment(d.stats, 'STR', 15, d._pool));
  d = Object.assign(d, A.switchMethod(d, '4d6_drop_lowest'));
  d._pool = [12, 11];
  d = Object.assign(d, A.switchMethod(d, 'point_buy'));
  assert.deepEqual([d.statsMethod, d.stats, d._pool], ['point_buy', spent, null], 'the point buy as it was left');
  d.stats = Object.assign({}, d.stats, { CHA: 9 });
  const cases = [
    ['standard_array', six(15, null, null, null, null, null), [14, 13, 12, 10, 8]],
    ['4d6_drop_lowest', six(null, null, null, null, null, null), [12, 11]],
    ['point_buy', six(15, 14, 13, 10, 10, 9), null],
  ];
  for (const [method, stats, pool] of cases) {
    d = Object.assign(d, A.switchMethod(d, method));
    assert.deepEqual([d.stats, d._pool], [stats, pool], method + ' gets its own picks back');
  }
  // What a method keeps is a copy: a later pick in one method does not change another's.
  d.stats.STR = 8;
  assert.equal(A.switchMethod(d, 'standard_array').stats.STR, 15);
  assert.deepEqual(A.switchMethod({ statsMethod: 'point_buy', stats: spent, _methodPicks: { standard_array: { stats: { STR: 15 } } } }, 'standard_array').stats,
    six(null, null, null, null, null, null), 'a kept entry without all six scores gives the defaults');
});
