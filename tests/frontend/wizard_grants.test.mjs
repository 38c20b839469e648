// What races, subclasses and classes give by themselves, feature trackers through upgrades,
// and the inventory details a player meets at the table (ammunition weight, category picks).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadWizard, missingAreas, readArea } from '../support/wizard_node.mjs';

const W = loadWizard();
const { Finalize: F, SRD, Rules: R, FeatureUses: FU, SpellsPicker: SP } = W;
const AREAS = ['races', 'classes', 'backgrounds', 'skills', 'srd_equipment', 'class_progression', 'spells'];
const skip = missingAreas(...AREAS);

function useProjectData() {
  globalThis.NymraAPI = { loadSRD: async (area) => readArea(area) };
  SRD.resetCache();
}

function draft(data) {
  return { mode: 'create', data: Object.assign({
    race: 'human', subrace: null, class: 'fighter', subclass: null, background: 'soldier', startingLevel: 1,
    stats: { STR: 15, DEX: 14, CON: 13, INT: 12, WIS: 10, CHA: 8 }, statsMethod: 'standard_array',
    skillProficiencies: [], equipmentChoices: [], identity: { name: 'Проба', appearance: {} },
  }, data) };
}
const proficient = (doc) => Object.keys(doc.skills).filter((k) => doc.skills[k].proficiency === 'proficiency').sort();

