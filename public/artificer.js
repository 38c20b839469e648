// The artificer's rules: spell slots from the progression (and their repair when the sheet
// opens), infusion limits, attunement, infused items and their charges and bonuses, copies of
// magic items, and the homunculus servant. Pure: inputs are never changed; a change gives a new
// document built from shallow copies, no change gives back the very document.
(function (root) {
  'use strict';
  const M = root.NymraCharacterMath || require('./character_math.js');

  const REPLICATE_ID = 'replicate_magic_item';
  const DEFAULT_ITEM_NAME = 'Магический предмет';
  const NO_NAME = '(без названия)';

  const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
  const list = (value) => (Array.isArray(value) ? value : []);
  const isNum = (v) => typeof v === 'number' && Number.isFinite(v);
  const modOf = M.abilityModifier;
  // Rule loops walk levels; a hand-edited level stays within the game's 1 to 20.
  const clampLevel = M.clampLevel;
  const signed = M.signed;

  const firstClass = M.firstClass;

  function isArtificer(ch) {
    const cls = firstClass(ch);
    return !!cls && cls.name === 'artificer';
  }

  function artificerLevel(ch) {
    const cls = firstClass(ch);
    return cls ? M.readLevel(cls.level).value : 1;
  }

  function slotRow(prog, level) {
    const rows = prog && Array.isArray(prog.spell_slots) ? prog.spell_slots : null;
    if (!rows) return null;
    return rows.find((r) => r && r.level === level && Array.isArray(r.slots)) || null;
  }

  function slotsForLevel(prog, level) {
    const row = slotRow(prog, level);
    if (!row) return [];
    const out = [];
    row.slots.forEach((m, i) => {
      if (isNum(m) && m > 0) out.push({ level: i + 1, max: m, current: m });
    });
    return out;
  }

  function repairSpellcasting(ch, prog) {
    if (!isArtificer(ch)) return { ch, changed: false };
    const level = artificerLevel(ch);
    const doc = Object.assign({}, ch);
    const spells = Object.assign({}, isObject(ch.spells) ? ch.spells : {});
    doc.spells = spells;
    let changed = false;
    if (!spells.ability) {
      spells.ability = 'INT';
      changed = true;
    }
    // Without the table row for the level the stored slots are the best there is: keep them.
    if (slotRow(prog, level)) {
      const stored = list(spells.slots);
      const merged = slotsForLevel(prog, level).map((entry) => {
        const old = stored.find((s) => s && s.level === entry.level);
        const current = old && isNum(old.current) ? Math.min(old.current, entry.max) : entry.max;
        return { level: entry.level, max: entry.max, current };
      });
      if (JSON.stringify(merged) !== JSON.stringify(spells.slots)) {
        spells.slots = merged;
        changed = true;
      }
    }
    return changed ? { ch: doc, changed } : { ch, changed };
  }

  function levelEntry(prog, level) {
    const levels = prog && isObject(prog.levels) ? prog.levels : null;
    return levels && isObject(levels[String(level)]) ? levels[String(level)] : null;
  }

  function limitsForLevel(prog, level) {
    const top = clampLevel(level);
    for (let l = top; l >= 1; l--) {
      const entry = levelEntry(prog, l);
      if (entry && isNum(entry.infusions_known)) {
        return { known: entry.infusions_known, items: isNum(entry.infused_items) ? entry.infused_items : 0 };
      }
    }
    return top >= 2 ? { known: 4, items: 2 } : { known: 0, items: 0 };
  }

  function attunementLimit(prog, level) {
    let limit = 3;
    const top = clampLevel(level);
    for (let l = 1; l <= top; l++) {
      const entry = levelEntry(prog, l);
      for (const feature of list(entry && entry.features)) {
        if (feature && isNum(feature.attunement_limit) && feature.attunement_limit > limit) limit = feature.attunement_limit;
      }
    }
    return limit;
  }

  function inventoryItems(ch) {
    return list(ch && ch.inventory && ch.inventory.items);
  }

  function normalizeArtificerField(ch) {
    const field = ch && isObject(ch.artificer) ? ch.artificer : {};
    return { infusions_known: list(field.infusions_known).slice(), infused_items: list(field.infused_items).slice() };
  }

  // Keys of `artificer` that these rules do not know are kept, and so is a list that did not
  // change (as stored, or absent).
  function withArtificer(ch, known, items) {
    const old = ch && isObject(ch.artificer) ? ch.artificer : {};
    const field = normalizeArtificerField(ch);
    const same = (a, b) => a.length === b.length && a.every((x, i) => x === b[i]);
    const next = Object.assign({}, old);
    if (!same(known, field.infusions_known)) next.infusions_known = known;
    if (!same(items, field.infused_items)) next.infused_items = items;
    return Object.assign({}, ch, { artificer: next });
  }

  function attunedCount(ch) {
    const ids = new Set();
    let loose = 0;
    for (const item of inventoryItems(ch)) {
      if (!item || item.attuned !== true) continue;
      if (item.id) ids.add(item.id);
      else loose += 1;
    }
    for (const entry of normalizeArtificerField(ch).infused_items) {
      if (!entry || entry.attuned !== true) continue;
      if (entry.item_id) ids.add(entry.item_id);
      else loose += 1;
    }
    return ids.size + loose;
  }

  function eligibleInfusions(records, level) {
    return list(records).filter((r) => r && (isNum(r.min_level) ? r.min_level : 0) <= level);
  }

  function addKnown(ch, infusionId, limit) {
    const field = normalizeArtificerField(ch);
    if (!infusionId || field.infusions_known.includes(infusionId) || field.infusions_known.length >= limit) return ch;
    return withArtificer(ch, field.infusions_known.concat([infusionId]), field.infused_items);
  }

  function removeKnown(ch, infusionId) {
    const field = normalizeArtificerField(ch);
    const known = field.infusions_known.filter((id) => id !== infusionId);
    const items = field.infused_items.filter((e) => !(e && e.infusion_id === infusionId));
    if (known.length === field.infusions_known.length && items.length === field.infused_items.length) return ch;
    return withArtificer(ch, known, items);
  }

  function addInfusedItem(ch, entry, limit) {
    const field = normalizeArtificerField(ch);
    if (!entry || field.infused_items.length >= limit) return ch;
    return withArtificer(ch, field.infusions_known, field.infused_items.concat([entry]));
  }

  function removeInfusedItem(ch, position) {
    const field = normalizeArtificerField(ch);
    if (!Number.isInteger(position) || position < 0 || position >= field.infused_items.length) return ch;
    return withArtificer(ch, field.infusions_known, field.infused_items.filter((_, i) => i !== position));
  }

  function randomItemId() {
    let s = '';
    while (s.length < 7) s += Math.floor(Math.random() * 36).toString(36);
    return 'it_' + s;
  }

  function newItemId(taken) {
    let id = randomItemId();
    while (taken.has(id)) id = randomItemId();
    return id;
  }

  function ensureItemIds(ch) {
    const items = inventoryItems(ch);
    const seen = new Set();
    let changed = false;
    const next = items.map((item) => {
      if (!isObject(item)) return item;
      if (item.id && !seen.has(item.id)) {
        seen.add(item.id);
        return item;
      }
      changed = true;
      const id = newItemId(new Set([...seen, ...items.map((i) => i && i.id).filter(Boolean)]));
      seen.add(id);
      return Object.assign({}, item, { id });
    });
    if (!changed) return { ch, changed: false };
    return { ch: Object.assign({}, ch, { inventory: Object.assign({}, ch.inventory, { items: next }) }), changed: true };
  }

  function infusionTargetSlots(infusion) {
    const text = String((infusion && infusion.item_target) || '').toLowerCase();
    const slots = [];
    if (text.includes('оруж')) slots.push('weapon');
    if (text.includes('щит')) slots.push('shield');
    if (text.includes('доспех')) slots.push('armor');
    return slots;
  }

  function matchingInventoryItems(ch, infusion) {
    const targets = infusionTargetSlots(infusion);
    const items = inventoryItems(ch).filter(isObject);
    return targets.length ? items.filter((item) => targets.includes(item.slot)) : items;
  }

  function infusionMaxCharges(infusion, ch) {
    const charges = infusion && infusion.charges;
    if (!isObject(charges)) return 0;
    if (isNum(charges.max)) return charges.max;
    if (charges.max_from === 'int_mod') return Math.max(1, modOf(ch && ch.stats && ch.stats.INT));
    return 0;
  }

  function linkEntry(ch, infusion, itemId, attuned) {
    const entry = { infusion_id: infusion.id, item_id: itemId, attuned: !!attuned, notes: '' };
    if (infusion.charges) entry.charges_current = infusionMaxCharges(infusion, ch);
    return entry;
  }

  function addInfusedItemLinked(ch, opts, limit) {
    const infusion = opts && opts.infusion;
    if (!infusion || !opts.item_id) return ch;
    return addInfusedItem(ch, linkEntry(ch, infusion, opts.item_id, infusion.requires_attunement === true), limit);
  }

  function newItem(ch, fields) {
    const taken = new Set(inventoryItems(ch).map((i) => i && i.id).filter(Boolean));
    return Object.assign({
      id: newItemId(taken), name: DEFAULT_ITEM_NAME, qty: 1, weight_lb: 0, worn: false, magic: true,
      attuned: false, notes: '', slot: '', armor: null, shield: null, weapon: null,
    }, fields);
  }

  function withNewItem(ch, item) {
    const inventory = isObject(ch.inventory) ? ch.inventory : {};
    return Object.assign({}, ch, { inventory: Object.assign({}, inventory, { items: inventoryItems(ch).concat([item]) }) });
  }

  const SLOT_RECORDS = {
    armor: () => ({ armor: { ac_base: 11, type: 'light', dex_max: null, stealth_disadvantage: false } }),
    shield: () => ({ shield: { ac_bonus: 2 } }),
    weapon: () => ({
      weapon: {
        ability: 'STR', proficient: true, damage_dice: '1d6', damage_type: '', range: '5 фт',
        damage_uses_ability: true, attack_bonus_misc: 0, damage_bonus_misc: 0, properties: [],
      },
    }),
  };

  function createAndLinkItem(ch, opts, limit) {
    const infusion = opts && opts.infusion;
    if (!infusion || normalizeArtificerField(ch).infused_items.length >= limit) return ch;
    const targets = infusionTargetSlots(infusion);
    const slot = targets.length === 1 ? targets[0] : '';
    const name = typeof opts.name === 'string' && opts.name.trim() ? opts.name.trim() : DEFAULT_ITEM_NAME;
    const item = newItem(ch, Object.assign({ name, attuned: infusion.requires_attunement === true, slot },
      slot ? SLOT_RECORDS[slot]() : {}));
    const withItem = withNewItem(ch, item);
    return addInfusedItem(withItem, linkEntry(withItem, infusion, item.id, item.attuned), limit);
  }

  function replicateMagicItem(ch, opts, limit) {
    const replicable = opts && opts.replicable;
    if (!replicable || normalizeArtificerField(ch).infused_items.length >= limit) return ch;
    const attuned = replicable.requires_attunement === true;
    const item = newItem(ch, {
      name: replicable.name_ru || replicable.name_en || DEFAULT_ITEM_NAME,
      attuned,
      notes: replicable.description_ru || '',
    });
    const entry = {
      infusion_id: (opts.infusion && opts.infusion.id) || REPLICATE_ID,
      item_id: item.id, replicable_id: replicable.id, attuned, notes: '',
    };
    return addInfusedItem(withNewItem(ch, item), entry, limit);
  }

  function findInfusion(records, id) {
    return list(records).find((r) => r && r.id === id) || null;
  }

  function withEntries(ch, items) {
    const field = normalizeArtificerField(ch);
    return withArtificer(ch, field.infusions_known, items);
  }

  function adjustInfusedCharge(ch, position, delta, records) {
    const items = normalizeArtificerField(ch).infused_items;
    const entry = items[position];
    if (!isObject(entry)) return ch;
    const max = infusionMaxCharges(findInfusion(records, entry.infusion_id), ch);
    if (!(max > 0)) return ch;
    const current = isNum(entry.charges_current) ? entry.charges_current : max;
    const next = Math.min(max, Math.max(0, current + (Number(delta) || 0)));
    if (next === current) return ch;
    const copy = items.slice();
    copy[position] = Object.assign({}, entry, { charges_current: next });
    return withEntries(ch, copy);
  }

  function recoverInfusionCharges(ch, records) {
    const items = normalizeArtificerField(ch).infused_items;
    let changed = false;
    const next = items.map((entry) => {
      if (!isObject(entry)) return entry;
      const max = infusionMaxCharges(findInfusion(records, entry.infusion_id), ch);
      if (!(max > 0) || entry.charges_current === max) return entry;
      changed = true;
      return Object.assign({}, entry, { charges_current: max });
    });
    return changed ? withEntries(ch, next) : ch;
  }

  function infusionScaledBonus(infusion, level) {
    if (!infusion || !isObject(infusion.bonus)) return null;
    const factor = infusion.scales && isNum(level) && level >= 10 ? 2 : 1;
    const out = {};
    for (const key of ['ac', 'attack', 'damage', 'spell_attack']) {
      if (isNum(infusion.bonus[key])) out[key] = infusion.bonus[key] * factor;
    }
    return out;
  }

  function itemInfusionBonus(ch, itemId, level, records) {
    const sum = { ac: 0, attack: 0, damage: 0 };
    if (!itemId) return sum;
    for (const entry of normalizeArtificerField(ch).infused_items) {
      if (!entry || entry.item_id !== itemId) continue;
      const bonus = infusionScaledBonus(findInfusion(records, entry.infusion_id), level) || {};
      for (const key of Object.keys(sum)) if (isNum(bonus[key])) sum[key] += bonus[key];
    }
    return sum;
  }

  function spellAttackInfusionBonus(ch, level, records) {
    let sum = 0;
    for (const entry of normalizeArtificerField(ch).infused_items) {
      const bonus = entry && infusionScaledBonus(findInfusion(records, entry.infusion_id), level);
      if (bonus && isNum(bonus.spell_attack)) sum += bonus.spell_attack;
    }
    return sum;
  }

  function homunculusStatblock(ch) {
    const L = artificerLevel(ch);
    const m = modOf(ch && ch.stats && ch.stats.INT);
    const pb = M.proficiencyBonus(L);
    return {
      name: 'Слуга-гомункул',
      size: 'Крошечный конструкт',
      ac: 13,
      hp: Math.max(1, 1 + m + L),
      hp_formula: '1 + мод INT (' + signed(m) + ') + уровень (' + L + ')',
      speed: { walk: 20, fly: 30 },
      abilities: { STR: 4, DEX: 15, CON: 12, INT: 10, WIS: 10, CHA: 7 },
      attack: { name: 'Силовой разряд', to_hit: pb + m, range: '30 фт', damage: '1d4+' + pb, damage_type: 'силовое поле' },
      traits: [
        'Эволюционное сопротивление: ловкость даёт уклонение (Evasion).',
        'Действует в твой ход; командуешь им бонусным действием.',
      ],
      pb,
      int_mod: m,
    };
  }

  function resolveInfusedItemLabel(ch, entry) {
    if (!entry) return NO_NAME;
    if (entry.item_id) {
      const item = inventoryItems(ch).find((i) => i && i.id === entry.item_id);
      if (!item) return '(предмет удалён)';
      return item.name ? String(item.name) : NO_NAME;
    }
    if (entry.item) return String(entry.item);
    return NO_NAME;
  }

  const NymraArtificer = {
    isArtificer,
    artificerLevel,
    slotsForLevel,
    repairSpellcasting,
    limitsForLevel,
    attunementLimit,
    attunedCount,
    eligibleInfusions,
    normalizeArtificerField,
    addKnown,
    removeKnown,
    addInfusedItem,
    removeInfusedItem,
    ensureItemIds,
    infusionTargetSlots,
    matchingInventoryItems,
    addInfusedItemLinked,
    createAndLinkItem,
    replicateMagicItem,
    infusionMaxCharges,
    adjustInfusedCharge,
    recoverInfusionCharges,
    infusionScaledBonus,
    itemInfusionBonus,
    spellAttackInfusionBonus,
    homunculusStatblock,
    resolveInfusedItemLabel,
  };

  root.NymraArtificer = NymraArtificer;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraArtificer;
})(typeof window !== 'undefined' ? window : globalThis);
