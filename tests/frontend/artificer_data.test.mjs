// The artificer's reference data (data/srd/infusions.json and data/srd/replicable_items.json)
// meets what the artificer rules and the infusion catalogue read of it: the two infusions
// with their own behaviour exist, every item target lands in the inventory slot it names,
// bonuses and charges have the shapes the rules compute with, and the replicable items
// follow the copy tables by artificer level.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const read = (rel) => JSON.parse(readFileSync(new URL(`../../${rel}`, import.meta.url), 'utf8'));
const infusions = read('data/srd/infusions.json');
const replicable = read('data/srd/replicable_items.json');

const CYRILLIC = /[А-Яа-яЁё]/;
const SNAKE = /^[a-z][a-z0-9]*(_[a-z0-9]+)*$/;
const isRussian = (v) => typeof v === 'string' && CYRILLIC.test(v);

// The slot rule is the artificer module's own.
const Artificer = require('../../public/artificer.js');
const targetSlots = (infusion) => Artificer.infusionTargetSlots(infusion);

function commonRecordProblems(kind, records) {
  const problems = [];
  const seen = new Set();
  for (const r of records) {
    const at = `${kind}[${r && r.id}]`;
    if (typeof r.id !== 'string' || !SNAKE.test(r.id)) problems.push(`${at}: id is not snake case`);
    if (seen.has(r.id)) problems.push(`${at}: id occurs twice`);
    seen.add(r.id);
    if (!isRussian(r.name_ru)) problems.push(`${at}: name_ru is not Russian`);
    if (typeof r.name_en !== 'string' || !r.name_en.trim()) problems.push(`${at}: name_en missing`);
    if (!isRussian(r.description_ru)) problems.push(`${at}: description_ru is not Russian`);
    if (typeof r.requires_attunement !== 'boolean') problems.push(`${at}: requires_attunement not a boolean`);
    if (!Number.isInteger(r.min_level) || r.min_level < 2 || r.min_level > 20) problems.push(`${at}: min_level ${r.min_level}`);
  }
  return problems;
}

test('every infusion meets the record contract', () => {
  assert.ok(Array.isArray(infusions) && infusions.length > 0);
  const problems = commonRecordProblems('infusions', infusions);
  for (const inf of infusions) {
    const at = `infusions[${inf.id}]`;
    if (!isRussian(inf.item_target)) problems.push(`${at}: item_target is not Russian`);
    if (!isRussian(inf.description_full_ru)) problems.push(`${at}: description_full_ru is not Russian`);
    if ('replicable_note' in inf && !isRussian(inf.replicable_note)) problems.push(`${at}: replicable_note is not Russian`);
    if ('charges' in inf) {
      const c = inf.charges;
      const ok = c && ((Number.isInteger(c.max) && c.max > 0 && !('max_from' in c)) || (c.max_from === 'int_mod' && !('max' in c)));
      if (!ok) problems.push(`${at}: charges ${JSON.stringify(c)}`);
    }
    if ('bonus' in inf) {
      const keys = Object.keys(inf.bonus || {});
      if (keys.length === 0) problems.push(`${at}: empty bonus`);
      for (const k of keys) {
        if (!['ac', 'attack', 'damage', 'spell_attack'].includes(k)) problems.push(`${at}: bonus key ${k}`);
        else if (!Number.isInteger(inf.bonus[k]) || inf.bonus[k] <= 0) problems.push(`${at}: bonus.${k} ${inf.bonus[k]}`);
      }
    }
    if ('scales' in inf && typeof inf.scales !== 'boolean') problems.push(`${at}: scales not a boolean`);
    if (inf.scales && !inf.bonus) problems.push(`${at}: scales without a bonus`);
  }
  assert.deepEqual(problems, []);
});

