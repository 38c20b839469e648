// The classes and class_progression areas: the thirteen classes, their subclasses, features
// and spell tables, read the way the wizard reads them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import {
  ABILITIES, isRussian, loadAreas, loadDictionaryKeys, loadEquipMap,
} from '../../tools/check_reference_data.mjs';

const require = createRequire(import.meta.url);
const LevelupRules = require('../../public/wizard/levelup_rules.js');
const SpellsPicker = require('../../public/wizard/spells_picker.js');
const Rules = require('../../public/wizard/rules.js');

const { areas } = loadAreas();
const classes = areas.classes;
const progression = areas.class_progression;
const byId = Object.fromEntries(classes.map((c) => [c.id, c]));
const dicts = loadDictionaryKeys();
const equipMap = loadEquipMap();
const skillIds = new Set(areas.skills.map((s) => s.id));

const CLASS_IDS = ['artificer', 'barbarian', 'bard', 'cleric', 'druid', 'fighter', 'monk',
  'paladin', 'ranger', 'rogue', 'sorcerer', 'warlock', 'wizard'];
const RECOVERY = new Set(['short_rest', 'long_rest', 'dawn', 'none']);

test('the thirteen classes, each with a progression entry and nothing else', () => {
  assert.deepEqual(classes.map((c) => c.id), CLASS_IDS);
  assert.deepEqual(Object.keys(progression).sort(), [...CLASS_IDS].sort());
});

test('class facts: hit die, saves, proficiencies, skills, ASI levels', () => {
  const expected = {
    // id: [hit die, saving throws, skill picks, ASI levels]
    artificer: [8, ['constitution', 'intelligence'], 2, [4, 8, 12, 16, 19]],
    barbarian: [12, ['strength', 'constitution'], 2, [4, 8, 12, 16, 19]],
    bard: [8, ['dexterity', 'charisma'], 3, [4, 8, 12, 16, 19]],
    cleric: [8, ['wisdom', 'charisma'], 2, [4, 8, 12, 16, 19]],
    druid: [8, ['intelligence', 'wisdom'], 2, [4, 8, 12, 16, 19]],
    fighter: [10, ['strength', 'constitution'], 2, [4, 6, 8, 12, 14, 16, 19]],
    monk: [8, ['strength', 'dexterity'], 2, [4, 8, 12, 16, 19]],
    paladin: [10, ['wisdom', 'charisma'], 2, [4, 8, 12, 16, 19]],
    ranger: [10, ['strength', 'dexterity'], 3, [4, 8, 12, 16, 19]],
    rogue: [8, ['dexterity', 'intelligence'], 4, [4, 8, 10, 12, 16, 19]],
    sorcerer: [6, ['constitution', 'charisma'], 2, [4, 8, 12, 16, 19]],
    warlock: [8, ['wisdom', 'charisma'], 2, [4, 8, 12, 16, 19]],
    wizard: [6, ['intelligence', 'wisdom'], 2, [4, 8, 12, 16, 19]],
  };
  for (const [id, [die, saves, picks, asi]] of Object.entries(expected)) {
    const c = byId[id];
    assert.ok(isRussian(c.name_ru) && c.name_en, id);
    assert.equal(c.hit_die, die, id);
    assert.deepEqual([...c.saving_throws].sort(), [...saves].sort(), id);
    assert.equal(c.skills.choose, picks, id);
    assert.deepEqual(c.asi_levels, asi, id);
    for (const a of c.primary_abilities) assert.ok(ABILITIES.includes(a), `${id} primary ${a}`);
    for (const a of c.armor_proficiencies) assert.ok(dicts.ARMOR_PROF_RU.has(a), `${id} armour ${a}`);
    for (const w of c.weapon_proficiencies) assert.ok(dicts.WEAPON_PROF_RU.has(w), `${id} weapon ${w}`);
    for (const t of c.tool_proficiencies ?? []) assert.ok(dicts.TOOLS_RU.has(t), `${id} tool ${t}`);
    for (const s of c.skills.from) assert.ok(skillIds.has(s), `${id} skill ${s}`);
  }
  // Tools of the player's choice: the monk one artisan's tool or instrument, the bard three
  // instruments, the artificer an artisan's tool beside the tinker's tools it has.
  const ARTISANS = ['alchemists_supplies', 'brewers_supplies', 'calligraphers_supplies', 'carpenters_tools', 'cartographers_tools',
    'cobblers_tools', 'cooks_utensils', 'glassblowers_tools', 'jewelers_tools', 'leatherworkers_tools', 'masons_tools',
    'painters_supplies', 'potters_tools', 'smiths_tools', 'tinkers_tools', 'weavers_tools', 'woodcarvers_tools'];
  const INSTRUMENTS = ['bagpipes', 'drum', 'dulcimer', 'flute', 'lute', 'lyre', 'horn', 'pan_flute', 'shawm', 'viol'];
  const toolChoices = { monk: [[1, ARTISANS.concat(INSTRUMENTS)]], bard: [[3, INSTRUMENTS]], artificer: [[1, ARTISANS.filter((t) => t !== 'tinkers_tools')]] };
  for (const c of classes) {
    const got = (c.tool_choices ?? []).map((g) => [g.choose, [...g.from].sort()]);
    assert.deepEqual(got, (toolChoices[c.id] ?? []).map(([n, from]) => [n, [...from].sort()]), `${c.id}: tool choices`);
  }
  assert.deepEqual(byId.fighter.armor_proficiencies, ['light', 'medium', 'heavy', 'shields']);
  assert.deepEqual([...byId.wizard.weapon_proficiencies].sort(), ['daggers', 'darts', 'light_crossbows', 'quarterstaffs', 'slings']);
  assert.equal(byId.bard.skills.from.length, 18);
});

