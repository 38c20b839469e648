// Thirteen characters made by the wizard's own assembly and carried from level 1 to 20 by its
// level-up, choosing at every level what the wizard asks; each level is checked against the
// rules' own tables (the SRD level table beside the repository where it has the class, our
// facts otherwise; without the SRD files the class tables of our own data stand in).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { loadWizard, missingAreas, readArea } from '../support/wizard_node.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

// The SRD facts beside the repository (or where NYMRA_SRD_SOURCE points), when present.
function srdDir() {
  if (process.env.NYMRA_SRD_SOURCE) return fs.existsSync(path.join(process.env.NYMRA_SRD_SOURCE, 'Levels.json')) ? process.env.NYMRA_SRD_SOURCE : null;
  for (let dir = ROOT; dir !== path.dirname(dir); dir = path.dirname(dir)) {
    const cand = path.join(path.dirname(dir), 'shared', 'srd-source');
    if (fs.existsSync(path.join(cand, 'Levels.json'))) return cand;
  }
  return null;
}
const SRD_DIR = srdDir();
const skip = missingAreas('races', 'classes', 'backgrounds', 'skills', 'srd_equipment', 'class_progression', 'spells');

const W = loadWizard();
const { Finalize: F, SpellsPicker: SP, Rules: R, Grants: G } = W;

// Facts of the tables the SRD level file lacks (the artificer, the eldritch knight, the arcane
// trickster): slots by level as lists, cantrips and known spells by level.
const HALF_UP = [[2], [2], [3], [3], [4, 2], [4, 2], [4, 3], [4, 3], [4, 3, 2], [4, 3, 2], [4, 3, 3], [4, 3, 3],
  [4, 3, 3, 1], [4, 3, 3, 1], [4, 3, 3, 2], [4, 3, 3, 2], [4, 3, 3, 3, 1], [4, 3, 3, 3, 1], [4, 3, 3, 3, 2], [4, 3, 3, 3, 2]];
const THIRD = [[], [], [2], [3], [3], [3], [4, 2], [4, 2], [4, 2], [4, 3], [4, 3], [4, 3], [4, 3, 2], [4, 3, 2], [4, 3, 2],
  [4, 3, 3], [4, 3, 3], [4, 3, 3], [4, 3, 3, 1], [4, 3, 3, 1]];
const THIRD_KNOWN = [0, 0, 3, 4, 4, 4, 5, 6, 6, 7, 8, 8, 9, 10, 10, 11, 11, 11, 12, 13];
const OWN_FACTS = {
  artificer: (l) => ({ slots: HALF_UP[l - 1], cantrips: l >= 14 ? 4 : l >= 10 ? 3 : 2, known: null }),
  eldritch_knight: (l) => ({ slots: THIRD[l - 1], cantrips: l < 3 ? 0 : l >= 10 ? 3 : 2, known: THIRD_KNOWN[l - 1] }),
  arcane_trickster: (l) => ({ slots: THIRD[l - 1], cantrips: l < 3 ? 0 : l >= 10 ? 4 : 3, known: THIRD_KNOWN[l - 1] }),
};

// One character per class, each with choices that exercise a rule (CON raised at ASIs, races
// that give skills, cantrips or hit points, subclasses with their own spells or grants).
const CASES = [
  { cls: 'artificer', race: 'gnome', subrace: 'rock', bg: 'sage', sub: 'alchemist', raise: ['INT', 'CON'] },
  { cls: 'barbarian', race: 'half-orc', bg: 'outlander', sub: 'berserker', raise: ['CON', 'STR'] },
  { cls: 'bard', race: 'half-elf', bg: 'entertainer', sub: 'lore', raise: ['CHA', 'CON'], halfElf: true },
  { cls: 'cleric', race: 'dwarf', subrace: 'hill', bg: 'acolyte', sub: 'life', raise: ['WIS', 'CON'] },
  { cls: 'druid', race: 'elf', subrace: 'wood', bg: 'hermit', sub: 'land', land: 'forest', raise: ['WIS', 'CON'] },
  { cls: 'fighter', race: 'human', bg: 'soldier', sub: 'eldritch_knight', raise: ['CON', 'STR'] },
  { cls: 'monk', race: 'human', bg: 'acolyte', sub: 'open_hand', raise: ['CON', 'DEX'] },
  { cls: 'paladin', race: 'dragonborn', subrace: 'red', bg: 'noble', sub: 'devotion', raise: ['CHA', 'CON'] },
  { cls: 'ranger', race: 'elf', subrace: 'wood', bg: 'folk_hero', sub: 'hunter', raise: ['CON', 'DEX'] },
  { cls: 'rogue', race: 'halfling', subrace: 'lightfoot', bg: 'criminal', sub: 'arcane_trickster', raise: ['CON', 'INT'] },
  { cls: 'sorcerer', race: 'tiefling', bg: 'charlatan', sub: 'draconic', raise: ['CON', 'CHA'] },
  { cls: 'warlock', race: 'elf', subrace: 'drow', bg: 'criminal', sub: 'fiend', raise: ['CHA', 'CON'] },
  { cls: 'wizard', race: 'elf', subrace: 'high', bg: 'sage', sub: 'evocation', raise: ['INT', 'CON'] },
];

