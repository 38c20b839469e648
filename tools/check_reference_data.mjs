// Checks the reference data (data/srd/<area>.json) against what the front end reads of it:
// required fields and their types, unique ids, cross-references between areas and to the
// front end's dictionaries and equipment id table, and the presence of every Russian text.
//
// Each check takes the area's parsed value and a context and returns a list of problems
// (texts naming the entry and the field). More checks for an area can be added with
// `registerAreaCheck`; `checkArea` and `checkDataDir` run all of them.
//
// Run by hand: node tools/check_reference_data.mjs [data-dir]
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { startedAsProgram } from './started_as_program.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const DATA_DIR = path.join(ROOT, 'data', 'srd');
const require = createRequire(import.meta.url);

// ---------------------------------------------------------------------------------------
// Front-end tables the data must agree with: the game-term dictionaries (public/i18n_dnd.js)
// and the wizard's equipment id table with its category filter (public/wizard/rules.js).

const DICTIONARY_NAMES = ['LANGUAGES_RU', 'TOOLS_RU', 'ARMOR_PROF_RU', 'WEAPON_PROF_RU', 'ITEMS_RU',
  'WEAPON_PROPS_RU', 'DAMAGE_TYPES_RU', 'COST_UNIT_RU', 'EQUIPMENT_CATEGORIES_RU'];

const frontEnd = (relative) => require(path.join(ROOT, 'public', relative));

// The dictionaries' keys, as sets by dictionary name.
export function loadDictionaryKeys() {
  const mod = frontEnd('i18n_dnd.js');
  const keys = {};
  for (const name of DICTIONARY_NAMES) keys[name] = new Set(Object.keys(mod[name] ?? {}));
  return keys;
}

export function loadEquipMap() {
  return frontEnd('wizard/rules.js').EQUIP_MAP;
}

const matchesFilter = (entry, filter) => frontEnd('wizard/rules.js').matchesFilter(entry, filter);

export const COIN_IDS = new Set(['gold', 'gp', 'sp', 'cp', 'pp', 'ep']);
export const ABILITIES = ['strength', 'dexterity', 'constitution', 'intelligence', 'wisdom', 'charisma'];
const ABILITY_KEYS = new Set([...ABILITIES, 'str', 'dex', 'con', 'int', 'wis', 'cha']);
const SIZES = new Set(['t', 's', 'm', 'l', 'h', 'g', 'tiny', 'small', 'medium', 'large', 'huge', 'gargantuan']);
const SCHOOLS = new Set(['abjuration', 'conjuration', 'divination', 'enchantment', 'evocation',
  'illusion', 'necromancy', 'transmutation']);

// ---------------------------------------------------------------------------------------
// Small helpers for writing checks.

const CYRILLIC = /[А-Яа-яЁё]/;
export const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
export const isText = (v) => typeof v === 'string' && v.trim() !== '';
export const isRussian = (v) => isText(v) && CYRILLIC.test(v);
export const isInt = (v) => Number.isInteger(v);
export const isDice = (v) => typeof v === 'string' && /^\d+d\d+([+-]\d+)?$/.test(v);

// Collects problems; `at` names the entry ("races[dwarf]") in every message.
export class Problems {
  constructor() { this.list = []; }
  add(at, text) { this.list.push(`${at}: ${text}`); }
  require(at, ok, text) { if (!ok) this.add(at, text); return ok; }
  text(at, obj, field) { return this.require(at, isText(obj?.[field]), `${field} must be a non-empty text`); }
  russian(at, obj, field) { return this.require(at, isRussian(obj?.[field]), `${field} must be a Russian text`); }
  // Records must be an array of objects with unique non-empty ids (under `key`).
  records(area, value, key = 'id') {
    if (!this.require(area, Array.isArray(value), 'must be an array')) return [];
    const seen = new Set();
    const out = [];
    value.forEach((rec, i) => {
      const at = `${area}[${i}]`;
      if (!this.require(at, isObject(rec), 'must be an object')) return;
      if (!this.require(at, isText(rec[key]), `${key} must be a non-empty text`)) return;
      this.require(at, !seen.has(rec[key]), `duplicate ${key} ${rec[key]}`);
      seen.add(rec[key]);
      out.push([`${area}[${rec[key]}]`, rec]);
    });
    return out;
  }
  // Every member of `list` (an array) must belong to `allowed`.
  members(at, list, field, allowed, what) {
    if (!this.require(at, Array.isArray(list), `${field} must be an array`)) return;
    for (const v of list) this.require(at, allowed.has(v), `${field}: ${JSON.stringify(v)} is not ${what}`);
  }
}

