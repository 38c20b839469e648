// The spells a character made or raised by the wizard has prepared. A class that prepares its
// spells starts with as many prepared as the sheet's limit allows, the first learned first; the
// player prepares the others on the sheet. The limit is the sheet's own (NymraSpellsKnown).
(function (root) {
  'use strict';
  const W = (root.NymraWizard = root.NymraWizard || {});

  const Known = () => root.NymraSpellsKnown;

  const Abilities = () => root.NymraAbilityRules || require('../sheet/ability_rules.js');

  // The score the sheet counts for the spellcasting ability: the stored score with its lasting
  // bonus, read as the sheet reads it (10 when the character names no ability).
  function castingScore(doc) {
    const key = doc && doc.spells && typeof doc.spells.ability === 'string' ? doc.spells.ability.toUpperCase() : '';
    return W.Rules.ABILITY_KEYS.includes(key) ? Abilities().readStoredAbility(doc, key).value : 10;
  }

  // Whether the character's class prepares its spells (rather than knowing a fixed few).
  function prepares(doc) {
    return Known().preparedLimit(doc, 10) !== null;
  }

  // The prepared list filled up to the limit with known spells not prepared yet, in the order
  // they were learned; a list at or above its limit stays as it is (the player's own marks are
  // never taken away). `always`: the subclass's always-prepared ids, which take no room.
  // Null for a class that does not prepare.
  function filledUpToLimit(doc, always) {
    const limit = Known().preparedLimit(doc, castingScore(doc));
    if (limit === null) return null;
    const sp = (doc && doc.spells) || {};
    const prepared = Array.isArray(sp.spells_prepared) ? sp.spells_prepared.slice() : [];
    const free = Array.isArray(always) ? always : [];
    let room = limit - Known().preparedCount(doc, free);
    for (const id of Array.isArray(sp.spells_known) ? sp.spells_known : []) {
      if (room <= 0) break;
      if (prepared.includes(id) || free.includes(id)) continue;
      prepared.push(id);
      room -= 1;
    }
    return prepared;
  }

  // The document with the subclass's always-prepared spells (`NymraSpellsKnown.alwaysPrepared`
  // of the class progression area) both known and prepared: they arrive with the subclass and
  // its levels, whatever the player picked. A new document; the same one when nothing is added.
  function withAlwaysPrepared(doc, progression) {
    const ids = Known().alwaysPrepared(doc, progression);
    const sp = (doc && doc.spells) || {};
    const known = Array.isArray(sp.spells_known) ? sp.spells_known : [];
    const prepared = Array.isArray(sp.spells_prepared) ? sp.spells_prepared : [];
    if (ids.every((id) => known.includes(id) && prepared.includes(id))) return doc;
    const add = (list) => list.concat(ids.filter((id) => !list.includes(id)));
    return Object.assign({}, doc, { spells: Object.assign({}, sp, { spells_known: add(known), spells_prepared: add(prepared) }) });
  }

  W.PreparedSpells = { castingScore, prepares, filledUpToLimit, withAlwaysPrepared };
  if (typeof module !== 'undefined' && module.exports) module.exports = W.PreparedSpells;
})(typeof window !== 'undefined' ? window : globalThis);