const BASE = { STR: 14, DEX: 13, CON: 13, INT: 12, WIS: 10, CHA: 8 };
// Classes that prepare their spells: the share of the class level their limit counts.
const PREPARES = { artificer: 0.5, cleric: 1, druid: 1, paladin: 0.5, wizard: 1 };
const PRIMARY = { artificer: 'INT', barbarian: 'STR', bard: 'CHA', cleric: 'WIS', druid: 'WIS', fighter: 'STR', monk: 'DEX',
  paladin: 'CHA', ranger: 'DEX', rogue: 'DEX', sorcerer: 'CHA', warlock: 'CHA', wizard: 'INT' };

function world() {
  const areas = {};
  for (const a of ['races', 'classes', 'backgrounds', 'skills', 'class_progression', 'spells']) areas[a] = readArea(a);
  const srd = (file) => (SRD_DIR ? JSON.parse(fs.readFileSync(path.join(SRD_DIR, file), 'utf8')) : []);
  const levels = srd('Levels.json');
  const srdClasses = srd('Classes.json');
  const srdSubclasses = srd('Subclasses.json');
  return { ...areas, levels, srdClasses, srdSubclasses };
}

// 15 goes to the class's main ability.
function baseScores(cls) { return { ...BASE, [PRIMARY[cls]]: 15 }; }

// The picks the spells step would allow: the targets, from the open spells not known yet. A class
// that prepares may pick any number at creation: it takes every one open (its level-ups offer
// cantrips only).
function spellPicks(w, classProg, c, level, mode, known, subclass) {
  const info = SP.getCasterInfo(classProg, c.cls, level, subclass);
  if (!info.isCaster) return { cantrips: [], spells: [] };
  const t = SP.spellStepTargets(info, mode, known.counts);
  const open = SP.filterClassSpells(w.spells, SP.spellListOf(c.cls, subclass), SP.maxSpellLevelForCaster(classProg, level, subclass));
  const fresh = (s, list) => !list.includes(s.id);
  return {
    cantrips: open.filter((s) => s.level === 0 && fresh(s, known.cantrips)).slice(0, t.targetCantrips).map((s) => s.id),
    spells: open.filter((s) => s.level > 0 && fresh(s, known.spells)).slice(0, t.spellsFree ? (mode === 'create' ? Infinity : 0) : t.targetSpells).map((s) => s.id),
  };
}

function skillPicks(pool, taken, n) { return pool.filter((id) => !taken.includes(id)).slice(0, n); }

// The create draft of a character that starts at `startingLevel`: the cantrips of level 1 and,
// for a class that prepares, every spell open at the starting level (known casters take those
// of level 1; the chain asks for the rest).
function createDraft(w, c, startingLevel = 1) {
  const cls = w.classes.find((x) => x.id === c.cls);
  const bg = w.backgrounds.find((b) => b.id === c.bg);
  const race = w.races.find((r) => r.id === c.race);
  const subrace = race.subraces ? race.subraces.find((s) => s.id === c.subrace) : null;
  const rg = G.raceGrants(race, subrace);
  const taken = bg.skills.concat(rg.skills);
  const raceSkillPicks = skillPicks(w.skills.map((s) => s.id), taken, rg.skillChoice);
  const sub = cls.subclasses[0].level === 1 ? c.sub : null;
  const classProg = w.class_progression[c.cls];
  const racialPick = rg.cantripChoice ? 'light' : null;
  const known = SP.knownOf({ spells: { cantrips_known: rg.cantrips.concat(racialPick ? [racialPick] : []) } }, rg);
  const picks = spellPicks(w, classProg, c, 1, 'create', known, sub);
  if (SP.getCasterInfo(classProg, c.cls, startingLevel, sub).isPrepared) picks.spells = spellPicks(w, classProg, c, startingLevel, 'create', known, sub).spells;
  return { mode: 'create', data: {
    race: c.race, subrace: c.subrace || null, class: c.cls, subclass: sub, background: c.bg, startingLevel,
    stats: baseScores(c.cls), statsMethod: 'standard_array',
    ability_bonus_pick: c.halfElf ? { STR: 0, DEX: 1, CON: 1, INT: 0, WIS: 0, CHA: 0 } : null,
    skillProficiencies: skillPicks(cls.skills.from, taken.concat(raceSkillPicks), cls.skills.choose),
    raceSkillPicks, raceCantripPick: racialPick, raceToolPick: rg.toolChoice ? rg.toolChoice[0] : null,
    equipmentChoices: [], cantripsKnownIds: picks.cantrips, spellsKnownIds: picks.spells,
    identity: { name: 'Проба', appearance: {} },
  } };
}