test('every starting item id is in the wizard equipment table', () => {
  for (const c of classes) {
    assert.ok(c.equipment_choices.length > 0, c.id);
    const items = [...c.fixed_starting_equipment, ...c.equipment_choices.flatMap((g) => g.options.flat())];
    for (const item of items) {
      assert.doesNotThrow(() => Rules.resolveEquipmentId(item.id), `${c.id}: ${item.id}`);
      assert.ok(Object.hasOwn(equipMap, item.id));
      assert.ok(Number.isInteger(item.quantity) && item.quantity >= 1, `${c.id}: ${item.id}`);
    }
    for (const g of c.equipment_choices) assert.ok(g.choose === 1 && g.options.length >= 1, c.id);
  }
});

test('subclasses: ids and choice levels agree between the two areas', () => {
  const expected = {
    artificer: [3, ['alchemist', 'armorer', 'artillerist', 'battle_smith']],
    barbarian: [3, ['berserker']], bard: [3, ['lore']], cleric: [1, ['life']], druid: [2, ['land']],
    fighter: [3, ['champion', 'eldritch_knight']], monk: [3, ['open_hand']], paladin: [3, ['devotion']],
    ranger: [3, ['hunter']], rogue: [3, ['thief', 'arcane_trickster']], sorcerer: [1, ['draconic']],
    warlock: [1, ['fiend']], wizard: [2, ['evocation']],
  };
  for (const [id, [level, ids]] of Object.entries(expected)) {
    const listed = byId[id].subclasses;
    assert.deepEqual(listed.map((s) => s.id), ids, id);
    assert.deepEqual(Object.keys(progression[id].subclasses), ids, id);
    for (const s of listed) {
      assert.equal(s.level, level, `${id}/${s.id}`);
      assert.ok(isRussian(s.name_ru) && isRussian(s.description_ru) && s.name_en, `${id}/${s.id}`);
      const own = progression[id].subclasses[s.id];
      assert.equal(own.name_ru, s.name_ru);
      assert.equal(own.subclass_unlock_level, level, `${id}/${s.id}`);
      // The subclass brings at least one feature at the level it is chosen.
      assert.ok(own.features.some((f) => f.level === level), `${id}/${s.id} has nothing at ${level}`);
    }
  }
});