test('races, subclasses and classes write their fixed grants and the player\'s picks', { skip }, async () => {
  useProjectData();
  const cases = [
    [{ race: 'half-orc' }, (d) => {
      assert.deepEqual(proficient(d), ['athletics', 'intimidation']);
      assert.deepEqual(d.features.find((f) => f.source === 'race' && f.uses).uses, { max: 1, recovery: 'long_rest' }, 'relentless endurance is a tracker');
    }],
    [{ race: 'dragonborn', subrace: 'red' }, (d) => assert.deepEqual(d.features.find((f) => f.source === 'race' && f.uses).uses, { max: 1, recovery: 'short_rest' }, 'the breath weapon')],
    [{ race: 'elf', subrace: 'high', raceCantripPick: 'fire_bolt' }, (d) => {
      assert.deepEqual(proficient(d), ['athletics', 'intimidation', 'perception']);
      assert.deepEqual(d.spells.cantrips_known, ['fire_bolt']);
      assert.ok(['longswords', 'shortswords', 'shortbows', 'longbows'].every((w) => d.proficiencies.weapons.includes(w)));
    }],
    [{ race: 'elf', subrace: 'drow' }, (d) => {
      assert.deepEqual(d.spells.cantrips_known, ['dancing_lights']);
      assert.ok(d.proficiencies.weapons.includes('hand_crossbows'));
    }],
    [{ race: 'tiefling', class: 'wizard', cantripsKnownIds: ['light'] }, (d) => assert.deepEqual(d.spells.cantrips_known, ['light', 'thaumaturgy'])],
    [{ race: 'dwarf', subrace: 'hill', raceToolPick: 'masons_tools' }, (d) => {
      assert.deepEqual(d.proficiencies.weapons, ['simple', 'martial', 'battleaxes', 'handaxes', 'light_hammers', 'warhammers']);
      assert.deepEqual(d.proficiencies.tools, ['gaming_set', 'land_vehicles', 'masons_tools']);
    }],
    [{ race: 'dwarf', subrace: 'hill', raceToolPick: 'lute' }, (d) => assert.ok(!d.proficiencies.tools.includes('lute'), 'a pick outside the three is ignored')],
    [{ race: 'gnome', subrace: 'rock', class: 'rogue', background: 'sage' }, (d) => assert.deepEqual(d.proficiencies.tools, ['thieves_tools', 'tinkers_tools'])],
    [{ race: 'half-elf', raceSkillPicks: ['stealth', 'arcana'], ability_bonus_pick: { STR: 1, DEX: 1, CHA: 1 } }, (d) => {
      assert.deepEqual(proficient(d), ['arcana', 'athletics', 'intimidation', 'stealth']);
      assert.deepEqual([d.stats.STR, d.stats.DEX, d.stats.CHA], [16, 15, 10], '+1 to two others; Charisma has its +2 only');
    }],
    [{ class: 'cleric', subclass: 'life', background: 'acolyte' }, (d) => assert.ok(d.proficiencies.armor.includes('heavy'))],
    [{ class: 'sorcerer', subclass: 'draconic' }, (d) => {
      assert.equal(d.combat.hp.max, 6 + 2 + 1, 'd6 + CON 14\'s +2 + the draconic resilience');
      assert.equal(d.combat.ac.base, 13, 'AC 13 + DEX without armour');
      assert.deepEqual(d.languages, ['Общий', 'Драконий'], 'the dragon ancestor\'s language');
    }],
    [{ race: 'gnome', subrace: 'forest', class: 'wizard', cantripsKnownIds: ['light'] }, (d) => assert.deepEqual(d.spells.cantrips_known, ['light', 'minor_illusion'])],
    [{ class: 'druid' }, (d) => assert.deepEqual(d.languages, ['Общий', 'Друидический'])],
    [{ class: 'rogue' }, (d) => assert.deepEqual(d.languages, ['Общий', 'Воровской'])],
    // Class tools of the player's choice: a pick outside the list, or beyond the number, is ignored.
    [{ class: 'monk', classToolPicks: ['lute', 'flute'] }, (d) => assert.deepEqual(d.proficiencies.tools, ['gaming_set', 'land_vehicles', 'lute'])],
    [{ class: 'monk', classToolPicks: ['thieves_tools'] }, (d) => assert.deepEqual(d.proficiencies.tools, ['gaming_set', 'land_vehicles'])],
    [{ class: 'bard', classToolPicks: ['drum', 'lute', 'viol'] }, (d) => assert.deepEqual(d.proficiencies.tools, ['gaming_set', 'land_vehicles', 'drum', 'lute', 'viol'])],
    [{ class: 'artificer', classToolPicks: ['smiths_tools'] }, (d) => assert.deepEqual(d.proficiencies.tools, ['thieves_tools', 'tinkers_tools', 'gaming_set', 'land_vehicles', 'smiths_tools'])],
    // The monk's kits of disguise and forgery are no artisan's tools; the artificer has its tinker's tools already.
    [{ class: 'monk', classToolPicks: ['disguise_kit', 'forgery_kit'] }, (d) => assert.deepEqual(d.proficiencies.tools, ['gaming_set', 'land_vehicles'])],
    [{ class: 'monk', classToolPicks: ['smiths_tools'] }, (d) => assert.deepEqual(d.proficiencies.tools, ['gaming_set', 'land_vehicles', 'smiths_tools'])],
    [{ class: 'artificer', classToolPicks: ['tinkers_tools', 'masons_tools'] }, (d) => assert.deepEqual(d.proficiencies.tools, ['thieves_tools', 'tinkers_tools', 'gaming_set', 'land_vehicles', 'masons_tools'])],
  ];
  for (const [data, check] of cases) check(await F.assemble(draft(data)));
});

