#!/usr/bin/env node
// Builds data/srd/classes.json and data/srd/class_progression.json.
//
// Facts that the English SRD holds (hit dice, saving throws, proficiencies, skill lists,
// spell-slot tables, cantrip and known-spell counts) are read from the SRD JSON files;
// everything else (names, our own Russian texts, feature uses, starting equipment in our
// equipment ids, the artificer and the two non-SRD subclasses) comes from the tables in
// tools/class_data/. The SRD files are never copied into the repository.
//
// Usage: node tools/build_class_data.mjs [srd-source-dir]
//   (default: $NYMRA_SRD_SOURCE or ../shared/srd-source beside the repository)

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { CLASS_ORDER, loadClassTables } from './class_data/index.mjs';
import { expandFeatures } from './class_data/features.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '..');
const srdDir = process.argv[2] || process.env.NYMRA_SRD_SOURCE || path.resolve(here, '..', '..', 'shared', 'srd-source');

const ABILITY_FULL = { str: 'strength', dex: 'dexterity', con: 'constitution', int: 'intelligence', wis: 'wisdom', cha: 'charisma' };

// SRD proficiency index -> our dictionary ids (armour, weapons, tools).
const ARMOR_IDS = { 'light-armor': ['light'], 'medium-armor': ['medium'], 'heavy-armor': ['heavy'], 'all-armor': ['light', 'medium', 'heavy'], shields: ['shields'] };
const WEAPON_IDS = {
  'simple-weapons': 'simple', 'martial-weapons': 'martial', clubs: 'clubs', daggers: 'daggers', darts: 'darts',
  javelins: 'javelins', maces: 'maces', quarterstaffs: 'quarterstaffs', scimitars: 'scimitars', sickles: 'sickles',
  slings: 'slings', spears: 'spears', 'hand-crossbows': 'hand_crossbows', 'crossbows-light': 'light_crossbows',
  longswords: 'longswords', rapiers: 'rapiers', shortswords: 'shortswords',
};
const TOOL_IDS = { 'herbalism-kit': 'herbalism_kit', 'thieves-tools': 'thieves_tools' };

function readJson(file) {
  return JSON.parse(fs.readFileSync(path.join(srdDir, file), 'utf8'));
}

// The equipment category of each named set of tools in a class's choice. The source's
// artisan's set also lists the disguise and forgery kits, which are not artisan's tools: the
// category's own members decide.
const CHOICE_CATEGORIES = { "artisan's tools": 'artisans-tools', 'musical instrument': 'musical-instruments' };

function categoryMembers(categories, desc) {
  const index = CHOICE_CATEGORIES[String(desc).replace(/\u2019/g, "'").toLowerCase()];
  const category = index && categories.find((c) => c.index === index);
  if (!category) throw new Error(`unmapped tool set "${desc}"`);
  return category.equipment.map((e) => e.index.replace(/-/g, '_'));
}

// A choice never offers a tool the class has anyway (the artificer's tinker's tools).
function offeredTools(choices, held) {
  return choices.map((c) => ({ choose: c.choose, from: c.from.filter((id) => !held.includes(id)) }));
}

function srdFacts(srdClass, categories) {
  const armor = [];
  const weapons = [];
  const tools = [];
  for (const p of srdClass.proficiencies) {
    if (p.index.startsWith('saving-throw-')) continue;
    if (ARMOR_IDS[p.index]) armor.push(...ARMOR_IDS[p.index]);
    else if (WEAPON_IDS[p.index]) weapons.push(WEAPON_IDS[p.index]);
    else if (TOOL_IDS[p.index]) tools.push(TOOL_IDS[p.index]);
    else throw new Error(`unmapped proficiency ${p.index} of ${srdClass.index}`);
  }
  const choice = srdClass.proficiency_choices[0];
  const from = choice.from.options.map((o) => o.item.index.replace(/^skill-/, '').replace(/-/g, '_'));
  // Further choices are tools (the bard's instruments, the monk's artisan's tools or
  // instrument); nested option sets are offered as one list, each holding only the members
  // of the equipment category it names.
  const toolIds = (options) => options.flatMap((o) => (o.option_type === 'choice'
    ? toolIds(o.choice.from.options).filter((id) => categoryMembers(categories, o.choice.desc).includes(id))
    : [o.item.index.replace(/-/g, '_')]));
  const toolChoices = srdClass.proficiency_choices.slice(1).map((c) => ({ choose: c.choose, from: toolIds(c.from.options) }));
  return {
    hit_die: srdClass.hit_die,
    saving_throws: srdClass.saving_throws.map((s) => ABILITY_FULL[s.index]),
    armor_proficiencies: armor,
    weapon_proficiencies: weapons,
    tool_proficiencies: tools,
    skills: { choose: choice.choose, from },
    tool_choices: toolChoices,
  };
}

// Spell table rows of one class from the SRD level table.
function srdSpellRows(levels, classId, tables) {
  const rows = levels
    .filter((l) => l.class.index === classId && !l.subclass && l.spellcasting)
    .sort((a, b) => a.level - b.level);
  if (rows.length === 0) return null;
  return rows.map((l) => {
    const sc = l.spellcasting;
    const counts = [];
    for (let i = 1; i <= 9; i++) counts.push(sc[`spell_slots_level_${i}`] || 0);
    const row = { level: l.level };
    if (classId === 'warlock') {
      const idx = counts.findIndex((n) => n > 0);
      row.slot_level = idx + 1;
      row.slot_count = counts[idx];
    } else {
      row.slots = counts;
    }
    if (tables.hasCantrips) row.cantrips = sc.cantrips_known || 0;
    if (tables.knowsSpells) row.spells_known = sc.spells_known || 0;
    return row;
  });
}