test('the infusions with their own behaviour and the published catalogue are present', () => {
  const byId = new Map(infusions.map((inf) => [inf.id, inf]));
  for (const id of ['replicate_magic_item', 'homunculus_servant']) assert.ok(byId.has(id), `${id} missing`);
  assert.ok(isRussian(byId.get('replicate_magic_item').replicable_note), 'the copy infusion explains its list');
  // Facts of the rules that the sheet computes with: [id, min_level, attunement, bonus, charges, scales].
  const facts = [
    ['enhanced_arcane_focus', 2, true, { spell_attack: 1 }, undefined, true],
    ['enhanced_defense', 2, false, { ac: 1 }, undefined, true],
    ['enhanced_weapon', 2, false, { attack: 1, damage: 1 }, undefined, true],
    ['mind_sharpener', 2, false, undefined, { max: 4 }, undefined],
    ['repeating_shot', 2, true, { attack: 1, damage: 1 }, undefined, undefined],
    ['returning_weapon', 2, false, { attack: 1, damage: 1 }, undefined, undefined],
    ['boots_of_the_winding_path', 6, true, undefined, undefined, undefined],
    ['radiant_weapon', 6, true, { attack: 1, damage: 1 }, { max: 4 }, undefined],
    ['repulsion_shield', 6, true, { ac: 1 }, { max: 4 }, undefined],
    ['resistant_armor', 6, true, undefined, undefined, undefined],
    ['spell_refueling_ring', 6, true, undefined, { max: 1 }, undefined],
    ['armor_of_magical_strength', 10, true, undefined, { max: 6 }, undefined],
    ['helm_of_awareness', 10, true, undefined, undefined, undefined],
    ['arcane_propulsion_armor', 14, true, undefined, undefined, undefined],
  ];
  for (const [id, level, attune, bonus, charges, scales] of facts) {
    const inf = byId.get(id);
    assert.ok(inf, `${id} missing`);
    assert.deepEqual(
      [inf.min_level, inf.requires_attunement, inf.bonus, inf.charges, inf.scales],
      [level, attune, bonus, charges, scales], id);
  }
});

test('each item target names the inventory slots the infusion may go into', () => {
  const expected = {
    enhanced_weapon: ['weapon'], radiant_weapon: ['weapon'], repeating_shot: ['weapon'], returning_weapon: ['weapon'],
    repulsion_shield: ['shield'],
    enhanced_defense: ['shield', 'armor'],
    resistant_armor: ['armor'], armor_of_magical_strength: ['armor'], arcane_propulsion_armor: ['armor'], mind_sharpener: ['armor'],
  };
  for (const inf of infusions) {
    assert.deepEqual(targetSlots(inf), expected[inf.id] || [], `${inf.id}: "${inf.item_target}"`);
  }
});

test('replicable items follow the copy tables by artificer level', () => {
  assert.ok(Array.isArray(replicable));
  assert.deepEqual(commonRecordProblems('replicable_items', replicable), []);
  const tiers = new Map();
  for (const item of replicable) {
    assert.ok([2, 6, 10, 14].includes(item.min_level), `${item.id}: min_level ${item.min_level}`);
    tiers.set(item.min_level, (tiers.get(item.min_level) || 0) + 1);
  }
  for (const level of [2, 6, 10, 14]) assert.ok(tiers.get(level) > 0, `no items for level ${level}`);
  const byId = new Map(replicable.map((item) => [item.id, item]));
  for (const [id, level, attune] of [
    ['bag_of_holding', 2, false], ['goggles_of_night', 2, false], ['cloak_of_elvenkind', 6, true],
    ['boots_of_elvenkind', 6, false], ['cloak_of_protection', 10, true], ['quiver_of_ehlonna', 10, false],
    ['ring_of_protection', 14, true], ['dimensional_shackles', 14, false],
  ]) {
    const item = byId.get(id);
    assert.ok(item, `${id} missing`);
    assert.deepEqual([item.min_level, item.requires_attunement], [level, attune], id);
  }
});