test('features: Russian name and text, levels, uses and upgrade links', () => {
  const lists = [];
  for (const [id, entry] of Object.entries(progression)) {
    lists.push([id, entry.features, entry.features]);
    for (const [sid, sub] of Object.entries(entry.subclasses)) lists.push([`${id}/${sid}`, sub.features, entry.features]);
  }
  for (const [at, features, classFeatures] of lists) {
    const seen = new Map();
    for (const f of features) {
      const fat = `${at}.${f.id}`;
      assert.ok(/^[a-z0-9_]+$/.test(f.id), fat);
      assert.ok(!seen.has(f.id), `${fat} repeated`);
      seen.set(f.id, f);
      assert.ok(Number.isInteger(f.level) && f.level >= 1 && f.level <= 20, fat);
      assert.ok(isRussian(f.name_ru) && f.name_en, fat);
      assert.ok(isRussian(f.description_ru) && f.description_ru.length >= 20, fat);
      if (f.uses) {
        assert.ok(Number.isInteger(f.uses.max) && f.uses.max >= 1, `${fat} uses.max`);
        assert.ok(RECOVERY.has(f.uses.recovery), `${fat} uses.recovery`);
      }
      if (f.upgrades) {
        const base = seen.get(f.upgrades) || classFeatures.find((c) => c.id === f.upgrades);
        assert.ok(base && base.level <= f.level, `${fat} upgrades unknown or later ${f.upgrades}`);
      }
      if (f.text_by_level) {
        const { from, steps } = f.text_by_level;
        assert.ok(f.description_ru.includes(from), `${fat} text_by_level: "${from}" is not in its text`);
        const levels = steps.map((step) => step.level);
        assert.ok(steps.length && steps.every((step, i) => isRussian(step.text) && step.level > (i ? levels[i - 1] : f.level) && step.level <= 20),
          `${fat} text_by_level steps: ${JSON.stringify(steps)}`);
      }
    }
    for (let i = 1; i < features.length; i++) assert.ok(features[i - 1].level <= features[i].level, `${at} out of level order`);
  }
  // Limited features that the sheet counts, as [class, feature, max, recovery].
  const limited = [
    ['barbarian', 'rage', 2, 'long_rest'], ['barbarian', 'rage_6', 6, 'long_rest'],
    ['bard', 'bardic_inspiration', 3, 'long_rest'], ['bard', 'font_of_inspiration', 3, 'short_rest'],
    ['cleric', 'channel_divinity', 1, 'short_rest'], ['cleric', 'channel_divinity_3', 3, 'short_rest'],
    ['druid', 'wild_shape', 2, 'short_rest'], ['fighter', 'second_wind', 1, 'short_rest'],
    ['fighter', 'action_surge', 1, 'short_rest'], ['fighter', 'action_surge_2', 2, 'short_rest'],
    ['monk', 'ki', 2, 'short_rest'], ['paladin', 'lay_on_hands', 5, 'long_rest'],
    ['sorcerer', 'font_of_magic', 2, 'long_rest'], ['wizard', 'arcane_recovery', 1, 'long_rest'],
    ['warlock', 'mystic_arcanum_9', 1, 'long_rest'],
  ];
  for (const [cls, id, max, recovery] of limited) {
    const f = progression[cls].features.find((x) => x.id === id);
    assert.deepEqual([f.uses.max, f.uses.recovery], [max, recovery], `${cls}.${id}`);
  }
});

test('the level-up turns a level of features into sheet records', () => {
  const recs = LevelupRules.newFeaturesAtLevel(progression.cleric, 'life', 2);
  assert.deepEqual(recs.map((r) => r.name), ['Божественный канал', 'Изгнание нежити', 'Божественный канал: сохранение жизни']);
  assert.deepEqual(recs[0].uses, progression.cleric.features.find((f) => f.id === 'channel_divinity').uses);
  // Every level of every class from 2 to 20 with a subclass yields records with names.
  for (const id of CLASS_IDS) {
    const sub = Object.keys(progression[id].subclasses)[0];
    for (let level = 1; level <= 20; level++) {
      for (const r of LevelupRules.newFeaturesAtLevel(progression[id], sub, level)) assert.ok(isRussian(r.name), `${id} ${level}`);
    }
  }
});

// Slot rows as the wizard computes them: [class, subclass, level, {slot level: count}] (null: no table).
const SLOT_CASES = [
  ['wizard', null, 1, { 1: 2 }],
  ['wizard', null, 5, { 1: 4, 2: 3, 3: 2 }],
  ['wizard', null, 20, { 1: 4, 2: 3, 3: 3, 4: 3, 5: 3, 6: 2, 7: 2, 8: 1, 9: 1 }],
  ['cleric', null, 9, { 1: 4, 2: 3, 3: 3, 4: 3, 5: 1 }],
  ['bard', null, 3, { 1: 4, 2: 2 }],
  ['paladin', null, 1, {}],
  ['paladin', null, 2, { 1: 2 }],
  ['ranger', null, 9, { 1: 4, 2: 3, 3: 2 }],
  ['paladin', null, 20, { 1: 4, 2: 3, 3: 3, 4: 3, 5: 2 }],
  ['warlock', null, 1, { 1: 1 }],
  ['warlock', null, 2, { 1: 2 }],
  ['warlock', null, 5, { 3: 2 }],
  ['warlock', null, 11, { 5: 3 }],
  ['warlock', null, 17, { 5: 4 }],
  ['artificer', null, 1, { 1: 2 }],
  ['artificer', null, 5, { 1: 4, 2: 2 }],
  ['artificer', null, 17, { 1: 4, 2: 3, 3: 3, 4: 3, 5: 1 }],
  ['artificer', null, 20, { 1: 4, 2: 3, 3: 3, 4: 3, 5: 2 }],
  ['fighter', 'eldritch_knight', 2, null],
  ['fighter', 'eldritch_knight', 3, { 1: 2 }],
  ['fighter', 'eldritch_knight', 7, { 1: 4, 2: 2 }],
  ['rogue', 'arcane_trickster', 19, { 1: 4, 2: 3, 3: 3, 4: 1 }],
  ['fighter', 'champion', 5, null],
  ['barbarian', null, 5, null],
];

