// The character's known spells as the sheet lists them: whether the character casts at all,
// the known spells grouped by level, and the prepared marks. Pure; inputs are never changed.
(function (root) {
  'use strict';
  const M = root.NymraCharacterMath || require('./character_math.js');
  // The uses of a feature as the sheet counts them (the sheet loads the feature rules).
  const Features = () => root.NymraFeatureRules || require('./sheet/feature_rules.js');

  const collator = new Intl.Collator('ru');

  const list = (value) => (Array.isArray(value) ? value : []);
  const nameOf = (spell) => String(spell.name_ru || spell.name_en || '');
  const levelOf = (spell) => (typeof spell.level === 'number' && Number.isFinite(spell.level) ? spell.level : 0);

  function hasSpellcasting(ch) {
    const spells = ch && ch.spells;
    if (!spells || typeof spells !== 'object') return false;
    return list(spells.slots).length > 0 || !!spells.ability
      || list(spells.cantrips_known).length > 0 || list(spells.spells_known).length > 0;
  }

  function groupSpellsByLevel(ch, allSpells) {
    const spells = ch && ch.spells;
    if (!spells || typeof spells !== 'object') return [];
    const index = new Map();
    for (const spell of list(allSpells)) if (spell && spell.id != null) index.set(spell.id, spell);
    const groups = new Map();
    const known = list(spells.cantrips_known).concat(list(spells.spells_known));
    // The spells of class features (the mystic arcanum) are listed too, once.
    const granted = list(spells.arcanum).map((r) => r && r.id).filter((id, i, all) => !known.includes(id) && all.indexOf(id) === i);
    for (const id of known.concat(granted)) {
      const spell = index.get(id);
      if (!spell) continue;
      const level = levelOf(spell);
      if (!groups.has(level)) groups.set(level, []);
      groups.get(level).push(spell);
    }
    return Array.from(groups.keys()).sort((a, b) => a - b).map((level) => ({
      level,
      spells: groups.get(level).slice().sort((a, b) => collator.compare(nameOf(a), nameOf(b))),
    }));
  }

  // The spells the character's subclass keeps prepared at its class level (a cleric's domain
  // spells, a paladin's oath spells, an artificer's speciality spells), from the subclass's
  // `always_prepared` rows of the class progression area (an object keyed by class id). They
  // are read from the reference data, never from a mark in the document, so a character stored
  // before the mark existed is read the same way. A row of a land (the Circle of the Land's
  // circle spells) counts when the class entry keeps that `land`. [] without such a subclass or
  // without data.
  function alwaysPrepared(ch, progression) {
    const cls = M.firstClass(ch);
    const entry = cls && progression && typeof progression === 'object' ? progression[cls.name] : null;
    const sub = entry && entry.subclasses && cls.subclass ? entry.subclasses[cls.subclass] : null;
    const level = cls && typeof cls.level === 'number' ? cls.level : 1;
    const out = [];
    for (const row of list(sub && sub.always_prepared)) {
      if (!row || !(Number(row.level) <= level)) continue;
      if (row.land !== undefined && row.land !== cls.land) continue;
      for (const id of list(row.spells)) if (!out.includes(id)) out.push(id);
    }
    return out;
  }

  // The spells that class features give (a warlock's mystic arcanum, kept as `spells.arcanum`:
  // [{level, id}]), each cast with the uses of its feature instead of a slot: the class
  // progression's feature whose `spell_pick` names that circle, found in the character's
  // features by its name. [{id, level, feature: index in `features` or -1, uses: {current, max}
  // or null, recovery}]; without the progression no feature is found.
  function featureSpells(ch, progression) {
    const cls = M.firstClass(ch);
    const entry = cls && progression && typeof progression === 'object' ? progression[cls.name] : null;
    const features = list(ch && ch.features);
    return list(ch && ch.spells && ch.spells.arcanum).filter((r) => r && typeof r.id === 'string').map((r) => {
      const data = list(entry && entry.features).find((f) => f && f.spell_pick && Number(f.spell_pick.level) === Number(r.level));
      const names = data ? [data.name_ru, data.name_en].filter(Boolean) : [];
      const index = names.length ? features.findIndex((f) => f && names.includes(f.name) && Features().usesOf(f)) : -1;
      const uses = index >= 0 ? features[index].uses : null;
      const read = index >= 0 ? Features().usesOf(features[index]) : null;
      return {
        id: r.id, level: Number(r.level), feature: index,
        uses: read ? { current: read.current, max: read.max } : null,
        recovery: uses ? uses.recovery || uses.refresh || null : null,
      };
    });
  }

  // `always`: the ids of `alwaysPrepared` (prepared whatever the list says).
  function isPrepared(ch, spell, always) {
    if (!spell) return false;
    if (levelOf(spell) === 0 || list(always).includes(spell.id)) return true;
    return list(ch && ch.spells && ch.spells.spells_prepared).includes(spell.id);
  }

  function togglePrepared(ch, spell) {
    const base = ch || {};
    const prepared = list(base.spells && base.spells.spells_prepared).slice();
    let next = prepared;
    if (spell && levelOf(spell) > 0) {
      next = prepared.includes(spell.id) ? prepared.filter((id) => id !== spell.id) : prepared.concat([spell.id]);
    }
    const spells = base.spells && typeof base.spells === 'object' && !Array.isArray(base.spells) ? base.spells : {};
    return Object.assign({}, base, { spells: Object.assign({}, spells, { spells_prepared: next }) });
  }

  // Classes that prepare their spells each day: the class level counted whole or halved.
  const PREPARING = { cleric: 1, druid: 1, wizard: 1, paladin: 0.5, artificer: 0.5 };

  // How many levelled spells the character may have prepared: the spellcasting modifier plus the
  // class level (halved and rounded down for paladins and artificers), at least 1; null for a
  // class that knows its spells instead of preparing them.
  function preparedLimit(ch, abilityScore) {
    const cls = M.firstClass(ch);
    if (!cls || !Object.prototype.hasOwnProperty.call(PREPARING, cls.name)) return null;
    const level = typeof cls.level === 'number' && cls.level > 0 ? Math.floor(cls.level) : 1;
    const score = typeof abilityScore === 'number' && Number.isFinite(abilityScore) ? abilityScore : 10;
    return Math.max(1, M.abilityModifier(score) + Math.floor(level * PREPARING[cls.name]));
  }

  // The known levelled spells that are prepared, each counted once; those of `always` (the
  // subclass's, see `alwaysPrepared`) do not count against the limit.
  function preparedCount(ch, always) {
    const spells = ch && ch.spells;
    if (!spells) return 0;
    const known = new Set(list(spells.spells_known));
    const free = new Set(list(always));
    return new Set(list(spells.spells_prepared).filter((id) => known.has(id) && !free.has(id))).size;
  }

  const NymraSpellsKnown = { hasSpellcasting, groupSpellsByLevel, alwaysPrepared, featureSpells, isPrepared, togglePrepared, preparedLimit, preparedCount };

  root.NymraSpellsKnown = NymraSpellsKnown;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraSpellsKnown;
})(typeof window !== 'undefined' ? window : globalThis);