test('a new character is not offered a tool it has from its class, background, race or the race\'s pick', { skip }, async () => {
  const classes = readArea('classes');
  const backgrounds = readArea('backgrounds');
  const races = readArea('races');
  const cls = (id) => classes.find((c) => c.id === id);
  const G = W.Grants;
  const monkTools = cls('monk').tool_choices[0].from;
  const bardTools = cls('bard').tool_choices[0].from;
  // [class, background, race, subrace, race's tool pick, the tools given, the tools left out of the choice]
  const cases = [
    ['monk', 'soldier', 'gnome', 'rock', null, ['gaming_set', 'land_vehicles', 'tinkers_tools'], ['tinkers_tools']],
    ['monk', 'soldier', 'dwarf', 'hill', 'brewers_supplies', ['gaming_set', 'land_vehicles', 'brewers_supplies'], ['brewers_supplies']],
    ['monk', 'soldier', 'human', null, null, ['gaming_set', 'land_vehicles'], []],
    // A background's instrument of no kind in particular leaves every instrument to choose.
    ['bard', 'entertainer', 'gnome', 'rock', null, ['disguise_kit', 'musical_instrument', 'tinkers_tools'], []],
    ['artificer', 'guild_artisan', 'gnome', 'rock', null, ['thieves_tools', 'tinkers_tools', 'artisans_tools'], []],
  ];
  for (const [id, bgId, raceId, subraceId, pick, given, left] of cases) {
    const race = races.find((r) => r.id === raceId);
    const rg = G.raceGrants(race, subraceId ? F.findSubrace(race, subraceId) : null);
    const at = `${id}, ${bgId}, ${raceId} ${subraceId || ''}`;
    const tools = G.givenTools(cls(id), backgrounds.find((b) => b.id === bgId), rg, pick, G.subclassGrants(null, 1));
    assert.deepEqual(tools, given, at + ': the tools given');
    const all = { monk: monkTools, bard: bardTools, artificer: cls('artificer').tool_choices[0].from }[id];
    const offered = G.offeredToolChoices(cls(id), tools);
    assert.deepEqual(offered.tool_choices, [{ choose: cls(id).tool_choices[0].choose, from: all.filter((t) => !left.includes(t)) }], at + ': the tools offered');
    assert.equal(offered.name_ru, cls(id).name_ru, at + ': the lists still name the class');
  }
  // A list left shorter than its picks asks for as many as it has.
  assert.deepEqual(G.offeredToolChoices({ tool_choices: [{ choose: 2, from: ['a', 'b'] }] }, ['a']).tool_choices, [{ choose: 1, from: ['b'] }]);
  assert.deepEqual(G.offeredToolChoices({ tool_choices: [{ choose: 1, from: ['a'] }] }, ['a']).tool_choices, []);

  // The assembly counts the same way: a stored pick of a tool the race gives fills no choice,
  // so the monk's one tool is the next pick.
  useProjectData();
  const gnome = await F.assemble(draft({ race: 'gnome', subrace: 'rock', class: 'monk', classToolPicks: ['tinkers_tools', 'smiths_tools'] }));
  assert.deepEqual(gnome.proficiencies.tools, ['gaming_set', 'land_vehicles', 'tinkers_tools', 'smiths_tools']);
});

test('an older character lacking its class\'s tool choice makes it at its next level-up', { skip }, async () => {
  useProjectData();
  await SRD.preload('xp_to_level');
  const classes = readArea('classes');
  const races = readArea('races');
  const cls = (id) => classes.find((c) => c.id === id);
  const raceOf = (id, sub) => { const race = races.find((r) => r.id === id); return [race, sub ? F.findSubrace(race, sub) : null]; };
  const older = (name, tools, race = 'human', subrace = null) => ({
    identity: { race, subrace, classes: [{ name, level: 3, subclass: '' }] }, stats: { DEX: 15, WIS: 14 },
    proficiencies: { armor: [], weapons: [], tools, vehicles: [] },
  });
  const monkTools = cls('monk').tool_choices[0].from;
  // [class, tools held, race, subrace, the picks lacking, tools still offered]
  for (const [name, tools, race, subrace, choose, offered] of [
    ['monk', [], 'human', null, 1, monkTools],
    ['monk', ['lute'], 'human', null, 0, null],
    ['monk', ['Лютня'], 'human', null, 0, null], // a chip typed on the sheet
    ['monk', ['musical_instrument'], 'human', null, 1, monkTools], // a background's instrument of no kind in particular
    ['monk', ['smiths_tools'], 'dwarf', 'hill', 1, monkTools.filter((t) => t !== 'smiths_tools')], // the dwarf's own pick
    ['monk', ['smiths_tools', 'brewers_supplies'], 'dwarf', 'hill', 0, null],
    ['monk', ['tinkers_tools'], 'gnome', 'rock', 1, monkTools.filter((t) => t !== 'tinkers_tools')], // the rock gnome's tinker
    ['bard', ['lute'], 'human', null, 2, cls('bard').tool_choices[0].from.filter((t) => t !== 'lute')],
    ['fighter', [], 'human', null, 0, null],
  ]) {
    const lacking = W.Grants.lackingToolChoices(cls(name), older(name, tools, race, subrace), ...raceOf(race, subrace), null, 4);
    const at = `${name} holding ${tools} (${race})`;
    assert.deepEqual(lacking, choose ? [{ choose, from: offered }] : [], at);
  }
  // The level-up writes the picks the lacking choice allows, and nothing for a character that has it.
  const up = (doc, picks) => F.applyLevelupDelta(doc, { forClassId: 'monk', fromLevel: 3, toLevel: 4, hp: { method: 'average' }, asi: null, classToolPicks: picks },
    { cls_data: cls('monk'), classProg: readArea('class_progression').monk, race: raceOf('human')[0] }).proficiencies.tools;
  assert.deepEqual(up(older('monk', ['gaming_set']), ['disguise_kit', 'flute']), ['gaming_set', 'flute']);
  assert.deepEqual(up(older('monk', ['gaming_set']), []), ['gaming_set']);
  assert.deepEqual(up(older('monk', ['lute']), ['flute']), ['lute'], 'a monk that has its tool gets no other');
});