// Areas whose records are the array or, for these, the values of an object.
export function recordsOf(value) {
  return isObject(value) ? Object.values(value) : value;
}

// ---------------------------------------------------------------------------------------
// The checks of each area. ctx: {areas (parsed areas by name), dicts, equipMap}.

function checkSkills(value) {
  const p = new Problems();
  const recs = p.records('skills', value);
  p.require('skills', recs.length === 18, `must hold the 18 skills, holds ${recs.length}`);
  for (const [at, s] of recs) {
    p.russian(at, s, 'name_ru');
    p.text(at, s, 'name_en');
    p.require(at, ABILITY_KEYS.has(String(s.ability).toLowerCase()), 'ability must name an ability');
  }
  return p.list;
}

function checkXpToLevel(value) {
  const p = new Problems();
  if (!p.require('xp_to_level', Array.isArray(value) && value.length === 20, 'must have 20 rows')) return p.list;
  value.forEach((row, i) => {
    const at = `xp_to_level[${i}]`;
    p.require(at, row.level === i + 1, `level must be ${i + 1}`);
    p.require(at, isInt(row.xp_required) && row.xp_required >= 0, 'xp_required must be a whole number');
    if (i > 0) p.require(at, row.xp_required > value[i - 1].xp_required, 'xp_required must rise');
  });
  p.require('xp_to_level[0]', value[0].xp_required === 0, 'level 1 needs 0 experience');
  return p.list;
}

function checkBonus(p, at, bonus) {
  if (bonus === undefined) return;
  if (!p.require(at, isObject(bonus), 'ability_bonus must be an object')) return;
  for (const [k, v] of Object.entries(bonus)) {
    p.require(at, ABILITY_KEYS.has(k.toLowerCase()), `ability_bonus key ${k} names no ability`);
    p.require(at, isInt(v), `ability_bonus.${k} must be a whole number`);
  }
}

// The player's own bonus (the half-elf's +1 to two other abilities).
function checkBonusChoice(p, at, choice) {
  if (choice === undefined) return;
  if (!p.require(at, isObject(choice), 'ability_bonus_choice must be an object')) return;
  p.require(at, isInt(choice.count) && choice.count > 0, 'ability_bonus_choice.count must be a positive whole number');
  p.require(at, isInt(choice.amount) && choice.amount > 0, 'ability_bonus_choice.amount must be a positive whole number');
  p.require(at, choice.exclude === undefined || (Array.isArray(choice.exclude) && choice.exclude.every((k) => ABILITY_KEYS.has(String(k).toLowerCase()))),
    'ability_bonus_choice.exclude must list abilities');
}

function checkSpeed(p, at, speed) {
  if (speed === undefined) return;
  const ok = typeof speed === 'number' ||
    (isObject(speed) && Object.entries(speed).every(([k, v]) =>
      ['walk', 'fly', 'swim', 'climb', 'burrow'].includes(k) && typeof v === 'number'));
  p.require(at, ok, 'speed must be feet or {walk, fly, swim, climb, burrow}');
}

function checkTraits(p, at, traits) {
  if (traits === undefined) return;
  const seen = new Set();
  if (!p.require(at, Array.isArray(traits), 'traits must be an array')) return;
  traits.forEach((t, i) => {
    const tat = `${at}.traits[${t?.id ?? i}]`;
    p.text(tat, t, 'id');
    p.require(tat, !seen.has(t?.id), 'duplicate trait id');
    seen.add(t?.id);
    p.russian(tat, t, 'name_ru');
    p.russian(tat, t, 'description_ru');
  });
}