const create = (w, c) => F.assemble(createDraft(w, c));

// The level-up draft of the choices the wizard asks for at a level.
function levelupDraft(w, c, doc, toLevel) {
  const cls = w.classes.find((x) => x.id === c.cls);
  const classProg = w.class_progression[c.cls];
  const entry = doc.identity.classes[0];
  const race = w.races.find((r) => r.id === c.race);
  const subrace = race.subraces ? race.subraces.find((s) => s.id === c.subrace) : null;
  const draft = { mode: 'levelup', forClassId: c.cls, fromLevel: toLevel - 1, toLevel, hp: { method: 'average', rollResult: null }, asi: null, subclass: null };
  if (cls.asi_levels.includes(toLevel)) {
    const n = cls.asi_levels.indexOf(toLevel);
    const want = c.raise[n % 2];
    const k = doc.stats[want] <= 18 ? want : (c.raise.find((x) => doc.stats[x] <= 18) || 'WIS');
    draft.asi = { type: 'plus2', ability: k };
  }
  if (!entry.subclass && R.subclassUnlockLevels(c.cls, classProg).includes(toLevel)) draft.subclass = c.sub;
  const subclass = draft.subclass || entry.subclass || null;
  // The land of the circle, asked with it (or from a druid stored without one).
  if (R.subclassLands(w.classes, c.cls, subclass).length && !entry.land) draft.land = c.land;
  // The spell of each mystic arcanum reached and not chosen yet: the first of its circle.
  for (const pick of SP.missingFeatureSpells(doc, classProg, toLevel)) {
    const spell = w.spells.find((s) => s.level === pick.level && s.classes.includes(c.cls));
    draft.featureSpellPicks = Object.assign({}, draft.featureSpellPicks, { [pick.level]: spell.id });
  }
  const sg = G.subclassGrants(subclass, toLevel);
  if (G.subclassGrantsArriveAt(subclass, toLevel) && sg.skillChoice) {
    draft.skillPicks = Object.keys(doc.skills).filter((id) => doc.skills[id].proficiency === 'none').slice(0, sg.skillChoice);
  }
  if (G.subclassGrantsArriveAt(subclass, toLevel) && sg.cantripChoice) {
    draft.subclassCantripPick = SP.filterClassSpells(w.spells, sg.cantripChoice, 0).find((s) => !doc.spells.cantrips_known.includes(s.id)).id;
  }
  if (SP.levelupNeedsSpells(classProg, c.cls, toLevel - 1, toLevel, subclass)) {
    const extra = G.extraCantrips(G.raceGrants(race, subrace), G.subclassGrants(subclass, toLevel - 1));
    const picks = spellPicks(w, classProg, c, toLevel, 'levelup', SP.knownOf(doc, extra), subclass);
    draft.cantripsKnownIds = picks.cantrips;
    draft.spellsKnownIds = picks.spells;
  }
  return draft;
}

function levelUp(w, c, doc, toLevel) {
  const race = w.races.find((r) => r.id === c.race);
  const subrace = race.subraces ? race.subraces.find((s) => s.id === c.subrace) : null;
  const cls = w.classes.find((x) => x.id === c.cls);
  return F.applyLevelupDelta(doc, levelupDraft(w, c, doc, toLevel), { cls_data: cls, classProg: w.class_progression[c.cls], race, subrace });
}