test('bundled ammunition weighs one piece each; a carried pick outside its slot\'s category is left out', { skip }, async () => {
  useProjectData();
  const ranger = await F.assemble(draft({ class: 'ranger' }));
  const arrows = ranger.inventory.items.find((i) => i.name === 'Стрела');
  assert.deepEqual([arrows.qty, arrows.weight_lb, arrows.qty * arrows.weight_lb], [20, 0.05, 1]);
  const artificer = await F.assemble(draft({ class: 'artificer' }));
  const bolts = artificer.inventory.items.find((i) => i.name === 'Арбалетный болт');
  assert.equal(bolts.qty * bolts.weight_lb, 1.5, 'twenty bolts weigh 1.5 lb');

  // A fighter's martial-weapon slot holding a dagger (carried from another class) stays empty.
  const fighter = readArea('classes').find((c) => c.id === 'fighter');
  const gi = fighter.equipment_choices.findIndex((g) => g.options.some((o) => o.some((it) => it.id === 'martial_weapon')));
  const oi = fighter.equipment_choices[gi].options.findIndex((o) => o.some((it) => it.id === 'martial_weapon'));
  const pos = fighter.equipment_choices[gi].options[oi].findIndex((it) => it.id === 'martial_weapon');
  const choices = fighter.equipment_choices.map(() => ({ optionIdx: 0, resolved: [] }));
  for (const [pick, kept] of [['dagger', false], ['longsword', true]]) {
    choices[gi] = { optionIdx: oi, resolved: Object.assign([], { [pos]: pick }) };
    const doc = await F.assemble(draft({ equipmentChoices: choices }));
    const names = doc.inventory.items.map((i) => i.name);
    assert.equal(names.includes(pick === 'dagger' ? 'Кинжал' : 'Длинный меч'), kept, pick);
  }
});

test('spell picks no longer open at the starting level are not stored', { skip }, async () => {
  useProjectData();
  const spells = readArea('spells');
  const l1 = spells.find((s) => s.level === 1 && s.classes.includes('wizard')).id;
  const l2 = spells.find((s) => s.level === 2 && s.classes.includes('wizard')).id;
  const cleric = spells.find((s) => s.level === 0 && !s.classes.includes('wizard')).id;
  const doc = await F.assemble(draft({ class: 'wizard', cantripsKnownIds: ['light', cleric], spellsKnownIds: [l1, l2] }));
  assert.deepEqual(doc.spells.spells_known, [l1]);
  assert.deepEqual(doc.spells.spells_prepared, [l1]);
  assert.deepEqual(doc.spells.cantrips_known, ['light']);
});