function checkRaceShape(p, at, r) {
  p.russian(at, r, 'name_ru');
  p.text(at, r, 'name_en');
  checkBonus(p, at, r.ability_bonus);
  checkBonusChoice(p, at, r.ability_bonus_choice);
  checkSpeed(p, at, r.speed);
  if (r.size !== undefined) p.require(at, SIZES.has(String(r.size).toLowerCase()), `size ${r.size} is not a size`);
  checkTraits(p, at, r.traits);
  if (r.darkvision !== undefined) p.require(at, typeof r.darkvision === 'number', 'darkvision must be feet');
  p.russian(at, r, 'description_short_ru');
}

function checkRaces(value, { dicts }) {
  const p = new Problems();
  for (const [at, r] of p.records('races', value)) {
    checkRaceShape(p, at, r);
    p.require(at, r.ability_bonus_rule === 'mpmm_flex' || isObject(r.ability_bonus),
      'needs ability_bonus unless its rule is mpmm_flex');
    p.require(at, r.speed !== undefined, 'needs a speed');
    p.require(at, r.size !== undefined, 'needs a size');
    p.members(at, r.languages, 'languages', dicts.LANGUAGES_RU, 'a language of the dictionary');
    if (r.subraces !== undefined) {
      for (const [sat, s] of p.records(`${at}.subraces`, r.subraces)) checkRaceShape(p, sat, s);
    }
  }
  return p.list;
}

// The background step names an item through the dictionaries (or it is a coin or an entry
// of the equipment id table).
function backgroundItemNamed(id, { dicts, equipMap }) {
  return COIN_IDS.has(id) || Object.hasOwn(equipMap, id) || dicts.ITEMS_RU.has(id) ||
    dicts.TOOLS_RU.has(id) || dicts.EQUIPMENT_CATEGORIES_RU.has(id);
}

// The assembly finds an equipment entry for the item, or names it by name_ru or ITEMS_RU.
function backgroundItemAssembled(item, { dicts, equipMap, areas }) {
  const row = Object.hasOwn(equipMap, item.id) ? equipMap[item.id] : null;
  if (COIN_IDS.has(item.id) || row?.type === 'item') return true;
  const indexes = new Set(recordsOf(areas.srd_equipment ?? []).map((e) => e.index));
  if (!row && indexes.has(item.id.replace(/_/g, '-'))) return true;
  return isRussian(item.name_ru) || dicts.ITEMS_RU.has(item.id);
}

function checkBackgrounds(value, ctx) {
  const p = new Problems();
  const skillIds = new Set(recordsOf(ctx.areas.skills ?? []).map((s) => s.id));
  for (const [at, b] of p.records('backgrounds', value)) {
    p.russian(at, b, 'name_ru');
    p.text(at, b, 'name_en');
    p.members(at, b.skills, 'skills', skillIds, 'a skill id');
    if (b.tools !== undefined) p.members(at, b.tools, 'tools', ctx.dicts.TOOLS_RU, 'a tool of the dictionary');
    if (b.languages !== undefined) {
      p.require(at, isInt(b.languages) || (isObject(b.languages) && isInt(b.languages.choose)),
        'languages must be a number or {choose}');
    }
    if (p.require(at, isObject(b.feature), 'needs a feature')) {
      p.russian(`${at}.feature`, b.feature, 'name_ru');
      p.russian(`${at}.feature`, b.feature, 'description_ru');
    }
    if (p.require(at, Array.isArray(b.equipment), 'equipment must be an array')) {
      for (const item of b.equipment) {
        const qty = item.quantity ?? item.qty ?? 1;
        p.require(at, isInt(qty) && qty >= 0, `equipment ${item.id}: quantity must be a whole number`);
        p.require(at, backgroundItemNamed(item.id, ctx),
          `equipment ${item.id} is no coin, no equipment id and no dictionary item`);
        p.require(at, backgroundItemAssembled(item, ctx),
          `equipment ${item.id} has no equipment entry and no Russian name`);
      }
    }
  }
  return p.list;
}

