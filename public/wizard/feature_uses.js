// Class features as the character keeps them: uses that follow the level or an ability score
// (`max_from` in the reference data), texts whose number follows the level (`text_by_level`:
// the rage's damage bonus), and upgrades that take the place of the record they improve, so
// that one tracker follows a feature through the levels.
(function (root) {
  'use strict';
  const W = (root.NymraWizard = root.NymraWizard || {});
  const R = W.Rules;
  const M = root.NymraCharacterMath || require('../character_math.js');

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

  // The variants of a text that follows the level, the one written first and each step's.
  function textVariants(f) {
    const t = f && f.text_by_level;
    return t && typeof t.from === 'string' && Array.isArray(t.steps) ? [t.from].concat(t.steps.map((s) => s && s.text).filter((x) => typeof x === 'string')) : [];
  }

  // The variant of the last step that `level` has reached, else the one written first.
  function variantAt(f, level) {
    const t = f.text_by_level;
    let now = t.from;
    for (const step of t.steps) if (step && Number(level) >= Number(step.level) && typeof step.text === 'string') now = step.text;
    return now;
  }

  // The feature's text at `level`: the data's own, with the growing number of the level.
  function textAt(f, level) {
    const own = (f && (f.description_ru || f.description_en)) || '';
    return textVariants(f).length ? own.replace(f.text_by_level.from, variantAt(f, level)) : own;
  }

  // A record's text with the growing number of `f` set to the level's; longer variants are
  // looked for first ("не выше 1/4" before "не выше 1"), and a text the player rewrote stays.
  function followLevel(description, f, level) {
    if (typeof description !== 'string') return description;
    const now = variantAt(f, level);
    const found = textVariants(f).sort((a, b) => b.length - a.length).find((v) => description.includes(v));
    return found === undefined || found === now ? description : description.replace(found, now);
  }

  function record(f, ctx, description) {
    return {
      source: 'class',
      name: f.name_ru || f.name_en || f.id || '?',
      description: description !== undefined ? description : textAt(f, ctx && ctx.level),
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

  // The records of the features whose text follows the level, their number set to the level's
  // (a new list; the list itself when nothing changes).
  function followLevelTexts(list, all, level) {
    let out = list;
    for (const f of all.filter((x) => textVariants(x).length)) {
      const names = familyNames(all, f.id);
      out.forEach((r, i) => {
        if (!r || r.source !== 'class' || !names.includes(r.name)) return;
        const description = followLevel(r.description, f, level);
        if (description === r.description) return;
        if (out === list) out = list.slice();
        out[i] = Object.assign({}, r, { description });
      });
    }
    return out;
  }

  // Adds the features of `level` to the character's list (a new list). An upgrade replaces the
  // latest record of its family of the same kind (a tracker replaces a tracker, a text a text);
  // its description then begins with the first feature's own, so the player still reads what
  // the feature does. An upgrade without such a record is added like any other feature. Texts
  // that follow the level take the level's number, the records kept from earlier levels too.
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
      const base = first && isTracker(first) === isTracker(f) ? textAt(first, level) : '';
      const own = f.description_ru || f.description_en || '';
      const next = record(f, ctx, base && own ? base + '\n\n' + own : (base || own));
      const prev = isTracker(out[at]) ? out[at].uses : null;
      if (next.uses && prev && typeof prev.current === 'number' && typeof prev.max === 'number') {
        next.uses.current = Math.min(next.uses.max, Math.max(0, next.uses.max - (prev.max - prev.current)));
      }
      out[at] = next;
    }
    return followLevelTexts(out, all, level);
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
  // (at `level`, by default the last level, where capstones come) followed by the capstone's
  // note (a new list; the list itself when there is no tracker).
  function unlimitUses(list, classProg, rootId, capstoneName, level) {
    if (!Array.isArray(list)) return [];
    const all = dataFeatures(classProg, null);
    const first = all.find((f) => f.id === rootId);
    const names = familyNames(all, rootId);
    const at = list.findIndex((r) => r && r.source === 'class' && isTracker(r) && names.includes(r.name));
    if (!first || at < 0) return list;
    const out = list.slice();
    const own = textAt(first, level === undefined ? M.MAX_LEVEL : level);
    const note = 'Использования не ограничены' + (capstoneName ? ' (' + capstoneName + ')' : '') + '.';
    out[at] = Object.assign({}, out[at], { name: first.name_ru || first.name_en || first.id, description: own ? own + '\n\n' + note : note, uses: null });
    return out;
  }

  W.FeatureUses = { usesMax, textAt, addLevelFeatures, refreshUses, record, unlimitUses };
  if (typeof module !== 'undefined' && module.exports) module.exports = W.FeatureUses;
})(typeof window !== 'undefined' ? window : globalThis);
