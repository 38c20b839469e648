// Checks every spell part under data/spells against the record contract the front end reads,
// the dice grammar of the tray, the Russian display of the meta phrases, and checks that the
// assembled area file data/srd/spells.json matches the parts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { createRequire } from 'node:module';
import { assembleSpells, partFiles, AREA_FILE } from '../../tools/assemble_spells.mjs';

const require = createRequire(import.meta.url);
const I18n = require('../../public/spell_meta_i18n.js');

const SCHOOLS = ['abjuration', 'conjuration', 'divination', 'enchantment', 'evocation', 'illusion', 'necromancy', 'transmutation'];
const CLASS_IDS = ['artificer', 'barbarian', 'bard', 'cleric', 'druid', 'fighter', 'monk', 'paladin', 'ranger', 'rogue', 'sorcerer', 'warlock', 'wizard'];
const HEAL_SPELL_IDS = ['cure_wounds', 'healing_word', 'mass_healing_word', 'prayer_of_healing', 'mass_cure_wounds', 'heal', 'regenerate', 'mass_heal'];
const CYRILLIC = /[А-Яа-яЁё]/;

const parts = partFiles().map((file) => ({ file: basename(file), spells: JSON.parse(readFileSync(file, 'utf8')) }));
const all = parts.flatMap((p) => p.spells.map((spell) => ({ file: p.file, spell })));

// The tray's grammar: dice groups NdM with an optional khK / klK, and integers, each with an
// optional leading minus, joined by "+" (a minus between terms stands for "+-").
function isTrayFormula(formula) {
  if (typeof formula !== 'string' || formula === '' || formula !== formula.trim()) return false;
  const tokens = formula.replace(/([^+-])-/g, '$1+-').split('+');
  return tokens.every((t) => /^-?\d+d\d+(k[hl]\d+)?$/.test(t) || /^-?\d+$/.test(t));
}

test('the tray-grammar check itself accepts and refuses what the tray does', () => {
  for (const ok of ['1d10', '3d4+3', '2d20kh1', '4d6kl3+1d8', '1d8-1', '7']) assert.ok(isTrayFormula(ok), ok);
  for (const bad of ['d20', '1D8', '1d8 + 2', '2d6!', '1 d8', '', ' 1d6', '1d6+', '2d6 fire']) assert.ok(!isTrayFormula(bad), bad);
});

test('every level part is present and holds only spells of its own level', () => {
  assert.ok(parts.length > 0, 'no spell parts found');
  for (const { file, spells } of parts) {
    assert.ok(Array.isArray(spells), `${file} is not an array`);
    const level = Number(file.match(/\d+/)[0]);
    for (const spell of spells) assert.equal(spell.level, level, `${file}: ${spell.id}`);
  }
});

