// Class features as the character keeps them: uses that follow the level or an ability score
// (`max_from` in the reference data), and upgrades that take the place of the record they
// improve, so that one tracker follows a feature through the levels.
(function (root) {
  'use strict';
  const W = (root.NymraWizard = root.NymraWizard || {});
  const R = W.Rules;

  // ctx: {level, stats}. A value the data cannot compute stays the data's own `max`.
  function usesMax(uses, ctx) {
    const level = Math.max(1, Number(ctx && ctx.level) || 1);
    const stats = (ctx && ctx.stats) || {};
    const mod = (k) => R.statMod(typeof stats[k] === 'number' ? stats[k] : 10);
    switch (uses && uses.max_from) {
      case 'int_mod': return Math.max(1, mod('INT'));
      case 'int_mod_x2': return Math.max(2, 2 * mod('INT'));
      case 'cha_mod': return Math.max(1, mod('CHA'));
      case 'cha_mod_plus_1': return Math.max(0, 1 + mod('CHA'));
      case 'proficiency_bonus': return R.profBonus(level);
      case 'paladin_level_x5': return 5 * level;
      case 'monk_level':
      case 'sorcerer_level': return level;
      default: return uses ? uses.max : 0;
    }
  }

  // A spent part of a tracker stays spent when its maximum moves.
  function movedUses(old, max) {
    const next = Object.assign({}, old, { max });
    if (typeof old.current === 'number' && typeof old.max === 'number') next.current = Math.min(max, Math.max(0, max - (old.max - old.current)));
    return next;
  }

  function usesOf(f, ctx) {
    if (!f.uses || typeof f.uses !== 'object') return null;
    const uses = Object.assign({}, f.uses);
    if (uses.max_from) uses.max = usesMax(uses, ctx);
    return uses;
  }

  function record(f, ctx, description) {
    return {
      source: 'class',
      name: f.name_ru || f.name_en || f.id || '?',
      description: description !== undefined ? description : (f.description_ru || f.description_en || ''),
      uses: usesOf(f, ctx),
      active: true,
    };
  }

  function dataFeatures(classProg, subclassId) {
    const own = classProg && Array.isArray(classProg.features) ? classProg.features : [];
    const sub = subclassId && classProg && classProg.subclasses && classProg.subclasses[subclassId];
    return own.concat(sub && Array.isArray(sub.features) ? sub.features : []).filter((f) => f && typeof f === 'object');
  }

  // The names that a feature and its upgrades go by (old records carry names only).
  function familyNames(all, rootId) {
    return all.filter((f) => f.id === rootId || f.upgrades === rootId).map((f) => f.name_ru || f.name_en || f.id);
  }

  const isTracker = (x) => !!(x && x.uses && typeof x.uses === 'object');

  // Adds the features of `level` to the character's list (a new list). An upgrade replaces the
  // latest record of its family of the same kind (a tracker replaces a tracker, a text a text);
  // its description then begins with the first feature's own, so the player still reads what
  // the feature does. An upgrade without such a record is added like any other feature.
  function addLevelFeatures(list, classProg, subclassId, level, ctx, options) {
    const out = Array.isArray(list) ? list.slice() : [];
    const all = dataFeatures(classProg, subclassId);
    const skipUpgrades = options && options.skipUpgrades;
    for (const f of all.filter((x) => Number(x.level) === Number(level))) {
      if (f.upgrades && skipUpgrades) continue;
      if (!f.upgrades) { out.push(record(f, ctx)); continue; }
      const names = familyNames(all, f.upgrades);
      const same = (r) => r && r.source === 'class' && names.includes(r.name) && isTracker(r) === isTracker(f);
      let at = -1;
      for (let i = out.length - 1; i >= 0; i--) if (same(out[i])) { at = i; break; }
      if (at < 0) { out.push(record(f, ctx)); continue; }
      // Older characters may hold several records of one family: they fold into this one.
      for (let i = at - 1; i >= 0; i--) if (same(out[i])) { out.splice(i, 1); at--; }
      const first = all.find((x) => x.id === f.upgrades);
      const base = first && isTracker(first) === isTracker(f) ? (first.description_ru || first.description_en || '') : '';
      const own = f.description_ru || f.description_en || '';
      const next = record(f, ctx, base && own ? base + '\n\n' + own : (base || own));
      const prev = isTracker(out[at]) ? out[at].uses : null;
      if (next.uses && prev && typeof prev.current === 'number' && typeof prev.max === 'number') {
        next.uses.current = Math.min(next.uses.max, Math.max(0, next.uses.max - (prev.max - prev.current)));
      }
      out[at] = next;
    }
    return out;
  }

  // Trackers whose maximum follows the level or a score get the new maximum (a new list).
  function refreshUses(list, ctx) {
    if (!Array.isArray(list)) return [];
    return list.map((r) => {
      if (!r || !isTracker(r) || !r.uses.max_from) return r;
      const max = usesMax(r.uses, ctx);
      return max === r.uses.max ? r : Object.assign({}, r, { uses: movedUses(r.uses, max) });
    });
  }

  // A capstone that lifts the limit of a feature's uses (the barbarian's rage, the druid's wild
  // shape): the feature's tracker becomes a text record under the feature's own name, its text
  // followed by the capstone's note (a new list; the list itself when there is no tracker).
  function unlimitUses(list, classProg, rootId, capstoneName) {
    if (!Array.isArray(list)) return [];
    const all = dataFeatures(classProg, null);
    const first = all.find((f) => f.id === rootId);
    const names = familyNames(all, rootId);
    const at = list.findIndex((r) => r && r.source === 'class' && isTracker(r) && names.includes(r.name));
    if (!first || at < 0) return list;
    const out = list.slice();
    const own = first.description_ru || first.description_en || '';
    const note = 'Использования не ограничены' + (capstoneName ? ' (' + capstoneName + ')' : '') + '.';
    out[at] = Object.assign({}, out[at], { name: first.name_ru || first.name_en || first.id, description: own ? own + '\n\n' + note : note, uses: null });
    return out;
  }

  W.FeatureUses = { usesMax, addLevelFeatures, refreshUses, record, unlimitUses };
  if (typeof module !== 'undefined' && module.exports) module.exports = W.FeatureUses;
})(typeof window !== 'undefined' ? window : globalThis);