// The SRD's row of a class at a level, and what the character should hold there.
function expected(w, c, doc, level) {
  const row = w.levels.find((l) => l.class.index === c.cls && l.level === level && !l.subclass);
  const own = OWN_FACTS[c.sub] && level >= 3 ? OWN_FACTS[c.sub](level) : (OWN_FACTS[c.cls] ? OWN_FACTS[c.cls](level) : null);
  let slots = [];
  let cantrips = 0;
  let known = null;
  if (own) ({ slots, cantrips, known } = own);
  else if (!SRD_DIR) {
    const own = (w.class_progression[c.cls].spell_slots || []).find((r) => r.level === level);
    if (own) {
      slots = own.slots ? own.slots.slice() : Array.from({ length: own.slot_level || 0 }, (_, i) => (i === own.slot_level - 1 ? own.slot_count : 0));
      cantrips = own.cantrips || 0;
      known = c.cls === 'wizard' ? 6 + 2 * (level - 1) : (own.spells_known ?? null);
    }
  } else if (row && row.spellcasting) {
    for (let i = 1; i <= 9; i++) if (row.spellcasting['spell_slots_level_' + i]) slots[i - 1] = row.spellcasting['spell_slots_level_' + i];
    slots = Array.from(slots, (n) => n || 0);
    cantrips = row.spellcasting.cantrips_known || 0;
    known = c.cls === 'wizard' ? 6 + 2 * (level - 1) : (row.spellcasting.spells_known ?? null);
  }
  return { row, slots, cantrips, known };
}

// Steps of one ability whose text the rules replace once the next step is reached (the rage
// count, the sneak attack dice...); the first feature of each ability keeps its text. Every other
// feature's text stays on the sheet for good.
const REPLACED_STEPS = [
  ['experimental_elixir_2', 'experimental_elixir_3'],
  ['rage_3', 'rage_4', 'rage_5', 'rage_6', 'primal_champion'], ['rage_damage_3', 'rage_damage_4'], ['brutal_critical_2', 'brutal_critical_3'],
  ['bardic_inspiration_d8', 'bardic_inspiration_d10', 'bardic_inspiration_d12'], ['song_of_rest_d8', 'song_of_rest_d10', 'song_of_rest_d12'],
  ['magical_secrets_2', 'magical_secrets_3'],
  ['channel_divinity_2', 'channel_divinity_3'], ['destroy_undead_1', 'destroy_undead_2', 'destroy_undead_3', 'destroy_undead_4'],
  ['wild_shape_2', 'wild_shape_3'],
  ['indomitable_2', 'indomitable_3'], ['extra_attack_2', 'extra_attack_3'],
  ['martial_arts_d6', 'martial_arts_d8', 'martial_arts_d10'],
  ['unarmored_movement_15', 'unarmored_movement_20', 'unarmored_movement_25', 'unarmored_movement_30'],
  ['favored_enemy_2', 'favored_enemy_3'], ['natural_explorer_2', 'natural_explorer_3'],
  ['sneak_attack_2d6', 'sneak_attack_3d6', 'sneak_attack_4d6', 'sneak_attack_5d6', 'sneak_attack_6d6', 'sneak_attack_7d6', 'sneak_attack_8d6', 'sneak_attack_9d6', 'sneak_attack_10d6'],
  ['metamagic_2', 'metamagic_3'],
  ['eldritch_invocations_3', 'eldritch_invocations_4', 'eldritch_invocations_5', 'eldritch_invocations_6', 'eldritch_invocations_7', 'eldritch_invocations_8'],
];

// The texts of the class's and the subclass's features up to the level that the rules keep.
function keptTexts(w, c, level, subclass) {
  const prog = w.class_progression[c.cls];
  const all = prog.features.concat(subclass ? prog.subclasses[subclass].features : []).filter((f) => f.level <= level);
  const reached = new Set(all.map((f) => f.id));
  const replaced = (id) => REPLACED_STEPS.some((steps) => steps.includes(id) && steps.slice(steps.indexOf(id) + 1).some((later) => reached.has(later)));
  return all.filter((f) => !replaced(f.id)).map((f) => [f.id, W.FeatureUses.textAt(f, level)]);
}

// The spells the subclass keeps prepared by a class level, from the class data's rows (those of
// the character's land only).
function alwaysPreparedAt(w, cls, subclass, level, land) {
  const sub = subclass ? w.class_progression[cls].subclasses[subclass] : null;
  return [...new Set(((sub && sub.always_prepared) || []).filter((r) => r.level <= level && (r.land === undefined || r.land === land)).flatMap((r) => r.spells))];
}

