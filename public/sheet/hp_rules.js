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
    // Read by the dice reader, so "D8" and "д8" are the d8 they say.
    const read = /^[dд]\s*\d+$/i.test(type) ? Input.readDice('1' + type) : { error: true };
    const die = read.error ? null : read.terms[0];
    return die && die.count === 1 && !die.keep ? 'd' + die.sides : 'd6';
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

  // One hit die per level, and twenty levels.
  const MAX_HIT_DICE = 20;
  const DEATH_SAVES = 3;
  const firstWarning = (...reads) => (reads.find((r) => r.warning) || { warning: null }).warning;

  // The stored hit points {current, max, temp} within what a typed amount can make of them:
  // {hp: {cur, max, temp}, warning}. Current hit points lie between 0 and the maximum.
  function readStoredHp(stored) {
    const s = stored && typeof stored === 'object' ? stored : {};
    const max = Input.readStored(s.max, { label: 'Максимум хитов', min: 0, max: MAX_HP_AMOUNT });
    const cur = Input.readStored(s.current, { label: 'Хиты', min: 0, max: max.value });
    const temp = Input.readStored(s.temp, { label: 'Временные хиты', min: 0, max: MAX_HP_AMOUNT });
    return { hp: { cur: cur.value, max: max.value, temp: temp.value }, warning: firstWarning(max, cur, temp) };
  }

  // The stored hit dice {max, current}: {hitDice: {total, used}, warning}; at most one die a
  // level, and no more available than there are. A missing current counts as all available.
  function readStoredHitDice(stored) {
    const s = stored && typeof stored === 'object' ? stored : {};
    const total = Input.readStored(s.max, { label: 'Кости здоровья', min: 0, max: MAX_HIT_DICE });
    const current = Input.readStored(s.current, { label: 'Доступные кости здоровья', min: 0, max: total.value, fallback: total.value });
    return { hitDice: { total: total.value, used: total.value - current.value }, warning: firstWarning(total, current) };
  }

  // The stored death saves {successes, failures}, 0 to 3 each: {deathSaves: {success, fail}, warning}.
  function readStoredDeathSaves(stored) {
    const s = stored && typeof stored === 'object' ? stored : {};
    const success = Input.readStored(s.successes, { label: 'Успехи спасбросков от смерти', min: 0, max: DEATH_SAVES });
    const fail = Input.readStored(s.failures, { label: 'Провалы спасбросков от смерти', min: 0, max: DEATH_SAVES });
    return { deathSaves: { success: success.value, fail: fail.value }, warning: firstWarning(success, fail) };
  }

  const NymraHpRules = {
    applyChange, addTemp, barPercent, marks, hitDieType, hitDiceAvailable,
    hitDieDotClick, deathSaveClick, stabilise, MAX_HP_AMOUNT, MAX_HIT_DICE, readAmount, readStoredHp, readStoredHitDice,
    readStoredDeathSaves,
  };
  root.NymraHpRules = NymraHpRules;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraHpRules;
})(typeof window !== 'undefined' ? window : globalThis);
