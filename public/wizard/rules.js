// Wizard rules: ability arithmetic, racial bonuses, the equipment id table and the shared
// look-ups that every step, the assembly and the level-up apply must compute alike.
(function (root) {
  'use strict';
  const M = root.NymraCharacterMath || require('../character_math.js');
  const W = (root.NymraWizard = root.NymraWizard || {});

  const ABILITY_KEYS = ['STR', 'DEX', 'CON', 'INT', 'WIS', 'CHA'];
  const ABILITY_NAME_TO_KEY = {
    strength: 'STR', str: 'STR', dexterity: 'DEX', dex: 'DEX', constitution: 'CON', con: 'CON',
    intelligence: 'INT', int: 'INT', wisdom: 'WIS', wis: 'WIS', charisma: 'CHA', cha: 'CHA',
  };
  // The ability names the wizard shows, the sheet's own (Constitution is "Телосложение").
  const ABILITY_LABELS = (root.NymraI18nDnd || require('../i18n_dnd.js')).ABILITY_NAMES;
  const POINT_BUY_COSTS = { 8: 0, 9: 1, 10: 2, 11: 3, 12: 4, 13: 5, 14: 7, 15: 9 };
  const SPELLCASTING_ABILITY = {
    artificer: 'INT', wizard: 'INT', cleric: 'WIS', druid: 'WIS', ranger: 'WIS',
    bard: 'CHA', sorcerer: 'CHA', warlock: 'CHA', paladin: 'CHA',
  };
  const SUBCLASS_UNLOCK_FALLBACK = {
    cleric: 1, sorcerer: 1, warlock: 1, druid: 2, wizard: 2, fighter: 3, rogue: 3,
    ranger: 3, paladin: 3, bard: 3, monk: 3, barbarian: 3,
  };
  // The die used whenever a class entry names no usable hit die (the hit-point step, the
  // assembly and the level-up all use this one value).
  const DEFAULT_HIT_DIE = 8;

  const escapeHtml = (root.NymraText || require('../sheet_text.js')).escapeHtml;

  // Russian plural of a counted word: plural(2, 'навык', 'навыка', 'навыков') → "навыка";
  // count(…) puts the number before it ("5 навыков").
  const PLURAL = typeof Intl !== 'undefined' && Intl.PluralRules ? new Intl.PluralRules('ru') : null;
  function plural(n, one, few, many) {
    const cat = PLURAL ? PLURAL.select(Number(n)) : 'many';
    return cat === 'one' ? one : (cat === 'few' ? few : many);
  }
  function count(n, one, few, many) { return n + ' ' + plural(n, one, few, many); }

  const statMod = M.abilityModifier;
  const signed = M.signed;
  const profBonus = M.proficiencyBonus;

  function pointBuyCost(score) {
    if (!Object.prototype.hasOwnProperty.call(POINT_BUY_COSTS, score) || !Number.isInteger(score)) {
      throw new Error('pointBuyCost: value ' + score + ' out of range 8..15');
    }
    return POINT_BUY_COSTS[score];
  }

  // Full name, short name or key of any case → STR..CHA, or null.
  function abilityKey(name) {
    if (typeof name !== 'string' || !name) return null;
    const lower = name.toLowerCase();
    if (ABILITY_NAME_TO_KEY[lower]) return ABILITY_NAME_TO_KEY[lower];
    const upper = name.toUpperCase();
    return ABILITY_KEYS.includes(upper) ? upper : null;
  }
  // As abilityKey, but falls back to the first three letters (saving throws, skills).
  function abilityKeyLoose(name) {
    if (typeof name !== 'string' || !name) return null;
    const full = ABILITY_NAME_TO_KEY[name.toLowerCase()];
    if (full) return full;
    const three = name.slice(0, 3).toUpperCase();
    return ABILITY_KEYS.includes(three) ? three : null;
  }

  // The Russian name of an ability given as a key or a full or short English name, else the text.
  function abilityLabel(name) {
    const key = abilityKey(name);
    return key ? ABILITY_LABELS[key] : String(name);
  }

  function addBonusMap(scores, bonus) {
    if (!bonus || typeof bonus !== 'object') return;
    for (const [k, v] of Object.entries(bonus)) {
      const key = ABILITY_NAME_TO_KEY[String(k).toLowerCase()] || String(k).toUpperCase();
      if (!ABILITY_KEYS.includes(key)) continue;
      if (scores[key] === null || scores[key] === undefined) continue;
      const n = Number(v);
      if (Number.isFinite(n)) scores[key] += n;
    }
  }

  function applyRacialBonus(base, race, subrace, options) {
    const scores = Object.assign({}, base || {});
    if (race && race.ability_bonus_rule === 'mpmm_flex') {
      const pick = options && options.ability_bonus_pick;
      if (pick && typeof pick === 'object') {
        for (const key of ABILITY_KEYS) {
          const v = Number(pick[key]) || 0;
          if (v && scores[key] !== null && scores[key] !== undefined) scores[key] += v;
        }
      }
      return scores;
    }
    if (race) addBonusMap(scores, race.ability_bonus);
    if (subrace) addBonusMap(scores, subrace.ability_bonus);
    for (const key of choiceKeys(race, options && options.ability_bonus_pick)) {
      if (scores[key] !== null && scores[key] !== undefined) scores[key] += race.ability_bonus_choice.amount;
    }
    return scores;
  }

  // A race whose `ability_bonus_choice` {count, amount, exclude} lets the player raise other
  // abilities (the half-elf: +1 to two besides Charisma): the picked keys that count, in order.
  function choiceKeys(race, pick) {
    const choice = race && race.ability_bonus_choice;
    if (!choice || !pick || typeof pick !== 'object') return [];
    const exclude = Array.isArray(choice.exclude) ? choice.exclude : [];
    return ABILITY_KEYS.filter((k) => Number(pick[k]) === choice.amount && !exclude.includes(k)).slice(0, choice.count);
  }

  function maxHpAtLevel1(hitDie, conMod) { return Number(hitDie) + Number(conMod); }

  function hitDieOf(cls) {
    const n = Number(cls && cls.hit_die);
    return Number.isInteger(n) && n > 0 ? n : DEFAULT_HIT_DIE;
  }

  // The experience a level needs, by the reference table `xp_to_level`.
  function xpForLevel(level, table) {
    const xp = M.xpForLevel(table, level);
    if (xp === null) throw new Error('Таблица опыта не загружена.');
    return xp;
  }

  function spellcastingAbility(classId) { return SPELLCASTING_ABILITY[classId] || null; }

  // Levels at which a class takes its subclass: the progression's own unlock levels, else the table.
  // The lands a subclass asks for when it is taken (the Circle of the Land's), from the classes
  // area's subclass entry: [{id, name_ru, …}], [] for any other subclass.
  function subclassLands(classes, classId, subclassId) {
    const cls = asList(classes).find((c) => c && c.id === classId);
    const sub = cls && Array.isArray(cls.subclasses) ? cls.subclasses.find((s) => s && s.id === subclassId) : null;
    return sub && Array.isArray(sub.lands) ? sub.lands.filter((l) => l && typeof l.id === 'string') : [];
  }

  function subclassUnlockLevels(classId, classProg) {
    const subs = classProg && classProg.subclasses;
    const levels = [];
    if (subs && typeof subs === 'object') {
      for (const sc of Object.values(subs)) {
        if (!sc || typeof sc !== 'object') continue;
        const v = sc.subclass_unlock_level !== undefined && sc.subclass_unlock_level !== null && sc.subclass_unlock_level !== ''
          ? sc.subclass_unlock_level : sc.unlock_level;
        if (v === undefined || v === null || v === '') continue;
        const n = Number(v);
        if (Number.isFinite(n) && !levels.includes(n)) levels.push(n);
      }
    }
    if (levels.length) return levels;
    return SUBCLASS_UNLOCK_FALLBACK[classId] ? [SUBCLASS_UNLOCK_FALLBACK[classId]] : [];
  }

  // Russian names of a class and of its subclass from the loaded areas, else their ids.
  function classNames(classes, progression, classId, subclassId) {
    const cls = asList(classes).find((c) => c && c.id === classId);
    const prog = progression && typeof progression === 'object' ? progression[classId] : null;
    const sub = subclassId && prog && prog.subclasses ? prog.subclasses[subclassId] : null;
    const subEntry = subclassId && cls && Array.isArray(cls.subclasses) ? cls.subclasses.find((s) => s && s.id === subclassId) : null;
    return {
      cls: (cls && (cls.name_ru || cls.name_en)) || classId || '',
      sub: subclassId ? ((sub && (sub.name_ru || sub.name_en)) || (subEntry && (subEntry.name_ru || subEntry.name_en)) || subclassId) : '',
    };
  }

  // Quantity of a reference item: `quantity`, else `qty`, else 1; 0 counts as 1.
  function itemQty(item) {
    if (!item) return 1;
    let q = typeof item.quantity === 'number' ? item.quantity : (item.qty !== undefined ? Number(item.qty) : 1);
    if (!Number.isFinite(q) || q === 0) q = 1;
    return q;
  }

  // Coins among a background's items, by item id → the purse's coin.
  const COIN_IDS = { gold: 'gp', gp: 'gp', sp: 'sp', cp: 'cp', pp: 'pp', ep: 'ep' };
  function coinOf(id) { return typeof id === 'string' && Object.prototype.hasOwnProperty.call(COIN_IDS, id) ? COIN_IDS[id] : null; }

  // A background item as the player reads it: coins as money ("15 зм"), anything else as its
  // name (`nameOf(id)`) with " ×" and the count when there is more than one.
  function kitItemText(item, nameOf) {
    const q = itemQty(item);
    const coin = coinOf(item && item.id);
    if (coin) return q + ' ' + dict('COST_UNIT_RU', coin);
    return nameOf(item && item.id) + (q > 1 ? ' ×' + q : '');
  }

  // Equipment id table: reference item ids → srd_equipment entries or category filters.
  const EQUIP_MAP = {};
  ['chain_mail', 'scale_mail', 'leather_armor', 'studded_leather_armor', 'chain_shirt', 'breastplate',
    'ring_mail', 'shield', 'handaxe', 'longsword', 'shortsword', 'rapier', 'longbow', 'shortbow',
    'quarterstaff', 'mace', 'warhammer', 'greataxe', 'dagger', 'javelin', 'scimitar', 'light_hammer',
    'dart', 'dungeoneers_pack', 'explorers_pack', 'burglars_pack', 'priests_pack', 'scholars_pack',
    'diplomats_pack', 'entertainers_pack', 'thieves_tools', 'component_pouch', 'spellbook', 'lute',
  ].forEach((id) => { EQUIP_MAP[id] = { type: 'item', index: id.replace(/_/g, '-'), qty: 1 }; });
  Object.assign(EQUIP_MAP, {
    half_plate: { type: 'item', index: 'half-plate-armor', qty: 1 },
    splint: { type: 'item', index: 'splint-armor', qty: 1 },
    padded: { type: 'item', index: 'padded-armor', qty: 1 },
    light_crossbow: { type: 'item', index: 'crossbow-light', qty: 1 },
    arrows_20: { type: 'item', index: 'arrow', qty: 20 },
    bolts_20: { type: 'item', index: 'crossbow-bolt', qty: 20 },
    darts_5: { type: 'item', index: 'dart', qty: 5 },
    daggers_2: { type: 'item', index: 'dagger', qty: 2 },
    holy_symbol: { type: 'category', filter: { equipment_category: 'Adventuring Gear', gear_category: 'Holy Symbols' } },
    arcane_focus: { type: 'category', filter: { equipment_category: 'Adventuring Gear', gear_category: 'Arcane Foci' } },
    druidic_focus: { type: 'category', filter: { equipment_category: 'Adventuring Gear', gear_category: 'Druidic Foci' } },
    musical_instrument: { type: 'category', filter: { equipment_category: 'Tools', tool_category: 'Musical Instrument' } },
    martial_weapon: { type: 'category', filter: { equipment_category: 'Weapon', weapon_category: 'Martial' } },
    simple_weapon: { type: 'category', filter: { equipment_category: 'Weapon', weapon_category: 'Simple' } },
    simple_melee_weapon: { type: 'category', filter: { equipment_category: 'Weapon', category_range: 'Simple Melee' } },
    martial_melee_weapon: { type: 'category', filter: { equipment_category: 'Weapon', category_range: 'Martial Melee' } },
  });
  Object.values(EQUIP_MAP).forEach((row) => { if (row.filter) Object.freeze(row.filter); Object.freeze(row); });
  Object.freeze(EQUIP_MAP);

  function resolveEquipmentId(id) {
    if (typeof id === 'string' && Object.prototype.hasOwnProperty.call(EQUIP_MAP, id)) return EQUIP_MAP[id];
    throw new Error("resolveEquipmentId: unknown id '" + id + "' — add to EQUIP_MAP");
  }

  function matchesFilter(entry, filter) {
    if (!entry || !filter) return false;
    for (const [field, value] of Object.entries(filter)) {
      if (field === 'equipment_category' || field === 'gear_category') {
        const v = entry[field];
        if (!v || v.name !== value) return false;
      } else if (entry[field] !== value) {
        return false;
      }
    }
    return true;
  }
  function filterByCategory(list, filter) {
    return Array.isArray(list) ? list.filter((e) => matchesFilter(e, filter)) : [];
  }

  // Areas that come as an array or as an object of records both read as an array.
  function asList(area) {
    if (Array.isArray(area)) return area;
    if (area && typeof area === 'object') return Object.values(area).filter((v) => v && typeof v === 'object');
    return [];
  }

  // Dictionary look-up through the shared game-term dictionaries; a missing key (or a page
  // without the dictionaries) gives the fallback, else the key itself.
  function dict(name, key, fallback) {
    const I = root.NymraI18nDnd;
    const d = I && I[name];
    if (d && key !== null && key !== undefined && Object.prototype.hasOwnProperty.call(d, key)) return d[key];
    return fallback !== undefined ? fallback : key;
  }
  function hasDict(name, key) {
    const d = root.NymraI18nDnd && root.NymraI18nDnd[name];
    return !!d && Object.prototype.hasOwnProperty.call(d, key);
  }
  // Name of an item id when the equipment data has no entry: ITEMS_RU, TOOLS_RU, categories, the id.
  function fallbackItemName(id) {
    for (const name of ['ITEMS_RU', 'TOOLS_RU', 'EQUIPMENT_CATEGORIES_RU']) if (hasDict(name, id)) return dict(name, id);
    return id;
  }

  W.Rules = {
    dict, hasDict, fallbackItemName, coinOf, kitItemText,
    ABILITY_KEYS, ABILITY_LABELS, ABILITY_NAME_TO_KEY, POINT_BUY_COSTS, SPELLCASTING_ABILITY,
    SUBCLASS_UNLOCK_FALLBACK, DEFAULT_HIT_DIE, EQUIP_MAP,
    escapeHtml, plural, count, statMod, signed, profBonus, pointBuyCost, abilityKey, abilityKeyLoose, abilityLabel, applyRacialBonus,
    maxHpAtLevel1, hitDieOf, choiceKeys, xpForLevel, spellcastingAbility, subclassUnlockLevels, subclassLands, itemQty,
    resolveEquipmentId, matchesFilter, filterByCategory, asList, classNames,
  };
  if (typeof module !== 'undefined' && module.exports) module.exports = W.Rules;
})(typeof window !== 'undefined' ? window : globalThis);