function subclassEntry(sc) {
  return {
    id: sc.id,
    name_ru: sc.name_ru,
    name_en: sc.name_en,
    level: sc.level,
    description_ru: sc.description_ru,
    description_en: sc.description_en,
    ...(sc.lands ? { lands: sc.lands.map((l) => ({ id: l.id, name_ru: l.name_ru, name_en: l.name_en })) } : {}),
  };
}

function buildClass(tables, facts) {
  const f = { ...(facts || {}), ...(tables.facts || {}) };
  const tools = [...(f.tool_proficiencies || []), ...(tables.extra_tools || [])];
  const entry = {
    id: tables.id,
    name_ru: tables.name_ru,
    name_en: tables.name_en,
    hit_die: f.hit_die,
    primary_abilities: tables.primary_abilities,
    saving_throws: f.saving_throws,
    armor_proficiencies: f.armor_proficiencies,
    weapon_proficiencies: f.weapon_proficiencies,
    tool_proficiencies: tools,
    skills: f.skills,
    ...(f.tool_choices && f.tool_choices.length ? { tool_choices: offeredTools(f.tool_choices, tools) } : {}),
    spellcasting_ability: tables.spellcasting_ability || null,
    description_ru: tables.description_ru,
    subclasses: tables.subclasses.map(subclassEntry),
    equipment_choices: tables.equipment_choices,
    fixed_starting_equipment: tables.fixed_starting_equipment,
    asi_levels: tables.asi_levels,
  };
  return entry;
}

// The spells a SRD subclass of a preparing class always has prepared, by the class level that
// brings them: [{level, spells: [spell ids]}]. Spells that come with the Circle of the Land's
// land are rows of their own, `land` naming it (one of the subclass's `lands`). Null when there
// are none.
function srdAlwaysPrepared(srdSubclass, lands) {
  const rows = new Map();
  for (const entry of (srdSubclass && srdSubclass.spells) || []) {
    const pre = entry.prerequisites || [];
    const level = pre.find((p) => p.type === 'level');
    const others = pre.filter((p) => p.type !== 'level');
    if (!level) continue;
    let land = null;
    if (others.length) {
      const m = others.length === 1 && /^circle-of-the-land-([a-z]+)$/.exec(others[0].index);
      if (!m) continue;
      land = m[1];
      if (!(lands || []).some((l) => l.id === land)) throw new Error(`${srdSubclass.index}: land ${land} is not in the table's lands`);
    }
    const at = Number(level.index.split('-').pop());
    const key = `${land || ''}:${at}`;
    if (!rows.has(key)) rows.set(key, land ? { level: at, land, spells: [] } : { level: at, spells: [] });
    rows.get(key).spells.push(entry.spell.index.replace(/-/g, '_'));
  }
  const order = (lands || []).map((l) => l.id);
  const list = [...rows.values()].sort((a, b) => (order.indexOf(a.land) - order.indexOf(b.land)) || a.level - b.level);
  for (const l of lands || []) if (!list.some((r) => r.land === l.id)) throw new Error(`${srdSubclass.index}: no spells of land ${l.id}`);
  return list.length ? list : null;
}

function buildProgression(tables, spellRows, srdSubclasses) {
  const prog = {
    features: expandFeatures(tables.features),
    subclasses: {},
  };
  for (const sc of tables.subclasses) {
    const out = { name_ru: sc.name_ru, name_en: sc.name_en, subclass_unlock_level: sc.level, features: expandFeatures(sc.features) };
    if (sc.spell_slots) out.spell_slots = sc.spell_slots;
    // A class that knows its spells gets a subclass's spells as a longer list to learn from
    // (the fiend's), not as spells always prepared.
    const always = sc.always_prepared || (tables.knowsSpells ? null : srdAlwaysPrepared(srdSubclasses[sc.id], sc.lands));
    if (always) out.always_prepared = always;
    prog.subclasses[sc.id] = out;
  }
  const rows = tables.spell_slots || spellRows;
  if (rows) prog.spell_slots = rows;
  if (tables.levels) prog.levels = tables.levels;
  return prog;
}

async function main() {
  const srdClasses = Object.fromEntries(readJson('Classes.json').map((c) => [c.index, c]));
  const levels = readJson('Levels.json');
  const categories = readJson('Equipment-Categories.json');
  const srdSubclasses = Object.fromEntries(readJson('Subclasses.json').map((sc) => [sc.index, sc]));
  const all = await loadClassTables();

  const classes = [];
  const progression = {};
  for (const id of CLASS_ORDER) {
    const tables = all[id];
    const srd = srdClasses[id];
    const facts = srd ? srdFacts(srd, categories) : null;
    if (!facts && !tables.facts) throw new Error(`no facts for ${id}`);
    classes.push(buildClass(tables, facts));
    const rows = srd ? srdSpellRows(levels, id, tables) : null;
    progression[id] = buildProgression(tables, tables.caster === false ? null : rows, srdSubclasses);
  }

  const outDir = path.join(repo, 'data', 'srd');
  fs.mkdirSync(outDir, { recursive: true });
  fs.writeFileSync(path.join(outDir, 'classes.json'), JSON.stringify(classes, null, 1) + '\n');
  fs.writeFileSync(path.join(outDir, 'class_progression.json'), JSON.stringify(progression, null, 1) + '\n');
  console.log(`wrote ${classes.length} classes to ${path.relative(repo, outDir)}`);
}

main().catch((err) => {
  console.error(err.message || err);
  process.exit(1);
});
