// Spell-choice rules: who casts at a level, how many cantrips and spells to take, which spells
// a class may take, and when a tick box is locked.
(function (root) {
  'use strict';
  const W = (root.NymraWizard = root.NymraWizard || {});
  const R = W.Rules;

  const CASTER_TYPE = {
    bard: 'known', sorcerer: 'known', ranger: 'known', warlock: 'known',
    wizard: 'wizard',
    artificer: 'prepared', cleric: 'prepared', druid: 'prepared', paladin: 'prepared',
  };
  const SCHOOL_RU = {
    abjuration: 'Ограждение', conjuration: 'Вызов', divination: 'Прорицание', enchantment: 'Очарование',
    evocation: 'Воплощение', illusion: 'Иллюзия', necromancy: 'Некромантия', transmutation: 'Преобразование',
  };

  function progressionRow(classProg, level) {
    const table = classProg && classProg.spell_slots;
    return Array.isArray(table) ? table.find((r) => r && Number(r.level) === Number(level)) || null : null;
  }

  function hasSlots(row) {
    if (!row) return false;
    if (Array.isArray(row.slots) && row.slots.some((n) => Number(n) > 0)) return true;
    return Number(row.slot_count) > 0;
  }

  function wizardSpellbookSize(level) {
    const l = Number(level);
    return Number.isFinite(l) && l >= 1 ? 6 + 2 * (Math.floor(l) - 1) : 0;
  }

  function getCasterInfo(classProg, classId, level) {
    const type = CASTER_TYPE[classId];
    if (!type) return { isCaster: false, cantrips: 0, spellsKnown: 0, isPrepared: false };
    const row = progressionRow(classProg, level);
    const cantrips = row && typeof row.cantrips === 'number' ? row.cantrips : 0;
    if (type === 'known') {
      const known = row && typeof row.spells_known === 'number' ? row.spells_known : 0;
      return { isCaster: cantrips > 0 || known > 0, cantrips, spellsKnown: known, isPrepared: false };
    }
    if (type === 'wizard') return { isCaster: true, cantrips, spellsKnown: wizardSpellbookSize(level), isPrepared: false };
    return { isCaster: cantrips > 0 || hasSlots(row), cantrips, spellsKnown: 0, isPrepared: true };
  }

  function maxSpellLevelForCaster(classProg, level) {
    const row = progressionRow(classProg, level);
    if (!row) return 0;
    if (Array.isArray(row.slots)) {
      let last = 0;
      row.slots.forEach((n, i) => { if (Number(n) > 0) last = i + 1; });
      if (last) return last;
    }
    if (Number(row.slot_count) > 0 && Number(row.slot_level) > 0) return Number(row.slot_level);
    return 0;
  }

  function spellList(area) { return R.asList(area); }

  function filterClassSpells(spells, classId, maxLevel) {
    return spellList(spells).filter((s) => Array.isArray(s.classes) && s.classes.includes(classId)
      && typeof s.level === 'number' && s.level >= 0 && (s.level === 0 || s.level <= maxLevel));
  }

  function spellStepTargets(info, mode, earlier) {
    const c = (earlier && Number(earlier.c)) || 0;
    const s = (earlier && Number(earlier.s)) || 0;
    const free = !!(info && info.isPrepared);
    if (mode === 'levelup') {
      return {
        targetCantrips: Math.max(0, ((info && info.cantrips) || 0) - c),
        targetSpells: Math.max(0, ((info && info.spellsKnown) || 0) - s),
        cantripsFree: false, spellsFree: free,
      };
    }
    return { targetCantrips: (info && info.cantrips) || 0, targetSpells: (info && info.spellsKnown) || 0, cantripsFree: false, spellsFree: free };
  }

  function isPickLocked(free, ticked, chosen, target) {
    if (free || ticked) return false;
    return chosen >= target;
  }

  // Whether the create wizard needs the spells step for a class at a starting level.
  function createNeedsSpells(classProg, classId, level) {
    return getCasterInfo(classProg, classId, level || 1).isCaster;
  }

  // Whether a level-up from → to needs the spells step. A preparing caster chooses its spells on
  // the sheet, but new cantrips only here: it gets the step when its cantrip count grows.
  function levelupNeedsSpells(classProg, classId, fromLevel, toLevel) {
    const now = getCasterInfo(classProg, classId, toLevel);
    if (!now.isCaster) return false;
    const before = getCasterInfo(classProg, classId, fromLevel);
    if (now.isPrepared) return now.cantrips > before.cantrips;
    return now.cantrips > before.cantrips || now.spellsKnown > before.spellsKnown;
  }

  // The gate's verdict: null when the picks match the targets, else the reason.
  function checkPicks(targets, cantripCount, spellCount) {
    if (cantripCount < targets.targetCantrips) return 'Выбери ещё ' + (targets.targetCantrips - cantripCount) + ' заговор(ов).';
    if (cantripCount > targets.targetCantrips) return 'Слишком много заговоров: убери ' + (cantripCount - targets.targetCantrips) + '.';
    if (spellCount < targets.targetSpells) return 'Выбери ещё ' + (targets.targetSpells - spellCount) + ' заклинание(й).';
    if (!targets.spellsFree && spellCount > targets.targetSpells) return 'Слишком много заклинаний: убери ' + (spellCount - targets.targetSpells) + '.';
    return null;
  }

  function shortDescription(spell) {
    let text = String((spell && (spell.description_ru || spell.description_en)) || '');
    const nl = text.indexOf('\n');
    if (nl >= 0) text = text.slice(0, nl);
    const dot = text.indexOf('. ');
    if (dot >= 0) text = text.slice(0, dot + 1);
    return text.slice(0, 140);
  }

  W.SpellsPicker = {
    CASTER_TYPE, SCHOOL_RU, getCasterInfo, wizardSpellbookSize, maxSpellLevelForCaster, filterClassSpells,
    spellStepTargets, isPickLocked, createNeedsSpells, levelupNeedsSpells, checkPicks, spellList,
    progressionRow, shortDescription,
  };
  if (typeof module !== 'undefined' && module.exports) module.exports = W.SpellsPicker;
})(typeof window !== 'undefined' ? window : globalThis);
