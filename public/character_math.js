// The game's small formulas, one home each: the ability modifier, the level clamp, the
// proficiency bonus by level and its share by proficiency, the signed rendering of a bonus,
// the character's first class, and the experience thresholds read from the reference table
// `xp_to_level`. The sheet, the wizard, the catalogues and the landing
// demonstration all use these. Pure; loads in node too.
(function (root) {
  'use strict';

  const MAX_LEVEL = 20;

  // A number, or a text that holds one ("14"); anything else is `fallback`.
  function toNumber(v, fallback) {
    const n = typeof v === 'string' && v.trim() !== '' ? Number(v) : v;
    return typeof n === 'number' && Number.isFinite(n) ? n : fallback;
  }

  // floor((score − 10) / 2); a missing or broken score counts as 10, so its modifier is 0.
  function abilityModifier(score) {
    return Math.floor((toNumber(score, 10) - 10) / 2);
  }

  // A whole level from 1 to 20; anything else is level 1.
  function clampLevel(level) {
    const n = Math.trunc(toNumber(level, 1));
    return Math.min(MAX_LEVEL, Math.max(1, n || 1));
  }

  // The stored level of a class as the sheet, its rolls and the level-up all read it:
  // {value: clampLevel(level), warning: null, or why the stored value does not count as written}.
  function readLevel(level) {
    const value = clampLevel(level);
    if (level === value || (typeof level === 'string' && level.trim() === String(value))) return { value, warning: null };
    const written = level === undefined || level === null ? 'ничего' : '«' + String(typeof level === 'object' ? JSON.stringify(level) : level).slice(0, 24) + '»';
    return { value, warning: 'Уровень: записано ' + written + ' — нужен целый уровень от 1 до ' + MAX_LEVEL + '; считается ' + value + '.' };
  }

  // +2 at levels 1–4, +3 at 5–8 … +6 at 17–20.
  function proficiencyBonus(level) {
    return 2 + Math.floor((clampLevel(level) - 1) / 4);
  }

  // What a proficiency level adds: the whole bonus when proficient (1), twice with
  // expertise (2), half rounded down (0.5: Jack of All Trades), nothing otherwise.
  function proficiencyShare(level, pb) {
    const p = typeof pb === 'number' && Number.isFinite(pb) ? pb : 0;
    if (level === 0.5) return Math.floor(p / 2);
    if (level === 1) return p;
    if (level === 2) return 2 * p;
    return 0;
  }

  // "+0" and "+2" for zero and positive values, "-1" (hyphen-minus) for negative ones; a value
  // that is not a number counts as zero. `options.zero` replaces the text of zero where a
  // place shows it otherwise: "" leaves it out (a dice tail), "—" or "0" in the wizard's tables.
  function signed(n, options) {
    const v = toNumber(n, 0);
    if (v === 0 && options && typeof options.zero === 'string') return options.zero;
    return (v >= 0 ? '+' : '') + v;
  }

  // The character's first (main) class entry of identity.classes, or null.
  function firstClass(doc) {
    const classes = doc && doc.identity && Array.isArray(doc.identity.classes) ? doc.identity.classes : [];
    return classes[0] && typeof classes[0] === 'object' ? classes[0] : null;
  }

  // The thresholds of levels 1–20 from the reference rows [{level, xp_required}], index
  // level − 1; null when the table is missing or incomplete.
  function xpThresholds(table) {
    if (!Array.isArray(table)) return null;
    const out = new Array(MAX_LEVEL).fill(null);
    for (const row of table) {
      const level = row && Number(row.level);
      if (Number.isInteger(level) && level >= 1 && level <= MAX_LEVEL && typeof row.xp_required === 'number') {
        out[level - 1] = row.xp_required;
      }
    }
    return out.every((v) => v !== null) ? out : null;
  }

  // The experience a level needs, or null without a usable table.
  function xpForLevel(table, level) {
    const thresholds = xpThresholds(table);
    return thresholds ? thresholds[clampLevel(level) - 1] : null;
  }

  // The highest level the experience reaches, or null without a usable table.
  function levelForXp(table, xp) {
    const thresholds = xpThresholds(table);
    if (!thresholds) return null;
    const x = toNumber(xp, 0);
    let level = 1;
    while (level < MAX_LEVEL && x >= thresholds[level]) level++;
    return level;
  }

  const NymraCharacterMath = {
    MAX_LEVEL, toNumber, abilityModifier, clampLevel, readLevel, proficiencyBonus, proficiencyShare, signed, firstClass,
    xpThresholds, xpForLevel, levelForXp,
  };
  root.NymraCharacterMath = NymraCharacterMath;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraCharacterMath;
})(typeof window !== 'undefined' ? window : globalThis);