// The SRD's circle spells of a land that a druid of the level has (our class data's rows
// without the SRD files).
function circleSpellsAt(w, land, level) {
  const srd = w.srdSubclasses.find((s) => s.index === 'land');
  if (!srd) return alwaysPreparedAt(w, 'druid', 'land', level, land);
  const ids = srd.spells.filter((e) => e.prerequisites.some((p) => p.index === 'circle-of-the-land-' + land)
    && e.prerequisites.some((p) => p.type === 'level' && Number(p.index.split('-').pop()) <= level)).map((e) => e.spell.index.replace(/-/g, '_'));
  return [...new Set(ids)];
}

// The circles of the mystic arcanum a warlock of the level has, by the SRD's level table (our
// class data's features without it).
function arcanumCirclesAt(w, level) {
  const row = w.levels.find((l) => l.class.index === 'warlock' && l.level === level && !l.subclass);
  if (row) return [6, 7, 8, 9].filter((n) => row.class_specific['mystic_arcanum_level_' + n] > 0);
  return w.class_progression.warlock.features.filter((f) => f.spell_pick && f.level <= level).map((f) => f.spell_pick.level);
}

// The spells class features give, against the rules at the level: a warlock holds one spell of
// each arcanum circle reached (a warlock spell of that circle, outside its known spells), cast
// with the arcanum's own use (one, regained on a long rest); a Land druid has its land's circle
// spells known and prepared, outside the limit. Gives the faults found.
function featureSpellFaults(w, c, doc, level) {
  const at = `${c.cls}${c.land ? ' (' + c.land + ')' : ''} L${level}`;
  const faults = [];
  const held = (doc.spells && doc.spells.arcanum) || [];
  if (c.cls === 'warlock') {
    const circles = arcanumCirclesAt(w, level);
    if (JSON.stringify(held.map((r) => r.level)) !== JSON.stringify(circles)) faults.push(`${at}: arcanum circles ${held.map((r) => r.level)}, the rules ${circles}`);
    for (const r of held) {
      const spell = w.spells.find((s) => s.id === r.id);
      if (!spell || spell.level !== r.level || !spell.classes.includes('warlock')) faults.push(`${at}: arcanum ${r.id} is no warlock spell of circle ${r.level}`);
      if (doc.spells.spells_known.includes(r.id)) faults.push(`${at}: arcanum ${r.id} counted among the known spells`);
      const feature = w.class_progression.warlock.features.find((f) => f.spell_pick && f.spell_pick.level === r.level);
      const use = globalThis.NymraSpellsKnown.featureSpells(doc, w.class_progression).find((x) => x.id === r.id);
      if (!feature || !use || !use.uses || use.uses.max !== 1 || use.recovery !== 'long_rest') faults.push(`${at}: arcanum ${r.id} has no use of its own: ${JSON.stringify(use)}`);
    }
  } else if (held.length) faults.push(`${at}: an arcanum ${JSON.stringify(held)}`);
  if (c.sub === 'land' && doc.identity.classes[0].subclass === 'land') {
    if (doc.identity.classes[0].land !== c.land) faults.push(`${at}: land ${doc.identity.classes[0].land}`);
    const want = circleSpellsAt(w, c.land, level);
    const sp = doc.spells;
    const lacking = want.filter((id) => !sp.spells_known.includes(id) || !sp.spells_prepared.includes(id));
    if (lacking.length) faults.push(`${at}: circle spells ${lacking} not known and prepared`);
    const always = globalThis.NymraSpellsKnown.alwaysPrepared(doc, w.class_progression);
    if (JSON.stringify([...always].sort()) !== JSON.stringify([...want].sort())) faults.push(`${at}: outside the limit ${always}, the rules ${want}`);
  }
  return faults;
}

function tracker(w, c, doc, rootId) {
  const prog = w.class_progression[c.cls];
  const all = prog.features.concat(...Object.values(prog.subclasses).map((s) => s.features));
  const names = all.filter((f) => f.id === rootId || f.upgrades === rootId).map((f) => f.name_ru);
  const found = doc.features.filter((f) => f.source === 'class' && f.uses && names.includes(f.name));
  assert.ok(found.length <= 1, `${c.cls} L${doc.identity.classes[0].level}: one ${rootId} tracker, found ${found.length}`);
  return found[0] ? found[0].uses.max : null;
}

