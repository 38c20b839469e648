// Level-up rules: spell slots at a level, hit points gained, the hit-die roll, the ability
// score increase check and the features that a level brings.
(function (root) {
  'use strict';
  const W = (root.NymraWizard = root.NymraWizard || {});
  const R = W.Rules;

  function padTo9(slots) {
    const out = [];
    const src = Array.isArray(slots) ? slots.slice(0, 9) : [];
    for (let i = 0; i < 9; i++) {
      const n = Math.floor(Number(src[i]));
      out.push(i < src.length && Number.isFinite(n) ? n : 0);
    }
    return out;
  }

  function pactToSparse(row) {
    const out = [0, 0, 0, 0, 0, 0, 0, 0, 0];
    if (row && typeof row.slot_level === 'number' && typeof row.slot_count === 'number'
      && row.slot_level >= 1 && row.slot_level <= 9) {
      out[Math.floor(row.slot_level) - 1] = row.slot_count;
    }
    return out;
  }

  function sparseToSlots(row9) {
    const list = [];
    (row9 || []).forEach((count, i) => { if (count > 0) list.push({ level: i + 1, max: count, current: count }); });
    return list;
  }

  function rowAt(table, level) {
    return Array.isArray(table) ? table.find((r) => r && Number(r.level) === Number(level)) || null : null;
  }

  function computeSlotsAtLevel(clsData, classProg, subclassId, level) {
    const sub = subclassId && classProg && classProg.subclasses && classProg.subclasses[subclassId];
    if (sub && Array.isArray(sub.spell_slots)) {
      const row = rowAt(sub.spell_slots, level);
      if (!row || !Array.isArray(row.slots)) return null;
      return sparseToSlots(padTo9(row.slots));
    }
    const classId = (clsData && clsData.id) || null;
    const table = classProg && classProg.spell_slots;
    if (classId === 'warlock') {
      const row = rowAt(table, level);
      return row ? sparseToSlots(pactToSparse(row)) : null;
    }
    if (Array.isArray(table)) {
      const row = rowAt(table, level);
      if (!row || !Array.isArray(row.slots)) return null;
      return sparseToSlots(padTo9(row.slots));
    }
    return null;
  }

  function hpAtLevel({ method, die, conMod, rollResult } = {}) {
    let hit;
    if (method === 'average') {
      hit = Math.floor(Number(die) / 2) + 1;
    } else if (method === 'roll') {
      const r = Number(rollResult);
      if (rollResult === null || rollResult === undefined || !Number.isInteger(r) || r < 1 || r > Number(die)) {
        throw new Error('hpAtLevel: invalid rollResult ' + rollResult + ' for d' + die);
      }
      hit = r;
    } else {
      throw new Error('hpAtLevel: unknown method ' + method);
    }
    return Math.max(1, hit + (Math.trunc(Number(conMod)) || 0));
  }

  function rollHitDie(die, random) {
    const r = (typeof random === 'function' ? random : Math.random)();
    return 1 + Math.floor(r * Number(die));
  }

  function validateAsi(asi, scores) {
    if (!asi) return { ok: true, reason: null };
    const s = scores || {};
    const fail = (reason) => ({ ok: false, reason });
    if (asi.type === 'plus2') {
      if (!R.ABILITY_KEYS.includes(asi.ability)) return fail('invalid_ability');
      if (typeof s[asi.ability] !== 'number') return fail('missing_stat');
      if (s[asi.ability] + 2 > 20) return fail('cap_20');
      return { ok: true, reason: null };
    }
    if (asi.type === 'plus1plus1') {
      const list = asi.abilities;
      if (!Array.isArray(list) || list.length !== 2) return fail('need_two');
      if (list[0] === list[1]) return fail('must_differ');
      if (!list.every((k) => R.ABILITY_KEYS.includes(k))) return fail('invalid_ability');
      for (const k of list) {
        if (typeof s[k] !== 'number') return fail('missing_stat');
        if (s[k] + 1 > 20) return fail('cap_20');
      }
      return { ok: true, reason: null };
    }
    return fail('unknown_type');
  }

  // A feature as the character keeps it; with options.ctx {level, stats} its uses follow them.
  function featureRecord(f, options) {
    const FU = W.FeatureUses;
    if (FU && options && options.ctx) return FU.record(f, options.ctx);
    return {
      source: 'class',
      name: f.name_ru || f.name_en || f.id || '?',
      description: f.description_ru || f.description_en || '',
      uses: f.uses && typeof f.uses === 'object' ? Object.assign({}, f.uses) : null,
      active: true,
    };
  }

  function featuresAt(list, level, options) {
    return (Array.isArray(list) ? list : []).filter((f) => f && Number(f.level) === Number(level)
      && !(options && options.skipUpgrades && f.upgrades));
  }

  // Class features of the level in data order, then the subclass's (options.skipUpgrades leaves
  // out later upgrades of earlier features, as the class preview and the assembly do).
  function newFeaturesAtLevel(classProg, subclassId, level, options) {
    if (!classProg) return [];
    const make = (f) => featureRecord(f, options);
    const out = featuresAt(classProg.features, level, options).map(make);
    const sub = subclassId && classProg.subclasses && classProg.subclasses[subclassId];
    if (sub) out.push(...featuresAt(sub.features, level, options).map(make));
    return out;
  }

  W.LevelupRules = {
    padTo9, pactToSparse, sparseToSlots, computeSlotsAtLevel, hpAtLevel, rollHitDie, validateAsi,
    newFeaturesAtLevel, featureRecord,
  };
  if (typeof module !== 'undefined' && module.exports) module.exports = W.LevelupRules;
})(typeof window !== 'undefined' ? window : globalThis);
