// Ability-score methods: standard array, point buy and 4d6 drop lowest; the pool moves and the gate.
(function (root) {
  'use strict';
  const W = (root.NymraWizard = root.NymraWizard || {});
  const R = W.Rules;

  const ABILITIES = R.ABILITY_KEYS.slice();
  const ABILITY_LABELS = R.ABILITY_LABELS;
  const STANDARD_ARRAY = [15, 14, 13, 12, 10, 8];
  const POINT_BUY_BUDGET = 27;
  const POINT_BUY_TABLE = Object.assign({}, R.POINT_BUY_COSTS);
  const METHODS = [
    { id: 'standard_array', label: 'Стандартный набор' },
    { id: 'point_buy', label: 'Покупка очков' },
    { id: '4d6_drop_lowest', label: '4d6 без младшего' },
  ];

  function allSix(v) { const o = {}; ABILITIES.forEach((k) => { o[k] = v; }); return o; }

  function getMethodDefaults(method) {
    if (method === 'standard_array') return { stats: allSix(null), pool: STANDARD_ARRAY.slice() };
    if (method === 'point_buy') return { stats: allSix(8), pool: null };
    if (method === '4d6_drop_lowest') return { stats: allSix(null), pool: [] };
    throw new Error('getMethodDefaults: unknown method ' + method);
  }

  // The draft fields after a switch of method: the picks of the method left are kept under
  // `_methodPicks` by its id, and the chosen method gets its own earlier picks back (else its
  // defaults), so going to the standard array and back does not lose a finished point buy.
  function switchMethod(data, to) {
    const d = data || {};
    const kept = Object.assign({}, d._methodPicks);
    const copy = (picks) => ({ stats: Object.assign({}, picks.stats), pool: Array.isArray(picks.pool) ? picks.pool.slice() : null });
    if (METHODS.some((m) => m.id === d.statsMethod) && d.stats && typeof d.stats === 'object') kept[d.statsMethod] = copy({ stats: d.stats, pool: d._pool });
    const earlier = kept[to];
    const back = earlier && earlier.stats && ABILITIES.every((k) => Object.prototype.hasOwnProperty.call(earlier.stats, k)) ? copy(earlier) : getMethodDefaults(to);
    return { statsMethod: to, stats: back.stats, _pool: back.pool, _methodPicks: kept };
  }

  const pointBuyCost = R.pointBuyCost;

  function costOrZero(score) {
    return Object.prototype.hasOwnProperty.call(POINT_BUY_TABLE, score) && Number.isInteger(score) ? POINT_BUY_TABLE[score] : 0;
  }

  function pointBuyTotalCost(scores) {
    return ABILITIES.reduce((sum, k) => sum + (scores && scores[k] !== null ? costOrZero(scores && scores[k]) : 0), 0);
  }

  function canAffordIncrement(scores, ability) {
    const v = scores && scores[ability];
    if (v === null || v === undefined || typeof v !== 'number' || v >= 15) return false;
    const diff = costOrZero(v + 1) - costOrZero(v);
    return pointBuyTotalCost(scores) + diff <= POINT_BUY_BUDGET;
  }

  function applyArrayAssignment(scores, ability, value, pool) {
    const list = Array.isArray(pool) ? pool.slice() : [];
    const i = list.indexOf(value);
    if (i < 0) throw new Error('applyArrayAssignment: value ' + value + ' not in pool');
    list.splice(i, 1);
    const next = Object.assign({}, scores);
    if (next[ability] !== null && next[ability] !== undefined) list.push(next[ability]);
    next[ability] = value;
    return { stats: next, pool: list };
  }

  function returnFromAbility(scores, ability, pool) {
    const list = Array.isArray(pool) ? pool.slice() : [];
    const next = Object.assign({}, scores);
    if (next[ability] === null || next[ability] === undefined) return { stats: next, pool: list };
    list.push(next[ability]);
    next[ability] = null;
    return { stats: next, pool: list };
  }

  function allSet(scores) { return !!scores && ABILITIES.every((k) => typeof scores[k] === 'number'); }

  function validateStats(scores, method, pool) {
    if (!scores) return false;
    if (method === 'standard_array') {
      if (!Array.isArray(pool) || pool.length || !allSet(scores)) return false;
      const sorted = ABILITIES.map((k) => scores[k]).sort((a, b) => b - a);
      return sorted.every((v, i) => v === STANDARD_ARRAY[i]);
    }
    if (method === 'point_buy') {
      if (!allSet(scores)) return false;
      if (!ABILITIES.every((k) => Number.isInteger(scores[k]) && scores[k] >= 8 && scores[k] <= 15)) return false;
      return pointBuyTotalCost(scores) === POINT_BUY_BUDGET;
    }
    if (method === '4d6_drop_lowest') return Array.isArray(pool) && pool.length === 0 && allSet(scores);
    return false;
  }

  function validateMessage(scores, method, pool) {
    if (validateStats(scores, method, pool)) return null;
    if (!scores) return 'Распредели характеристики, чтобы продолжить.';
    if (method === 'standard_array' || method === '4d6_drop_lowest') {
      if (Array.isArray(pool) && pool.length) {
        return 'Остались нераспределённые значения (' + pool.length + '). Распредели их по характеристикам.';
      }
      return 'Распредели все значения по характеристикам, чтобы продолжить.';
    }
    if (method === 'point_buy') return 'Распредели очки покупки: каждая характеристика 8–15, бюджет должен быть полностью израсходован.';
    return 'Заверши распределение характеристик, чтобы продолжить.';
  }

  function rollFourD6DropLowest(random) {
    const rnd = typeof random === 'function' ? random : Math.random;
    const out = [];
    for (let i = 0; i < 6; i++) {
      const dice = [0, 0, 0, 0].map(() => 1 + Math.floor(rnd() * 6)).sort((a, b) => b - a);
      out.push(dice[0] + dice[1] + dice[2]);
    }
    return out;
  }

  W.AbilitiesLogic = {
    ABILITIES, ABILITY_LABELS, STANDARD_ARRAY, POINT_BUY_BUDGET, POINT_BUY_TABLE, METHODS,
    getMethodDefaults, switchMethod, pointBuyCost, pointBuyTotalCost, canAffordIncrement, applyArrayAssignment,
    returnFromAbility, validateStats, validateMessage, rollFourD6DropLowest,
  };
  if (typeof module !== 'undefined' && module.exports) module.exports = W.AbilitiesLogic;
})(typeof window !== 'undefined' ? window : globalThis);