test('thirteen classes from level 1 to 20: hit points, bonus, saves, skills, slots, spells and uses', { skip, timeout: 60000 }, async () => {
  const w = world();
  for (const c of CASES) {
    const cls = w.classes.find((x) => x.id === c.cls);
    const srdClass = w.srdClasses.find((x) => x.index === c.cls);
    const race = w.races.find((r) => r.id === c.race);
    const subrace = race.subraces ? race.subraces.find((s) => s.id === c.subrace) : null;
    const rg = G.raceGrants(race, subrace);
    let doc = await create(w, c);
    let before = doc.stats;
    const saves = srdClass ? srdClass.saving_throws.map((s) => s.index.toUpperCase()) : cls.saving_throws.map((s) => R.abilityKey(s));
    for (let level = 1; level <= 20; level++) {
      if (level > 1) doc = levelUp(w, c, doc, level);
      const at = `${c.cls} L${level}`;
      const { row, slots, cantrips, known } = expected(w, c, doc, level);
      const con = R.statMod(doc.stats.CON);
      const perLevel = (c.race === 'dwarf' && c.subrace === 'hill' ? 1 : 0) + (c.sub === 'draconic' ? 1 : 0);
      const die = cls.hit_die;
      assert.equal(doc.combat.hp.max, die + (level - 1) * (die / 2 + 1) + level * (con + perLevel), `${at}: hit points`);
      assert.deepEqual([doc.combat.hit_dice.max, doc.identity.classes[0].level], [level, level], `${at}: hit dice`);
      if (row) assert.equal(R.profBonus(level), row.prof_bonus, `${at}: proficiency bonus`);
      // Diamond Soul gives the monk every save from 14, Slippery Mind the rogue WIS from 15.
      const extraSaves = { monk: level >= 14 ? ['STR', 'DEX', 'CON', 'INT', 'WIS', 'CHA'] : [], rogue: level >= 15 ? ['WIS'] : [] }[c.cls] || [];
      assert.deepEqual(Object.keys(doc.saves).filter((k) => doc.saves[k]).sort(), [...new Set(saves.concat(extraSaves))].sort(), `${at}: saves`);
      const skills = cls.skills.choose + 2 + rg.skills.length + rg.skillChoice + (c.sub === 'lore' && level >= 3 ? 3 : 0);
      assert.equal(Object.values(doc.skills).filter((s) => s.proficiency === 'proficiency').length, skills, `${at}: skills`);
      assert.deepEqual(doc.spells.slots.map((s) => [s.level, s.max, s.current]), slots.flatMap((n, i) => (n ? [[i + 1, n, n]] : [])), `${at}: slots`);
      // The race's cantrips, and the Circle of the Land's druid cantrip from level 2.
      const racial = rg.cantrips.length + (rg.cantripChoice ? 1 : 0) + (c.sub === 'land' && level >= 2 ? 1 : 0);
      assert.equal(doc.spells.cantrips_known.length, cantrips + racial, `${at}: cantrips`);
      assert.equal(new Set(doc.spells.cantrips_known).size, doc.spells.cantrips_known.length, `${at}: no cantrip twice`);
      if (known !== null) assert.equal(doc.spells.spells_known.length, known, `${at}: spells known`);
      // A preparing class starts with its limit prepared (modifier + level, or half the level,
      // at least 1), the first picked first, and its subclass's spells of the levels reached
      // known and prepared beside them; any other class has every known spell ready.
      const book = doc.spells.spells_known;
      assert.deepEqual(featureSpellFaults(w, c, doc, level), [], `${at}: the spells of class features`);
      if (PREPARES[c.cls]) {
        const always = alwaysPreparedAt(w, c.cls, doc.identity.classes[0].subclass, level, doc.identity.classes[0].land);
        const prepared = doc.spells.spells_prepared;
        assert.deepEqual(always.filter((id) => !book.includes(id) || !prepared.includes(id)), [], `${at}: the subclass's spells are known and prepared`);
        const limit = Math.max(1, R.statMod(doc.stats[PRIMARY[c.cls]]) + Math.floor(level * PREPARES[c.cls]));
        const counted = prepared.filter((id) => !always.includes(id));
        assert.ok(counted.length <= limit, `${at}: ${counted.length} prepared besides the subclass's, limit ${limit}`);
        assert.deepEqual(counted, book.filter((id) => !always.includes(id)).slice(0, limit), `${at}: the first picked are prepared`);
      } else {
        assert.deepEqual(doc.spells.spells_prepared, book, `${at}: every known spell is ready`);
      }
      const unarmored = { barbarian: 10 + con, monk: 10 + R.statMod(doc.stats.WIS), sorcerer: 13 }[c.cls] || 10;
      assert.equal(doc.combat.ac.base, unarmored, `${at}: armour class without armour`);
      const fast = { monk: [0, 10, 10, 10, 10, 15, 15, 15, 15, 20, 20, 20, 20, 25, 25, 25, 25, 30, 30, 30][level - 1], barbarian: level >= 5 ? 10 : 0 }[c.cls] || 0;
      assert.equal(doc.combat.speed.walk, ((subrace && subrace.speed) || race.speed || 30) + fast, `${at}: walking speed`);
      const cs = row && row.class_specific ? row.class_specific : {};
      const cha = R.statMod(doc.stats.CHA);
      const uses = {
        barbarian: level < 20 ? { rage: cs.rage_count } : {},
        bard: { bardic_inspiration: Math.max(1, cha) },
        cleric: level >= 2 ? { channel_divinity: cs.channel_divinity_charges } : {},
        fighter: Object.assign(level >= 2 ? { action_surge: cs.action_surges } : {}, level >= 9 ? { indomitable: cs.indomitable_uses } : {}),
        monk: level >= 2 ? { ki: cs.ki_points ?? level } : {},
        paladin: { lay_on_hands: 5 * level, divine_sense: 1 + cha },
        sorcerer: level >= 2 ? { font_of_magic: cs.sorcery_points ?? level } : {},
      }[c.cls] || {};
      for (const [id, max] of Object.entries(uses)) if (max !== undefined) assert.equal(tracker(w, c, doc, id), max, `${at}: uses of ${id}`);
      // Capstones without a limit: the tracker gives way to the feature's text with the note.
      const unlimited = { barbarian: 'rage', druid: 'wild_shape' }[c.cls];
      if (unlimited && level === 20) {
        assert.equal(tracker(w, c, doc, unlimited), null, `${at}: no tracker of ${unlimited}`);
        const first = w.class_progression[c.cls].features.find((f) => f.id === unlimited);
        const rec = doc.features.find((f) => f.name === first.name_ru);
        assert.ok(rec && rec.uses === null && rec.description.startsWith(W.FeatureUses.textAt(first, level)) && /не ограничены/.test(rec.description), `${at}: ${unlimited} unlimited`);
      }
      const texts = doc.features.map((f) => f.description).join('\n\n');
      for (const [id, text] of keptTexts(w, c, level, doc.identity.classes[0].subclass || null)) assert.ok(texts.includes(text), `${at}: the text of ${id} is kept`);
      // The numbers in the texts that grow with the level are the table's.
      const grown = { barbarian: [cs.rage_damage_bonus, (n) => '+' + n + ' к урону'], bard: [cs.bardic_inspiration_die, (n) => 'кость вдохновения d' + n] }[c.cls];
      if (grown && grown[0] !== undefined) assert.ok(texts.includes(grown[1](grown[0])), `${at}: the texts read ${grown[1](grown[0])}`);
      if (c.cls === 'barbarian' && level === 20) assert.deepEqual([doc.stats.STR, doc.stats.CON], [Math.min(24, before.STR + 4), Math.min(24, before.CON + 4)], `${at}: Primal Champion`);
      before = doc.stats;
    }
  }
});

