#!/usr/bin/env node
// Merges the per-level spell files data/spells/level-*.json into the area file
// data/srd/spells.json that the build seals and the page loads: one array, sorted by level
// and then by id, written with a one-space indent.
//   node tools/assemble_spells.mjs           write the area file
//   node tools/assemble_spells.mjs --check   exit 1 when the area file is out of date
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startedAsProgram } from './started_as_program.mjs';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..');
export const PARTS_DIR = join(ROOT, 'data', 'spells');
export const AREA_FILE = join(ROOT, 'data', 'srd', 'spells.json');

export function partFiles(dir = PARTS_DIR) {
  return readdirSync(dir)
    .filter((name) => /^level-\d+\.json$/.test(name))
    .sort((a, b) => Number(a.match(/\d+/)[0]) - Number(b.match(/\d+/)[0]))
    .map((name) => join(dir, name));
}

function compareSpells(a, b) {
  if (a.level !== b.level) return a.level - b.level;
  return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

// The area text built from the parts; throws on a part that is not an array of records with
// an id, or on an id that occurs twice.
export function assembleSpells(dir = PARTS_DIR) {
  const spells = [];
  const seen = new Map();
  for (const file of partFiles(dir)) {
    const records = JSON.parse(readFileSync(file, 'utf8'));
    if (!Array.isArray(records)) throw new Error(`${file}: expected an array of spells`);
    for (const record of records) {
      if (!record || typeof record.id !== 'string' || !record.id) {
        throw new Error(`${file}: a spell without an id`);
      }
      if (seen.has(record.id)) {
        throw new Error(`${file}: spell id ${record.id} already in ${seen.get(record.id)}`);
      }
      seen.set(record.id, file);
      spells.push(record);
    }
  }
  spells.sort(compareSpells);
  return JSON.stringify(spells, null, 1) + '\n';
}

function readOrEmpty(file) {
  try {
    return readFileSync(file, 'utf8');
  } catch {
    return '';
  }
}

if (startedAsProgram(import.meta.url)) {
  const text = assembleSpells();
  if (process.argv.includes('--check')) {
    if (readOrEmpty(AREA_FILE) !== text) {
      console.error('data/srd/spells.json is out of date: run node tools/assemble_spells.mjs');
      process.exit(1);
    }
  } else {
    writeFileSync(AREA_FILE, text);
    console.log(`wrote ${AREA_FILE} (${JSON.parse(text).length} spells)`);
  }
}