test('feature uses follow level and scores; an upgrade takes its tracker\'s place and keeps what was spent', () => {
  const cases = [
    [{ max: 5, max_from: 'paladin_level_x5' }, { level: 7, stats: {} }, 35],
    [{ max: 4, max_from: 'cha_mod_plus_1' }, { level: 1, stats: { CHA: 16 } }, 4],
    [{ max: 4, max_from: 'cha_mod_plus_1' }, { level: 1, stats: { CHA: 8 } }, 0],
    [{ max: 3, max_from: 'cha_mod' }, { level: 1, stats: { CHA: 9 } }, 1],
    [{ max: 2, max_from: 'monk_level' }, { level: 11, stats: {} }, 11],
    [{ max: 2, max_from: 'proficiency_bonus' }, { level: 9, stats: {} }, 4],
    [{ max: 6, max_from: 'int_mod_x2' }, { level: 11, stats: { INT: 18 } }, 8],
    [{ max: 1 }, { level: 20, stats: {} }, 1],
  ];
  for (const [uses, ctx, max] of cases) assert.equal(FU.usesMax(uses, ctx), max, JSON.stringify([uses, ctx]));

  const prog = { features: [
    { id: 'rage', level: 1, name_ru: 'Ярость', description_ru: 'Что делает ярость.', uses: { max: 2, recovery: 'long_rest' } },
    { id: 'rage_3', level: 3, name_ru: 'Ярость: 3 раза', description_ru: 'Теперь три.', uses: { max: 3, recovery: 'long_rest' }, upgrades: 'rage' },
    { id: 'rage_damage_3', level: 3, name_ru: 'Урон ярости +3', description_ru: 'Урон +3.', upgrades: 'rage' },
    { id: 'sneak', level: 1, name_ru: 'Скрытая атака', description_ru: '1d6.' },
    { id: 'sneak_2', level: 3, name_ru: 'Скрытая атака (2d6)', description_ru: '2d6.', upgrades: 'sneak' },
  ] };
  const start = FU.addLevelFeatures([{ source: 'race', name: 'Ярость' }], prog, null, 1, { level: 1, stats: {} });
  start[1].uses.current = 1; // one rage spent on the sheet
  const after = FU.addLevelFeatures(start, prog, null, 3, { level: 3, stats: {} });
  assert.deepEqual(after.map((f) => f.name), ['Ярость', 'Ярость: 3 раза', 'Скрытая атака (2d6)', 'Урон ярости +3']);
  assert.deepEqual(after[1].uses, { max: 3, current: 2, recovery: 'long_rest' });
  assert.equal(after[1].description, 'Что делает ярость.\n\nТеперь три.');
  assert.equal(after[2].description, '1d6.\n\n2d6.');
  assert.equal(after[3].description, 'Урон +3.', 'an upgrade without a record of its kind is added as it is');
  assert.equal(start.length, 3, 'the list given is not changed');

  // A character kept before upgrades took their record's place holds both; they fold into one.
  const older = [{ source: 'class', name: 'Ярость', uses: { max: 2 } }, { source: 'class', name: 'Ярость: 3 раза', uses: { max: 3 } }, { source: 'class', name: 'Другое' }];
  const prog6 = { features: prog.features.concat({ id: 'rage_4', level: 6, name_ru: 'Ярость: 4 раза', uses: { max: 4, recovery: 'long_rest' }, upgrades: 'rage' }) };
  assert.deepEqual(FU.addLevelFeatures(older, prog6, null, 6, { level: 6 }).map((f) => f.name), ['Ярость: 4 раза', 'Другое']);
});

test('short spell descriptions end on a whole word', () => {
  assert.equal(SP.cutAtWord('Короткий текст.', 140), 'Короткий текст.');
  const long = 'Слово '.repeat(40).trim();
  const cut = SP.cutAtWord(long, 140);
  assert.ok(cut.length <= 140 && cut.endsWith('Слово…'), cut);
  assert.equal(SP.cutAtWord('Одно-длинное-слово-без-пробелов', 10), 'Одно-длин…');
});

