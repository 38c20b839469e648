// Writes data/srd/srd_equipment.json from the SRD equipment facts (costs, weights, damage,
// properties, armour values, categories) and our Russian name table
// (equipment_names_ru.json). Only the fields the front end reads, plus a few plain facts,
// are carried over; the SRD's descriptive sentences (desc, special) are left out.
//
// Usage: node tools/srd_data/build_srd_equipment.mjs <folder holding Equipment.json>
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startedAsProgram } from '../started_as_program.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const OUT = path.join(HERE, '..', '..', 'data', 'srd', 'srd_equipment.json');

const ref = (r) => (r ? { index: r.index, name: r.name } : undefined);
const dmg = (d) => (d ? { damage_dice: d.damage_dice, damage_type: ref(d.damage_type) } : undefined);

// One entry, fields in a fixed order; absent facts stay absent.
export function toEntry(src, namesRu) {
  const nameRu = namesRu[src.index];
  if (!nameRu) throw new Error(`no Russian name for ${src.index}`);
  const entry = {
    index: src.index,
    name: src.name,
    name_ru: nameRu,
    equipment_category: ref(src.equipment_category),
    gear_category: ref(src.gear_category),
    weapon_category: src.weapon_category,
    weapon_range: src.weapon_range,
    category_range: src.category_range,
    tool_category: src.tool_category,
    vehicle_category: src.vehicle_category,
    armor_category: src.armor_category,
    armor_class: src.armor_class && {
      base: src.armor_class.base,
      dex_bonus: src.armor_class.dex_bonus,
      ...(src.armor_class.max_bonus !== undefined ? { max_bonus: src.armor_class.max_bonus } : {}),
    },
    str_minimum: src.str_minimum,
    stealth_disadvantage: src.stealth_disadvantage,
    damage: dmg(src.damage),
    two_handed_damage: dmg(src.two_handed_damage),
    range: src.range,
    throw_range: src.throw_range,
    properties: src.properties?.map(ref),
    cost: src.cost && { quantity: src.cost.quantity, unit: src.cost.unit },
    weight: src.weight,
    quantity: src.quantity,
    contents: src.contents?.map((c) => ({ index: c.item.index, quantity: c.quantity })),
    speed: src.speed,
  };
  for (const k of Object.keys(entry)) if (entry[k] === undefined) delete entry[k];
  return entry;
}

if (startedAsProgram(import.meta.url)) {
  const sourceDir = process.argv[2];
  if (!sourceDir) {
    console.error('usage: node tools/srd_data/build_srd_equipment.mjs <folder holding Equipment.json>');
    process.exit(2);
  }
  const source = JSON.parse(fs.readFileSync(path.join(sourceDir, 'Equipment.json'), 'utf8'));
  const namesRu = JSON.parse(fs.readFileSync(path.join(HERE, 'equipment_names_ru.json'), 'utf8'));
  const entries = source.map((src) => toEntry(src, namesRu));
  fs.writeFileSync(OUT, JSON.stringify(entries, null, 1) + '\n');
  console.log(`${entries.length} entries -> ${path.relative(process.cwd(), OUT)}`);
}
