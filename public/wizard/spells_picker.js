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

  // Subclasses that cast from another class's list with a table of their own (the eldritch
  // knight and the arcane trickster learn wizard spells).
  const SUBCLASS_SPELL_LIST = { eldritch_knight: 'wizard', arcane_trickster: 'wizard' };

  function subclassTable(classProg, subclassId) {
    const sub = subclassId && classProg && classProg.subclasses && classProg.subclasses[subclassId];
    return sub && Array.isArray(sub.spell_slots) ? sub.spell_slots : null;
  }

  // The row of a level: the subclass's own table when it has one, else the class's.
  function progressionRow(classProg, level, subclassId) {
    const table = subclassTable(classProg, subclassId) || (classProg && classProg.spell_slots);
    return Array.isArray(table) ? table.find((r) => r && Number(r.level) === Number(level)) || null : null;
  }

  function spellListOf(classId, subclassId) {
    return Object.prototype.hasOwnProperty.call(SUBCLASS_SPELL_LIST, subclassId || '') ? SUBCLASS_SPELL_LIST[subclassId] : classId;
  }

  // Whether two subclasses of a class cast from the same list with the same table, so that
  // spells picked under one still fit the other.
  function sameSpellSource(classProg, classId, a, b) {
    return spellListOf(classId, a) === spellListOf(classId, b) && subclassTable(classProg, a) === subclassTable(classProg, b);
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

  function getCasterInfo(classProg, classId, level, subclassId) {
    const type = subclassTable(classProg, subclassId) ? 'known' : CASTER_TYPE[classId];
    if (!type) return { isCaster: false, cantrips: 0, spellsKnown: 0, isPrepared: false };
    const row = progressionRow(classProg, level, subclassId);
    const cantrips = row && typeof row.cantrips === 'number' ? row.cantrips : 0;
    if (type === 'known') {
      const known = row && typeof row.spells_known === 'number' ? row.spells_known : 0;
      return { isCaster: cantrips > 0 || known > 0, cantrips, spellsKnown: known, isPrepared: false };
    }
    if (type === 'wizard') return { isCaster: true, cantrips, spellsKnown: wizardSpellbookSize(level), isPrepared: false };
    return { isCaster: cantrips > 0 || hasSlots(row), cantrips, spellsKnown: 0, isPrepared: true };
  }

  function maxSpellLevelForCaster(classProg, level, subclassId) {
    const row = progressionRow(classProg, level, subclassId);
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

  // What a stored character knows already: the ids (shown as known, never picked again) and
  // the counts that the class's table counts. Cantrips of the race or the subclass do not count
  // (`extra`: {cantrips: fixed ids, choices: the number chosen}, or the race's grants with
  // `cantripChoice`). A chosen one counts as held only when the list has cantrips beyond the
  // class's: more than `classNow.cantrips` (the class's number at the character's level), or
  // ones outside `classNow.list` (the class's cantrip ids); an older or hand-edited character
  // may lack it. Without `classNow` every choice counts as held.
  function knownOf(character, extra, classNow) {
    const sp = character && character.spells && typeof character.spells === 'object' ? character.spells : {};
    const cantrips = Array.isArray(sp.cantrips_known) ? sp.cantrips_known.slice() : [];
    const spells = Array.isArray(sp.spells_known) ? sp.spells_known.slice() : [];
    const g = extra || {};
    const fixed = Array.isArray(g.cantrips) ? g.cantrips : [];
    const own = cantrips.filter((id) => !fixed.includes(id));
    let chosen = typeof g.choices === 'number' ? g.choices : (g.cantripChoice ? 1 : 0);
    if (chosen && classNow) {
      const list = Array.isArray(classNow.list) ? classNow.list : null;
      const over = typeof classNow.cantrips === 'number' ? own.length - classNow.cantrips : 0;
      const outside = list ? own.filter((id) => !list.includes(id)).length : 0;
      chosen = Math.min(chosen, Math.max(0, over, outside));
    }
    return { cantrips, spells, counts: { c: Math.max(0, own.length - chosen), s: spells.length } };
  }

  function isPickLocked(free, ticked, chosen, target) {
    if (free || ticked) return false;
    return chosen >= target;
  }

  // The level whose spells the create step offers. The character is stored at level 1 and a
  // chain of level-ups carries it to its starting level. A class that prepares chooses freely
  // among every spell its starting level casts (each one is written when the chain reaches a
  // level that casts it); any other class takes the spells of level 1 here and those of each
  // later level at that level's level-up.
  function createSpellLevel(classProg, classId, startingLevel, subclassId) {
    const start = Math.min(20, Math.max(1, Math.floor(Number(startingLevel)) || 1));
    return getCasterInfo(classProg, classId, start, subclassId).isPrepared ? start : 1;
  }

  // Caster information of the create step: whether it casts and the highest spell level it opens
  // (`spellLevel`) at that level (`level`); the cantrips and the known spells to take are those of
  // level 1, where the character is stored (the chain asks for the later ones).
  function createCasterInfo(classProg, classId, startingLevel, subclassId) {
    const level = createSpellLevel(classProg, classId, startingLevel, subclassId);
    const first = getCasterInfo(classProg, classId, 1, subclassId);
    const info = getCasterInfo(classProg, classId, level, subclassId);
    return Object.assign(info, { cantrips: first.cantrips, spellsKnown: first.spellsKnown, level, spellLevel: maxSpellLevelForCaster(classProg, level, subclassId) });
  }

  // Whether the create wizard needs the spells step for a class at a starting level.
  function createNeedsSpells(classProg, classId, startingLevel, subclassId) {
    return createCasterInfo(classProg, classId, startingLevel, subclassId).isCaster;
  }

  // Whether a level-up from → to needs the spells step. A preparing caster chooses its spells on
  // the sheet, but new cantrips only here: it gets the step when its cantrip count grows.
  function levelupNeedsSpells(classProg, classId, fromLevel, toLevel, subclassId) {
    const now = getCasterInfo(classProg, classId, toLevel, subclassId);
    if (!now.isCaster) return false;
    const before = getCasterInfo(classProg, classId, fromLevel, subclassId);
    if (now.isPrepared) return now.cantrips > before.cantrips;
    return now.cantrips > before.cantrips || now.spellsKnown > before.spellsKnown;
  }

  // The gate's verdict: null when the picks match the targets, else the reason.
  function checkPicks(targets, cantripCount, spellCount) {
    if (cantripCount < targets.targetCantrips) return 'Выбери ещё ' + R.count(targets.targetCantrips - cantripCount, 'заговор', 'заговора', 'заговоров') + '.';
    if (cantripCount > targets.targetCantrips) return 'Слишком много заговоров: убери ' + (cantripCount - targets.targetCantrips) + '.';
    if (spellCount < targets.targetSpells) return 'Выбери ещё ' + R.count(targets.targetSpells - spellCount, 'заклинание', 'заклинания', 'заклинаний') + '.';
    if (!targets.spellsFree && spellCount > targets.targetSpells) return 'Слишком много заклинаний: убери ' + (spellCount - targets.targetSpells) + '.';
    return null;
  }

  // The spells that class features give (a warlock's mystic arcanum): the class's features with
  // `spell_pick` that `level` has reached, as [{level: the spell's circle, featureLevel, name}].
  function featureSpellPicks(classProg, level) {
    const features = classProg && Array.isArray(classProg.features) ? classProg.features : [];
    return features.filter((f) => f && f.spell_pick && Number(f.level) <= Number(level) && Number(f.spell_pick.level) > 0)
      .map((f) => ({ level: Number(f.spell_pick.level), featureLevel: Number(f.level), name: f.name_ru || f.name_en || f.id }));
  }

  // The spells of such features a character holds (`spells.arcanum`: [{level, id}]).
  function heldFeatureSpells(character) {
    const list = character && character.spells && Array.isArray(character.spells.arcanum) ? character.spells.arcanum : [];
    return list.filter((r) => r && typeof r.id === 'string' && Number(r.level) > 0);
  }

  // The picks of those features that a character at `level` still lacks: the level's own, and
  // those of earlier levels that a character stored before them never made.
  function missingFeatureSpells(character, classProg, level) {
    const held = heldFeatureSpells(character).map((r) => Number(r.level));
    return featureSpellPicks(classProg, level).filter((p) => !held.includes(p.level));
  }

  function shortDescription(spell) {
    let text = String((spell && (spell.description_ru || spell.description_en)) || '');
    const nl = text.indexOf('\n');
    if (nl >= 0) text = text.slice(0, nl);
    const dot = text.indexOf('. ');
    if (dot >= 0) text = text.slice(0, dot + 1);
    return cutAtWord(text, 140);
  }

  // At most `max` characters; a longer text ends on a whole word followed by "…".
  function cutAtWord(text, max) {
    const s = String(text || '').trim();
    if (s.length <= max) return s;
    const head = s.slice(0, max - 1);
    const space = head.search(/\s\S*$/);
    return (space > 0 ? head.slice(0, space) : head).replace(/[\s,;:.—-]+$/, '') + '…';
  }

  W.SpellsPicker = {
    CASTER_TYPE, getCasterInfo, wizardSpellbookSize, maxSpellLevelForCaster, filterClassSpells,
    spellStepTargets, isPickLocked, createSpellLevel, createCasterInfo, createNeedsSpells, levelupNeedsSpells, checkPicks, spellList,
    progressionRow, shortDescription, cutAtWord, knownOf, spellListOf, sameSpellSource, SUBCLASS_SPELL_LIST,
    featureSpellPicks, heldFeatureSpells, missingFeatureSpells,
  };
  if (typeof module !== 'undefined' && module.exports) module.exports = W.SpellsPicker;
})(typeof window !== 'undefined' ? window : globalThis);