// A class that prepares, created above level 1, is stored at level 1 and carried up by the chain
// of level-ups (`run`, then `runLevelup` level by level, as the pages do). It ends at its
// starting level with every spell it picked there, each written at the first level of the chain
// that casts it (no stored level holds a spell it cannot cast), prepared within the sheet's limit.
test('classes that prepare, created at 2, 5, 11 and 20, end with the spells picked for their starting level', { skip, timeout: 60000 }, async () => {
  const w = world();
  const byId = new Map(w.spells.map((s) => [s.id, s]));
  for (const cls of ['cleric', 'druid', 'artificer', 'paladin']) {
    for (const startingLevel of [2, 5, 11, 20]) {
      const c = CASES.find((x) => x.cls === cls);
      const at = `${cls} from ${startingLevel}`;
      const store = new Map();
      globalThis.localStorage = { getItem: (k) => (store.has(k) ? store.get(k) : null), setItem: (k, v) => store.set(k, String(v)), removeItem: (k) => store.delete(k) };
      let stored = null;
      const visited = [];
      globalThis.NymraAPI = { loadSRD: async (area) => readArea(area), loadCharacter: async () => structuredClone(stored), saveCharacter: async (d) => { stored = structuredClone(d); } };
      F.env.go = (url) => visited.push(url);

      const draft = createDraft(w, c, startingLevel);
      const picked = draft.data.spellsKnownIds;
      const classProg = w.class_progression[cls];
      const top = SP.maxSpellLevelForCaster(classProg, startingLevel, null);
      assert.ok(picked.some((id) => byId.get(id).level === top), `${at}: spells of circle ${top} are picked`);
      await F.run(draft);
      for (let level = 1; level <= startingLevel; level++) {
        if (level > 1) await F.runLevelup(levelupDraft(w, c, stored, level));
        const sp = stored.spells;
        const castable = SP.maxSpellLevelForCaster(classProg, level, stored.identity.classes[0].subclass || null);
        const missing = picked.filter((id) => byId.get(id).level <= castable && !sp.spells_known.includes(id));
        const beyond = sp.spells_known.filter((id) => !(byId.get(id).level <= castable));
        assert.deepEqual([missing, beyond], [[], []], `${at}, L${level}: every pick it casts (up to circle ${castable}) is written, none it cannot cast`);
        const limit = globalThis.NymraSpellsKnown.preparedLimit(stored, W.PreparedSpells.castingScore(stored));
        // The subclass's own spells are prepared besides the limit.
        const always = alwaysPreparedAt(w, cls, stored.identity.classes[0].subclass, level, stored.identity.classes[0].land);
        const count = globalThis.NymraSpellsKnown.preparedCount(stored, always);
        assert.ok(count <= limit && sp.spells_prepared.every((id) => sp.spells_known.includes(id)), `${at}, L${level}: ${count} prepared, limit ${limit}`);
        assert.equal(count, Math.min(limit, sp.spells_known.filter((id) => !always.includes(id)).length), `${at}, L${level}: the room of the limit is filled`);
      }
      assert.equal(stored.identity.classes[0].level, startingLevel, at);
      assert.equal(visited.at(-1), '/play?from=wizard&levelup=ok', at);
      assert.deepEqual([store.get(W.State.TARGET_KEY), store.get(W.State.CHAIN_SPELLS_KEY)], [undefined, undefined], `${at}: the chain leaves nothing behind`);
    }
  }
});

