// The character's known spells as the sheet lists them: whether the character casts at all,
// the known spells grouped by level, and the prepared marks. Pure; inputs are never changed.
(function (root) {
  'use strict';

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
    for (const id of list(spells.cantrips_known).concat(list(spells.spells_known))) {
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

  function isPrepared(ch, spell) {
    if (!spell) return false;
    if (levelOf(spell) === 0) return true;
    return list(ch && ch.spells && ch.spells.spells_prepared).includes(spell.id);
  }

  function togglePrepared(ch, spell) {
    const base = ch || {};
    const prepared = list(base.spells && base.spells.spells_prepared).slice();
    let next = prepared;
    if (spell && levelOf(spell) > 0) {
      next = prepared.includes(spell.id) ? prepared.filter((id) => id !== spell.id) : prepared.concat([spell.id]);
    }
    return Object.assign({}, base, { spells: Object.assign({}, base.spells, { spells_prepared: next }) });
  }

  const NymraSpellsKnown = { hasSpellcasting, groupSpellsByLevel, isPrepared, togglePrepared };

  root.NymraSpellsKnown = NymraSpellsKnown;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraSpellsKnown;
})(typeof window !== 'undefined' ? window : globalThis);