function checkEquipmentEntry(p, at, e, dicts) {
  p.text(at, e, 'name');
  p.russian(at, e, 'name_ru');
  p.require(at, /^[a-z0-9]+(-[a-z0-9]+)*$/.test(e.index), 'index must be kebab-case');
  p.require(at, !('desc' in e), 'carries no desc texts');
  if (e.weight !== undefined) p.require(at, typeof e.weight === 'number' && e.weight >= 0, 'weight must be pounds');
  if (p.require(at, isObject(e.cost), 'needs a cost')) {
    p.require(at, typeof e.cost.quantity === 'number', 'cost.quantity must be a number');
    p.require(at, dicts.COST_UNIT_RU.has(e.cost.unit), `cost.unit ${e.cost.unit} is no coin`);
  }
  if (!p.require(at, isText(e.equipment_category?.index) && isText(e.equipment_category?.name),
    'equipment_category needs index and name')) return;
  const category = e.equipment_category.index;
  if (category === 'weapon') {
    p.require(at, ['Simple', 'Martial'].includes(e.weapon_category), 'weapon_category must be Simple or Martial');
    p.require(at, /^(Simple|Martial) (Melee|Ranged)$/.test(e.category_range ?? '') &&
      e.category_range.startsWith(e.weapon_category), 'category_range must match the weapon_category');
    if (e.damage !== undefined) {
      p.require(at, isDice(e.damage.damage_dice) || /^\d+$/.test(e.damage.damage_dice), 'damage.damage_dice must be dice');
      p.require(at, dicts.DAMAGE_TYPES_RU.has(e.damage.damage_type?.index) && isText(e.damage.damage_type?.name),
        'damage.damage_type must be a known damage type with a name');
    }
    p.require(at, typeof e.range?.normal === 'number', 'range.normal must be feet');
    if (p.require(at, Array.isArray(e.properties), 'properties must be an array')) {
      for (const prop of e.properties) {
        p.require(at, dicts.WEAPON_PROPS_RU.has(prop.index) && isText(prop.name), `property ${prop.index} is unknown`);
      }
    }
  }
  if (category === 'armor') {
    p.require(at, ['Light', 'Medium', 'Heavy', 'Shield'].includes(e.armor_category), 'armor_category must be Light, Medium, Heavy or Shield');
    p.require(at, isInt(e.armor_class?.base) && typeof e.armor_class?.dex_bonus === 'boolean',
      'armor_class needs base and dex_bonus');
    if (e.armor_class?.max_bonus !== undefined) p.require(at, isInt(e.armor_class.max_bonus), 'armor_class.max_bonus must be a number');
    p.require(at, typeof e.stealth_disadvantage === 'boolean', 'stealth_disadvantage must be a boolean');
  }
}

function checkSrdEquipment(value, { dicts, equipMap }) {
  const p = new Problems();
  const recs = p.records('srd_equipment', value, 'index');
  for (const [at, e] of recs) checkEquipmentEntry(p, at, e, dicts);
  const indexes = new Set(recs.map(([, e]) => e.index));
  const entries = recs.map(([, e]) => e);
  for (const [at, e] of recs) {
    for (const c of e.contents ?? []) p.require(at, indexes.has(c.index), `contents name ${c.index}, which is missing`);
  }
  for (const [id, row] of Object.entries(equipMap)) {
    if (row.type === 'item') {
      p.require('srd_equipment', indexes.has(row.index), `EQUIP_MAP ${id} names ${row.index}, which is missing`);
    } else {
      p.require('srd_equipment', entries.some((e) => matchesFilter(e, row.filter)),
        `EQUIP_MAP category ${id} matches no entry`);
    }
  }
  return p.list;
}

function checkEquipmentRefs(p, at, items, equipMap, what) {
  for (const item of items ?? []) {
    p.require(at, Object.hasOwn(equipMap, item?.id), `${what} ${item?.id} is not in EQUIP_MAP`);
    const qty = item?.quantity ?? item?.qty ?? 1;
    p.require(at, isInt(qty) && qty >= 0, `${what} ${item?.id}: quantity must be a whole number`);
  }
}

