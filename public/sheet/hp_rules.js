// Hit-point arithmetic: damage and healing, the concentration check that damage asks for
// (its difficulty is the spell rules' own), the bar and its marks, temporary hit points, hit
// dice and death saves. Pure; loads in node after spell_logic.js.
(function (root) {
  'use strict';

  const Input = root.NymraInput || require('../input_readers.js');
  // A single heal, damage or temporary grant: far above any one blow of the game.
  const MAX_HP_AMOUNT = 9999;
  const finite = (v, fallback) => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);

  // Applies a signed change. Temporary hit points absorb damage first; healing stops at the
  // maximum (temporary hit points come only from their own control). Returns
  // {hp, concentration: null | 'broken' | 'check', dc, revived}: `revived` when a character at
  // 0 regains hit points (the death saves start over), `dc` for the concentration check,
  // counted on the whole damage before temporary hit points took any of it, by the spell
  // rules' concentrationDc.
  function applyChange(hp, amount, concentrating) {
    const cur = finite(hp && hp.cur, 0);
    const max = finite(hp && hp.max, 0);
    const temp = Math.max(0, finite(hp && hp.temp, 0));
    const change = Math.trunc(finite(amount, 0));
    if (change < 0) {
      const damage = -change;
      const taken = Math.min(temp, damage);
      const next = { cur: Math.max(0, cur - (damage - taken)), max, temp: temp - taken };
      if (!concentrating) return { hp: next, concentration: null, dc: null, revived: false };
      if (next.cur <= 0) return { hp: next, concentration: 'broken', dc: null, revived: false };
      const dc = root.NymraSpellLogic.concentrationDc(damage);
      return { hp: next, concentration: 'check', dc, revived: false };
    }
    const healed = Math.min(cur + change, Math.max(cur, max));
    return { hp: { cur: healed, max, temp }, concentration: null, dc: null, revived: cur <= 0 && healed > 0 };
  }

  function addTemp(hp, amount) {
    const n = Math.trunc(finite(amount, 0));
    const temp = finite(hp && hp.temp, 0);
    return n > 0 && n > temp ? Object.assign({}, hp, { temp: n }) : hp;
  }

  // The bar's width in percent: 0 to 100, and 0 when the maximum is 0 or less.
  function barPercent(hp) {
    const cur = finite(hp && hp.cur, 0);
    const max = finite(hp && hp.max, 0);
    if (max <= 0) return 0;
    return Math.min(100, Math.max(0, (cur / max) * 100));
  }

  function marks(hp) {
    const cur = finite(hp && hp.cur, 0);
    const max = finite(hp && hp.max, 0);
    return { full: cur === max, low: cur > 0 && cur < max * 0.3, dying: cur <= 0 };
  }

  // A hit die is written "dN" with a die the tray has; anything else (a stored "1d8", "d3", a
  // number) reads as d6, so the spent die always rolls what its button shows.
  function hitDieType(value) {
    const type = typeof value === 'string' ? value.trim() : '';
    return /^d[1-9]\d*$/.test(type) && Input.DIE_SIDES.includes(Number(type.slice(1))) ? type : 'd6';
  }

  function hitDiceAvailable(hitDice) {
    return Math.max(0, finite(hitDice && hitDice.total, 0) - finite(hitDice && hitDice.used, 0));
  }

  // A click on dot i: a lit dot spends a die, an unlit one restores one.
  function hitDieDotClick(hitDice, index) {
    const total = finite(hitDice && hitDice.total, 0);
    const used = finite(hitDice && hitDice.used, 0);
    const next = index < total - used ? used + 1 : used - 1;
    const bounded = Math.min(total, Math.max(0, next));
    return bounded === used ? hitDice : Object.assign({}, hitDice, { used: bounded });
  }

  // A click on dot i of a death-save row: below the count darkens from i, else lights up to i.
  function deathSaveClick(count, index) {
    const c = finite(count, 0);
    return index < c ? index : index + 1;
  }

  function stabilise(hp) {
    return Object.assign({}, hp, { cur: Math.max(1, finite(hp && hp.cur, 0)) });
  }

  // The typed amount of hit points: {value} a whole number from 1 to MAX_HP_AMOUNT, or {error}.
  const readAmount = (text) => Input.readNumber(text, { label: 'Хиты', min: 1, max: MAX_HP_AMOUNT, example: 5 });

  const NymraHpRules = {
    applyChange, addTemp, barPercent, marks, hitDieType, hitDiceAvailable,
    hitDieDotClick, deathSaveClick, stabilise, MAX_HP_AMOUNT, readAmount,
  };
  root.NymraHpRules = NymraHpRules;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraHpRules;
})(typeof window !== 'undefined' ? window : globalThis);