// A warlock and a Land druid of each land, created at every starting level 1–20 (stored at 1 and
// carried up by the chain of level-ups, as the pages do) and levelled on by hand to 20: at every
// level the arcanum and the circle spells are those of the rules.
test('the spells of class features: a warlock and a Land druid of each land, created at every level and levelled to 20', { skip, timeout: 300000 }, async () => {
  const w = world();
  const lands = w.classes.find((x) => x.id === 'druid').subclasses.find((s) => s.id === 'land').lands.map((l) => l.id);
  assert.deepEqual([...lands].sort(), ['arctic', 'coast', 'desert', 'forest', 'grassland', 'mountain', 'swamp']);
  const cases = [CASES.find((x) => x.cls === 'warlock')].concat(lands.map((land) => Object.assign({}, CASES.find((x) => x.cls === 'druid'), { land })));
  const faults = [];
  let levelUps = 0;
  for (const c of cases) {
    for (let startingLevel = 1; startingLevel <= 20; startingLevel++) {
      const store = new Map();
      globalThis.localStorage = { getItem: (k) => (store.has(k) ? store.get(k) : null), setItem: (k, v) => store.set(k, String(v)), removeItem: (k) => store.delete(k) };
      let stored = null;
      globalThis.NymraAPI = { loadSRD: async (area) => readArea(area), loadCharacter: async () => structuredClone(stored), saveCharacter: async (d) => { stored = structuredClone(d); } };
      F.env.go = () => {};
      await F.run(createDraft(w, c, startingLevel));
      for (let level = 1; level <= 20; level++) {
        if (level > 1) { await F.runLevelup(levelupDraft(w, c, stored, level)); levelUps++; }
        faults.push(...featureSpellFaults(w, c, stored, level).map((f) => `from ${startingLevel}, ${f}`));
      }
    }
  }
  assert.equal(levelUps, cases.length * 20 * 19);
  assert.deepEqual(faults, []);
});