function checkClasses(value, { areas, dicts, equipMap }) {
  const p = new Problems();
  const skillIds = new Set(recordsOf(areas.skills ?? []).map((s) => s.id));
  const progression = isObject(areas.class_progression) ? areas.class_progression : null;
  for (const [at, c] of p.records('classes', value)) {
    p.russian(at, c, 'name_ru');
    p.text(at, c, 'name_en');
    p.require(at, [6, 8, 10, 12].includes(c.hit_die), 'hit_die must be 6, 8, 10 or 12');
    p.members(at, c.primary_abilities, 'primary_abilities', new Set(ABILITIES), 'a full ability name');
    p.members(at, (c.saving_throws ?? []).map((s) => String(s).toLowerCase()), 'saving_throws', ABILITY_KEYS, 'an ability');
    p.members(at, c.armor_proficiencies ?? [], 'armor_proficiencies', dicts.ARMOR_PROF_RU, 'an armour proficiency of the dictionary');
    p.members(at, c.weapon_proficiencies ?? [], 'weapon_proficiencies', dicts.WEAPON_PROF_RU, 'a weapon proficiency of the dictionary');
    if (p.require(at, isObject(c.skills) && isInt(c.skills.choose), 'skills needs choose and from')) {
      p.members(at, c.skills.from, 'skills.from', skillIds, 'a skill id');
      p.require(at, c.skills.choose <= (c.skills.from?.length ?? 0), 'skills.choose exceeds the list');
    }
    for (const [t, group] of (c.tool_choices ?? []).entries()) {
      const tat = `${at}.tool_choices[${t}]`;
      if (!p.require(tat, isInt(group?.choose) && Array.isArray(group.from), 'needs choose and from')) continue;
      p.members(tat, group.from, 'from', dicts.TOOLS_RU, 'a tool of the dictionary');
      p.require(tat, group.choose >= 1 && group.choose <= group.from.length, 'choose must be 1 to the length of the list');
      const held = group.from.filter((id) => (c.tool_proficiencies ?? []).includes(id));
      p.require(tat, held.length === 0, `offers ${held} that the class has already`);
    }
    for (const [sat, s] of c.subclasses === undefined ? [] : p.records(`${at}.subclasses`, c.subclasses)) {
      p.russian(sat, s, 'name_ru');
      p.require(sat, isInt(s.level) && s.level >= 1 && s.level <= 20, 'level must be 1 to 20');
      for (const [lat, land] of s.lands === undefined ? [] : p.records(`${sat}.lands`, s.lands)) p.russian(lat, land, 'name_ru');
    }
    if (progression && isObject(progression[c.id])) {
      const own = Object.keys(progression[c.id].subclasses ?? {}).sort();
      const listed = (c.subclasses ?? []).map((s) => s.id).sort();
      p.require(at, JSON.stringify(own) === JSON.stringify(listed),
        `subclass ids ${listed} differ from class_progression.${c.id}.subclasses ${own}`);
    } else if (progression) {
      p.add(at, 'has no class_progression entry');
    }
    for (const [g, group] of (c.equipment_choices ?? []).entries()) {
      p.require(`${at}.equipment_choices[${g}]`, isInt(group.choose) && Array.isArray(group.options), 'needs choose and options');
      for (const option of group.options ?? []) checkEquipmentRefs(p, `${at}.equipment_choices[${g}]`, option, equipMap, 'item');
    }
    checkEquipmentRefs(p, at, c.fixed_starting_equipment, equipMap, 'fixed item');
    p.members(at, c.asi_levels ?? [], 'asi_levels', new Set(Array.from({ length: 20 }, (_, i) => i + 1)), 'a level');
  }
  return p.list;
}

function checkFeatures(p, at, features) {
  if (features === undefined) return;
  if (!p.require(at, Array.isArray(features), 'features must be an array')) return;
  features.forEach((f, i) => {
    const fat = `${at}.features[${f?.id ?? i}]`;
    p.text(fat, f, 'id');
    p.require(fat, isInt(Number(f?.level)) && f.level >= 1 && f.level <= 20, 'level must be 1 to 20');
    p.russian(fat, f, 'name_ru');
    if (f?.spell_pick !== undefined) {
      p.require(fat, isInt(f.spell_pick?.level) && f.spell_pick.level >= 1 && f.spell_pick.level <= 9, 'spell_pick needs a circle 1 to 9');
      p.require(fat, isObject(f.uses) && isInt(f.uses.max), 'spell_pick needs the uses its spell is cast with');
    }
  });
}