test('spell slots per class and level', () => {
  for (const [id, sub, level, want] of SLOT_CASES) {
    const got = LevelupRules.computeSlotsAtLevel(byId[id], progression[id], sub, level);
    const label = `${id}${sub ? '/' + sub : ''} L${level}`;
    if (want === null) { assert.equal(got, null, label); continue; }
    assert.deepEqual(Object.fromEntries(got.map((s) => [s.level, s.max])), want, label);
  }
});

test('spell tables: rows 1 to 20, known spells only for the classes that know them, warlock pact rows', () => {
  const casters = ['artificer', 'bard', 'cleric', 'druid', 'paladin', 'ranger', 'sorcerer', 'warlock', 'wizard'];
  for (const id of CLASS_IDS) {
    const rows = progression[id].spell_slots;
    if (!casters.includes(id)) { assert.equal(rows, undefined, id); continue; }
    assert.deepEqual(rows.map((r) => r.level), Array.from({ length: 20 }, (_, i) => i + 1), id);
    const knows = SpellsPicker.CASTER_TYPE[id] === 'known';
    for (const r of rows) {
      assert.equal(typeof r.spells_known === 'number', knows, `${id} L${r.level} spells_known`);
      if (id === 'warlock') {
        assert.equal(r.slots, undefined);
        assert.ok(r.slot_level >= 1 && r.slot_level <= 5 && r.slot_count >= 1, `warlock L${r.level}`);
      } else {
        assert.equal(r.slots.length, 9, `${id} L${r.level}`);
      }
    }
  }
  // [class, level, cantrips, spells known (null: prepares)] through the wizard's caster rule.
  const info = [
    ['bard', 1, 2, 4], ['bard', 10, 4, 14], ['bard', 20, 4, 22],
    ['sorcerer', 1, 4, 2], ['sorcerer', 20, 6, 15],
    ['warlock', 1, 2, 2], ['warlock', 10, 4, 10], ['warlock', 20, 4, 15],
    ['ranger', 2, 0, 2], ['ranger', 20, 0, 11],
    ['cleric', 1, 3, null], ['cleric', 10, 5, null], ['druid', 4, 3, null], ['wizard', 1, 3, null],
    ['artificer', 1, 2, null], ['artificer', 10, 3, null], ['artificer', 14, 4, null],
  ];
  for (const [id, level, cantrips, known] of info) {
    const ci = SpellsPicker.getCasterInfo(progression[id], id, level);
    assert.ok(ci.isCaster, `${id} L${level}`);
    assert.equal(ci.cantrips, cantrips, `${id} L${level} cantrips`);
    if (known !== null) assert.equal(ci.spellsKnown, known, `${id} L${level} known`);
  }
  assert.equal(SpellsPicker.getCasterInfo(progression.ranger, 'ranger', 1).isCaster, false);
  assert.equal(SpellsPicker.getCasterInfo(progression.paladin, 'paladin', 1).isCaster, false);
  assert.equal(SpellsPicker.maxSpellLevelForCaster(progression.warlock, 9), 5);
  // Third-caster subclass rows run from 3 to 20 and carry their own cantrips and known spells.
  for (const [cls, sub, cantrips3] of [['fighter', 'eldritch_knight', 2], ['rogue', 'arcane_trickster', 3]]) {
    const rows = progression[cls].subclasses[sub].spell_slots;
    assert.deepEqual(rows.map((r) => r.level), Array.from({ length: 18 }, (_, i) => i + 3));
    assert.deepEqual([rows[0].cantrips, rows[0].spells_known, rows[17].cantrips, rows[17].spells_known], [cantrips3, 3, cantrips3 + 1, 13]);
  }
});

test('artificer levels: infusions, infused items and the attunement limit', () => {
  const levels = progression.artificer.levels;
  assert.deepEqual(Object.keys(levels), Array.from({ length: 20 }, (_, i) => String(i + 1)));
  const expected = { 1: [0, 0], 2: [4, 2], 5: [4, 2], 6: [6, 3], 10: [8, 4], 14: [10, 5], 18: [12, 6], 20: [12, 6] };
  for (const [level, [known, items]] of Object.entries(expected)) {
    assert.deepEqual([levels[level].infusions_known, levels[level].infused_items], [known, items], `L${level}`);
  }
  // The attunement limit the sheet derives: 3, raised to 4, 5 and 6.
  const limitAt = (level) => {
    let limit = 3;
    for (let l = 1; l <= level; l++) {
      for (const f of levels[String(l)].features ?? []) if (f.attunement_limit > limit) limit = f.attunement_limit;
    }
    return limit;
  };
  assert.deepEqual([1, 9, 10, 13, 14, 17, 18, 20].map(limitAt), [3, 3, 4, 4, 5, 5, 6, 6]);
  // The subclass step opens at 3 because the progression names the unlock level.
  for (const sub of Object.values(progression.artificer.subclasses)) assert.equal(sub.subclass_unlock_level, 3);
});