test('the eldritch knight and the arcane trickster cast from their own tables and the wizard\'s list', { skip }, () => {
  const prog = readArea('class_progression');
  assert.deepEqual(SP.getCasterInfo(prog.fighter, 'fighter', 3, 'eldritch_knight'), { isCaster: true, cantrips: 2, spellsKnown: 3, isPrepared: false });
  assert.equal(SP.getCasterInfo(prog.fighter, 'fighter', 3, 'champion').isCaster, false);
  assert.equal(SP.levelupNeedsSpells(prog.rogue, 'rogue', 2, 3, 'arcane_trickster'), true);
  assert.equal(SP.maxSpellLevelForCaster(prog.rogue, 7, 'arcane_trickster'), 2);
  assert.equal(SP.spellListOf('rogue', 'arcane_trickster'), 'wizard');
  assert.deepEqual(SP.knownOf({ spells: { cantrips_known: ['a', 'thaumaturgy'], spells_known: ['b'] } }, { cantrips: ['thaumaturgy'] }).counts, { c: 1, s: 1 });
  // The high elf's wizard cantrip counts as the race's only when the list holds it: beyond the
  // class's number at its level, or outside the class's list.
  const highElf = { cantrips: [], cantripChoice: 'wizard' };
  const wizard3 = { cantrips: 3, list: ['light', 'fire_bolt', 'mage_hand', 'prestidigitation'] };
  for (const [list, classNow, c] of [
    [['light', 'fire_bolt', 'mage_hand', 'prestidigitation'], wizard3, 3],
    [['light', 'fire_bolt', 'mage_hand'], wizard3, 3], // an older character without the race's cantrip
    [['sacred_flame', 'guidance', 'thaumaturgy', 'light'], { cantrips: 3, list: ['sacred_flame', 'guidance', 'thaumaturgy'] }, 3],
    [['sacred_flame', 'guidance', 'thaumaturgy'], { cantrips: 3, list: ['sacred_flame', 'guidance', 'thaumaturgy', 'light'] }, 3],
    [['light', 'fire_bolt', 'mage_hand'], undefined, 2],
  ]) assert.equal(SP.knownOf({ spells: { cantrips_known: list } }, highElf, classNow).counts.c, c, JSON.stringify([list, classNow]));
  assert.ok(R.choiceKeys({ ability_bonus_choice: { count: 2, amount: 1, exclude: ['CHA'] } }, { CHA: 1, WIS: 1, INT: 2 }).join() === 'WIS');
});

test('the armour class without armour follows the class rule at a level-up unless it was set by hand', { skip }, async () => {
  useProjectData();
  await SRD.preload('xp_to_level');
  const prog = readArea('class_progression').monk;
  const cls = readArea('classes').find((c) => c.id === 'monk');
  const doc = (base) => ({ identity: { classes: [{ name: 'monk', level: 3, subclass: 'open_hand' }] }, stats: { DEX: 16, WIS: 15, CON: 12 },
    combat: { ac: { base, armor: 0, shield: 0, other: 0 }, speed: { walk: 40 }, hp: { max: 20, current: 20 }, hit_dice: { max: 3, current: 3 } } });
  const up = (d) => F.applyLevelupDelta(d, { forClassId: 'monk', fromLevel: 3, toLevel: 4, hp: { method: 'average' }, asi: { type: 'plus2', ability: 'WIS' } }, { cls_data: cls, classProg: prog });
  for (const [base, after] of [[12, 13], [10, 13], [15, 15]]) assert.equal(up(doc(base)).combat.ac.base, after, `stored ${base}`);
  assert.equal(up(doc(12)).combat.speed.walk, 40, 'no new step of unarmoured movement at 4');
});

test('a new caster that prepares starts with its limit prepared, the first picked first; one that knows its spells has all ready', { skip }, async () => {
  useProjectData();
  const spells = readArea('spells');
  const picks = (cls) => spells.filter((s) => s.level === 1 && s.classes.includes(cls)).slice(0, 6).map((s) => s.id);
  // [class, ability, score, limit (null: the class knows its spells)]; the human adds 1 to each score.
  for (const [cls, key, score, limit] of [
    ['wizard', 'INT', 16, 4], ['wizard', 'INT', 15, 3], ['wizard', 'INT', 8, 1],
    ['cleric', 'WIS', 16, 4], ['druid', 'WIS', 12, 2], ['artificer', 'INT', 16, 3], ['artificer', 'INT', 8, 1],
    ['bard', 'CHA', 16, null],
  ]) {
    const stats = Object.assign({ STR: 7, DEX: 13, CON: 12, INT: 9, WIS: 9, CHA: 9 }, { [key]: score - 1 });
    const doc = await F.assemble(draft({ class: cls, stats, spellsKnownIds: picks(cls) }));
    const at = `${cls} ${key} ${score}`;
    assert.deepEqual(doc.spells.spells_known, picks(cls).slice(0, limit === null ? 4 : 6), at + ': the picks are known');
    assert.deepEqual(doc.spells.spells_prepared, doc.spells.spells_known.slice(0, limit ?? Infinity), at + ': prepared');
  }
});