function checkSlotRows(p, at, rows) {
  if (rows === undefined) return;
  if (!p.require(at, Array.isArray(rows), 'spell_slots must be an array')) return;
  for (const row of rows) {
    const ok = isInt(row?.level) && (
      (Array.isArray(row.slots) && row.slots.length <= 9 && row.slots.every(isInt)) ||
      (isInt(row.slot_level) && isInt(row.slot_count)));
    p.require(at, ok, `spell_slots row ${JSON.stringify(row?.level)} needs level and slots (or slot_level and slot_count)`);
  }
}

// A subclass's always-prepared spells: [{level, land?, spells: [spell ids]}], each id a spell of
// the spells area when that area is there. A row with `land` counts for a character of that
// land only: it names one of the subclass's `lands` in the classes area, and each of those
// lands has rows (`lands`: the ids, or null without the classes area).
function checkAlwaysPrepared(p, at, rows, spellIds, lands) {
  if (rows === undefined) {
    p.require(at, !lands || !lands.size, 'a subclass with lands needs their always_prepared rows');
    return;
  }
  if (!p.require(at, Array.isArray(rows), 'always_prepared must be an array')) return;
  for (const row of rows) {
    if (!p.require(at, isInt(row?.level) && row.level >= 1 && row.level <= 20, `always_prepared row ${JSON.stringify(row?.level)} needs a level 1 to 20`)) continue;
    const name = row.land === undefined ? row.level : `${row.land} ${row.level}`;
    if (row.land !== undefined && lands) p.require(at, lands.has(row.land), `always_prepared row ${name} names no land of the subclass`);
    if (spellIds) p.members(at, row.spells, `always_prepared[${name}].spells`, spellIds, 'a spell id');
    else p.require(at, Array.isArray(row.spells), `always_prepared[${name}].spells must be an array`);
  }
  for (const land of lands || []) p.require(at, rows.some((r) => r?.land === land), `land ${land} has no always_prepared rows`);
}

function checkClassProgression(value, { areas }) {
  const p = new Problems();
  if (!p.require('class_progression', isObject(value), 'must be an object keyed by class id')) return p.list;
  const classIds = new Set(recordsOf(areas.classes ?? []).map((c) => c.id));
  const spellIds = areas.spells ? new Set((recordsOf(areas.spells) || []).map((s) => s && s.id)) : null;
  for (const [id, entry] of Object.entries(value)) {
    const at = `class_progression.${id}`;
    if (areas.classes) p.require(at, classIds.has(id), 'names no class of the classes area');
    if (!p.require(at, isObject(entry), 'must be an object')) continue;
    checkFeatures(p, at, entry.features);
    checkSlotRows(p, at, entry.spell_slots);
    for (const [sid, sub] of Object.entries(entry.subclasses ?? {})) {
      const sat = `${at}.subclasses.${sid}`;
      p.russian(sat, sub, 'name_ru');
      checkFeatures(p, sat, sub.features);
      checkSlotRows(p, sat, sub.spell_slots);
      const listed = areas.classes ? recordsOf(areas.classes).find((c) => c?.id === id)?.subclasses?.find((x) => x?.id === sid) : null;
      const lands = areas.classes ? new Set((Array.isArray(listed?.lands) ? listed.lands : []).map((l) => l?.id)) : null;
      checkAlwaysPrepared(p, sat, sub.always_prepared, spellIds, lands);
    }
  }
  return p.list;
}

function checkSpells(value, { areas }) {
  const p = new Problems();
  const classIds = areas.classes ? new Set(recordsOf(areas.classes).map((c) => c.id)) : null;
  for (const [at, s] of p.records('spells', recordsOf(value))) {
    p.russian(at, s, 'name_ru');
    p.text(at, s, 'name_en');
    p.require(at, isInt(s.level) && s.level >= 0 && s.level <= 9, 'level must be 0 to 9');
    p.require(at, SCHOOLS.has(s.school), `school ${s.school} is not a school`);
    if (classIds) p.members(at, s.classes, 'classes', classIds, 'a class id');
    else p.require(at, Array.isArray(s.classes), 'classes must be an array');
    p.require(at, isObject(s.components) && typeof s.components.V === 'boolean' && typeof s.components.S === 'boolean' &&
      (typeof s.components.M === 'boolean' || typeof s.components.M === 'string'), 'components needs V, S and M');
    p.require(at, typeof s.concentration === 'boolean', 'concentration must be a boolean');
    for (const f of ['casting_time', 'range', 'duration']) p.text(at, s, f);
    p.russian(at, s, 'description_ru');
  }
  return p.list;
}