test('every spell meets the record contract', () => {
  const seen = new Set();
  const problems = [];
  for (const { file, spell: s } of all) {
    const where = `${file}: ${s && s.id}`;
    const fail = (what) => problems.push(`${where}: ${what}`);
    if (typeof s.id !== 'string' || !/^[a-z][a-z0-9]*(_[a-z0-9]+)*$/.test(s.id)) fail('id is not snake case');
    if (seen.has(s.id)) fail('id occurs twice');
    seen.add(s.id);
    if (typeof s.name_ru !== 'string' || !CYRILLIC.test(s.name_ru)) fail('name_ru is not Russian');
    if (typeof s.name_en !== 'string' || !s.name_en.trim()) fail('name_en missing');
    if (!Number.isInteger(s.level) || s.level < 0 || s.level > 9) fail('level out of 0..9');
    if (!SCHOOLS.includes(s.school)) fail(`unknown school ${s.school}`);
    if (!Array.isArray(s.classes) || s.classes.length === 0) fail('classes missing');
    else {
      for (const c of s.classes) if (!CLASS_IDS.includes(c)) fail(`unknown class ${c}`);
      if (new Set(s.classes).size !== s.classes.length) fail('a class listed twice');
    }
    for (const key of ['casting_time', 'range', 'duration']) {
      if (typeof s[key] !== 'string' || !s[key].trim()) fail(`${key} missing`);
    }
    const c = s.components;
    if (!c || typeof c.V !== 'boolean' || typeof c.S !== 'boolean') fail('components V/S not booleans');
    else if (!(c.M === false || c.M === true || (typeof c.M === 'string' && c.M.trim()))) fail('components.M not a boolean or a material text');
    if (typeof s.concentration !== 'boolean') fail('concentration not a boolean');
    else if (s.concentration !== /^Concentration, /.test(s.duration)) fail('concentration disagrees with the duration');
    if (typeof s.description_ru !== 'string' || !CYRILLIC.test(s.description_ru)) fail('description_ru is not Russian');
    if ('higher_level' in s && (typeof s.higher_level !== 'string' || !CYRILLIC.test(s.higher_level))) fail('higher_level is not Russian text');
    if ('description_en' in s && (typeof s.description_en !== 'string' || !s.description_en.trim())) fail('description_en empty');
    if ('ritual' in s && typeof s.ritual !== 'boolean') fail('ritual not a boolean');
    if ('damage_formula' in s && !isTrayFormula(s.damage_formula)) fail(`damage_formula ${JSON.stringify(s.damage_formula)} outside the tray grammar`);
    if ('attack_type' in s && !['melee', 'ranged'].includes(s.attack_type)) fail(`attack_type ${s.attack_type}`);
  }
  assert.deepEqual(problems, []);
});

test('every healing spell of the data carries its healing dice', () => {
  const byId = new Map(all.map(({ spell }) => [spell.id, spell]));
  for (const id of HEAL_SPELL_IDS) {
    const spell = byId.get(id);
    if (spell) assert.ok(isTrayFormula(spell.damage_formula), `${id} lacks healing dice`);
  }
});

test('casting time, range and duration of every spell show in Russian', () => {
  const untranslated = [];
  for (const { file, spell: s } of all) {
    const pairs = [
      ['casting_time', I18n.translateCastingTime],
      ['range', I18n.translateRange],
      ['duration', I18n.translateDuration],
    ];
    for (const [key, translate] of pairs) {
      const shown = translate(s[key]);
      // A reaction with its trigger spelled out stays English by design.
      const staysEnglish = key === 'casting_time' && /^1 reaction, /.test(s[key]);
      if (staysEnglish ? shown !== s[key] : !CYRILLIC.test(shown)) {
        untranslated.push(`${file}: ${s.id}.${key} = ${JSON.stringify(s[key])} -> ${JSON.stringify(shown)}`);
      }
    }
  }
  assert.deepEqual(untranslated, []);
});

test('the area file data/srd/spells.json is assembled from the current parts', () => {
  const expected = assembleSpells();
  const actual = readFileSync(AREA_FILE, 'utf8');
  assert.ok(actual === expected, 'data/srd/spells.json is out of date: run node tools/assemble_spells.mjs');
  const spells = JSON.parse(actual);
  assert.equal(spells.length, all.length);
  for (let i = 1; i < spells.length; i++) {
    const [a, b] = [spells[i - 1], spells[i]];
    assert.ok(a.level < b.level || (a.level === b.level && a.id < b.id), `order at ${b.id}`);
  }
});

test('the assembler sorts across parts by level then id and refuses a repeated id', () => {
  const dir = mkdtempSync(join(tmpdir(), 'spells-parts-'));
  try {
    const put = (name, records) => writeFileSync(join(dir, name), JSON.stringify(records));
    put('level-10.json', [{ id: 'a', level: 10 }]);
    put('level-2.json', [{ id: 'zap', level: 2 }, { id: 'bolt', level: 2 }]);
    put('level-0.json', [{ id: 'spark', level: 0 }]);
    put('notes.json', [{ id: 'ignored', level: 1 }]);
    const text = assembleSpells(dir);
    assert.deepEqual(JSON.parse(text).map((s) => s.id), ['spark', 'bolt', 'zap', 'a']);
    assert.ok(text.endsWith('\n'));
    put('level-3.json', [{ id: 'bolt', level: 3 }]);
    assert.throws(() => assembleSpells(dir), /bolt/);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