function checkInfusions(value) {
  const p = new Problems();
  for (const [at, inf] of p.records('infusions', recordsOf(value))) {
    p.russian(at, inf, 'name_ru');
    p.text(at, inf, 'name_en');
    p.russian(at, inf, 'description_ru');
    if (inf.min_level !== undefined) p.require(at, isInt(inf.min_level), 'min_level must be a level');
    if (inf.requires_attunement !== undefined) p.require(at, typeof inf.requires_attunement === 'boolean', 'requires_attunement must be a boolean');
  }
  return p.list;
}

function checkReplicableItems(value) {
  const p = new Problems();
  for (const [at, item] of p.records('replicable_items', value)) {
    p.russian(at, item, 'name_ru');
    p.text(at, item, 'name_en');
    p.russian(at, item, 'description_ru');
    if (item.min_level !== undefined) p.require(at, isInt(item.min_level), 'min_level must be a level');
  }
  return p.list;
}

// ---------------------------------------------------------------------------------------
// Registry and runners.

const AREA_CHECKS = new Map([
  ['skills', [checkSkills]],
  ['xp_to_level', [checkXpToLevel]],
  ['races', [checkRaces]],
  ['backgrounds', [checkBackgrounds]],
  ['srd_equipment', [checkSrdEquipment]],
  ['classes', [checkClasses]],
  ['class_progression', [checkClassProgression]],
  ['spells', [checkSpells]],
  ['infusions', [checkInfusions]],
  ['replicable_items', [checkReplicableItems]],
]);

// Adds a further check (value, ctx) → problems for an area.
export function registerAreaCheck(area, check) {
  if (!AREA_CHECKS.has(area)) AREA_CHECKS.set(area, []);
  AREA_CHECKS.get(area).push(check);
}

export function knownAreas() { return [...AREA_CHECKS.keys()]; }

export const AREA_NAME_RE = /^[a-z0-9_-]+$/;

// Parses every <area>.json of a folder: {areas, problems} (problems: unreadable files).
export function loadAreas(dir = DATA_DIR) {
  const areas = {};
  const problems = [];
  if (!fs.existsSync(dir)) return { areas, problems };
  for (const file of fs.readdirSync(dir).filter((f) => f.endsWith('.json')).sort()) {
    const area = file.slice(0, -'.json'.length);
    if (!AREA_NAME_RE.test(area)) { problems.push(`${file}: not an area name`); continue; }
    try { areas[area] = JSON.parse(fs.readFileSync(path.join(dir, file), 'utf8')); }
    catch (e) { problems.push(`${file}: ${e.message}`); }
  }
  return { areas, problems };
}

export function makeContext(areas) {
  return { areas, dicts: loadDictionaryKeys(), equipMap: loadEquipMap() };
}

// Problems of one area, given the context (its `areas` supply the cross-references).
export function checkArea(area, value, ctx) {
  return (AREA_CHECKS.get(area) ?? []).flatMap((check) => check(value, ctx));
}

// Checks every area of a folder: {area: problems}, with '' for unreadable files.
export function checkDataDir(dir = DATA_DIR) {
  const { areas, problems } = loadAreas(dir);
  const ctx = makeContext(areas);
  const report = { '': problems };
  for (const [area, value] of Object.entries(areas)) report[area] = checkArea(area, value, ctx);
  return report;
}

if (startedAsProgram(import.meta.url)) {
  const report = checkDataDir(process.argv[2] ? path.resolve(process.argv[2]) : DATA_DIR);
  let failed = 0;
  for (const [area, problems] of Object.entries(report)) {
    if (area) console.log(`${area}: ${problems.length ? problems.length + ' problem(s)' : 'ok'}`);
    for (const problem of problems) console.log('  ' + problem);
    failed += problems.length;
  }
  process.exit(failed ? 1 : 0);
}
