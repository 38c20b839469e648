import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadWizard, missingAreas, readArea } from '../support/wizard_node.mjs';

const W = loadWizard();
// The shared dictionaries when present, else the few entries these cases need.
globalThis.NymraI18nDnd = globalThis.NymraI18nDnd || {
  LANGUAGES_RU: { common: 'Общий', dwarvish: 'Дварфский' }, ITEMS_RU: { holy_symbol: 'Священный символ' }, TOOLS_RU: {}, EQUIPMENT_CATEGORIES_RU: {},
};
const { Finalize: F, SRD, State } = W;

// A small world that shows each rule of the assembly.
const FIXTURE = {
  races: [
    { id: 'dwarf', name_ru: 'Дварф', ability_bonus: { constitution: 2 }, speed: 25, languages: ['common', 'dwarvish'],
      traits: [{ id: 'darkvision', name_ru: 'Тёмное зрение' }, { id: 'x' }],
      subraces: [{ id: 'hill', name_ru: 'Холмовой', ability_bonus: { WIS: 1 }, traits: [{ desc_ru: 'крепость' }] },
        { id: 'tough', traits: [{ id: 'dwarven_toughness', name_ru: 'Дварфийская выносливость' }] }] },
    { id: 'aarakocra', ability_bonus_rule: 'mpmm_flex', speed: { walk: 25, fly: 50 }, languages: [] },
    { id: 'blob' },
  ],
  classes: [
    { id: 'fighter', hit_die: 10, saving_throws: ['Strength', 'CON'], armor_proficiencies: ['light'], weapon_proficiencies: ['martial'],
      equipment_choices: [
        { choose: 1, options: [[{ id: 'chain_mail' }], [{ id: 'leather_armor' }, { id: 'longbow' }, { id: 'arrows_20', quantity: 1 }]] },
        { choose: 1, options: [[{ id: 'martial_weapon' }, { id: 'shield' }], [{ id: 'martial_weapon', qty: 2 }]] },
        { choose: 1, options: [[{ id: 'mystery_thing' }]] },
      ],
      fixed_starting_equipment: [{ id: 'daggers_2', quantity: 0 }, { id: 'simple_weapon' }] },
    { id: 'cleric', hit_die: 8, saving_throws: ['wisdom', 'charisma'], subclasses: [{ id: 'life', level: 1 }] },
    { id: 'homebrew' },
  ],
  backgrounds: [
    { id: 'soldier', skills: ['athletics'], tools: ['gaming_set'], feature: { name_en: 'Rank', description: 'rank' },
      equipment: [{ id: 'gold', quantity: 15 }, { id: 'sp', qty: 3 }, { id: 'dagger' }, { id: 'shovel' }, { id: 'holy_symbol' }, { id: 'odd_thing', name_ru: 'Странность' }, { id: 'lucky_bone' }] },
  ],
  skills: [{ id: 'athletics', ability: 'strength' }, { id: 'perception', ability: 'WIS' }, { id: 'religion', ability: 'intelligence' }],
  srd_equipment: [
    { index: 'chain-mail', name: 'Chain Mail', name_ru: 'Кольчуга', weight: 55, equipment_category: { index: 'armor' }, armor_category: 'Heavy', armor_class: { base: 16, dex_bonus: false }, stealth_disadvantage: true },
    { index: 'leather-armor', name: 'Leather', weight: 10, equipment_category: { index: 'armor' }, armor_category: 'Light', armor_class: { base: 11, dex_bonus: true } },
    { index: 'longbow', name: 'Longbow', weight: 2, equipment_category: { index: 'weapon' }, damage: { damage_dice: '1d8', damage_type: { name: 'Piercing' } }, range: { normal: 150 } },
    { index: 'arrow', name: 'Arrow', weight: 0.05, equipment_category: { index: 'adventuring-gear' } },
    { index: 'longsword', name: 'Longsword', name_ru: 'Длинный меч', weight: 3, equipment_category: { index: 'weapon', name: 'Weapon' }, weapon_category: 'Martial', damage: { damage_dice: '1d8', damage_type: { name: 'Slashing' } }, properties: [{ index: 'versatile', name: 'Versatile' }] },
    { index: 'shield', name: 'Shield', weight: 6, equipment_category: { index: 'armor' }, armor_category: 'Shield', armor_class: { base: 2 } },
    { index: 'dagger', name: 'Dagger', weight: 1, equipment_category: { index: 'weapon' }, weapon_category: 'Simple', damage: { damage_dice: '1d4', damage_type: { name: 'Piercing' } }, properties: [{ index: 'finesse' }] },
    { index: 'shovel', name: 'Shovel', weight: 5, equipment_category: { index: 'adventuring-gear' } },
  ],
  class_progression: {
    fighter: { features: [{ id: 'fighting_style', level: 1, name_ru: 'Боевой стиль', description_ru: 'стиль' }, { id: 'second_wind', level: 1, name_ru: 'Второе дыхание', uses: { max: 1, recovery: 'short_rest' } }, { id: 'surge', level: 2, name_ru: 'Всплеск' }] },
    cleric: { features: [{ level: 1, name_ru: 'Использование заклинаний' }], spell_slots: [{ level: 1, cantrips: 3, slots: [2] }, { level: 2, cantrips: 3, slots: [3] }],
      subclasses: { life: { name_ru: 'Жизнь', features: [{ level: 1, name_ru: 'Ученик жизни' }, { level: 2, name_ru: 'Не сейчас' }] } } },
  },
};

function useWorld(world) {
  globalThis.NymraAPI = { loadSRD: async (area) => { if (!(area in world)) throw new Error('unknown srd area: ' + area); return world[area]; } };
  SRD.resetCache();
}

function draftOf(data) {
  return { version: 1, mode: 'create', step: 8, data: Object.assign({
    race: 'dwarf', subrace: 'hill_dwarf', class: 'fighter', subclass: null, background: 'soldier', startingLevel: 1,
    stats: { STR: 15, DEX: 12, CON: 12, INT: 8, WIS: 13, CHA: 10 }, statsMethod: 'point_buy',
    skillProficiencies: ['perception'], equipmentChoices: [{ optionIdx: 1, resolved: [] }, { optionIdx: 0, resolved: ['longsword'] }, { optionIdx: 0, resolved: [] }],
    identity: { name: 'Торин', alignment: 'lawful_good', appearance: { age: ' 120 лет', height: '130 см', notes: '<b>' } },
  }, data) };
}

test('assembly of a fighter: scores, hit points, saves, skills, speed, senses, languages, coins', async () => {
  useWorld(FIXTURE);
  const doc = await F.assemble(draftOf({}));
  assert.deepEqual(doc.stats, { STR: 15, DEX: 12, CON: 14, INT: 8, WIS: 14, CHA: 10 }, 'subrace id hill_dwarf resolves to hill');
  assert.deepEqual(doc.combat.hp, { current: 12, max: 12, temp: 0 });
  assert.deepEqual(doc.combat.hit_dice, { type: 'd10', max: 1, current: 1 });
  assert.deepEqual(doc.saves, { STR: true, DEX: false, CON: true, INT: false, WIS: false, CHA: false });
  assert.deepEqual(doc.skills, { athletics: { ability: 'STR', proficiency: 'proficiency' }, perception: { ability: 'WIS', proficiency: 'proficiency' }, religion: { ability: 'INT', proficiency: 'none' } });
  assert.deepEqual(doc.combat.speed, { walk: 25, fly: 0, swim: 0, climb: 0, burrow: 0 });
  assert.equal(doc.senses.darkvision, 60, 'darkvision from the trait id');
  assert.deepEqual(doc.languages, ['Общий', 'Дварфский'], '"common" does not repeat the common tongue');
  assert.deepEqual(doc.inventory.coins, { pp: 0, gp: 25, ep: 0, sp: 3, cp: 0 });
  assert.deepEqual(doc.identity.classes, [{ name: 'fighter', level: 1, subclass: '' }]);
  assert.equal(doc.identity.age, 120);
  assert.equal(doc.identity.appearance.notes, '<b>', 'texts are stored as typed');
  assert.deepEqual(doc.proficiencies, { armor: ['light'], weapons: ['martial'], tools: ['gaming_set'], vehicles: [] });
  assert.deepEqual(doc.spells, { ability: null, save_dc_override: null, attack_bonus_override: null, slots: [], cantrips_known: [], spells_known: [], spells_prepared: [] });
  const again = await F.assemble(draftOf({}));
  assert.match(doc.uid, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/, 'the document gets its own id');
  assert.notEqual(again.uid, doc.uid, 'every new character gets a new one');
});

test('assembly writes the level-1 class features between the race traits and the background feature', async () => {
  useWorld(FIXTURE);
  const doc = await F.assemble(draftOf({}));
  assert.deepEqual(doc.features.map((f) => [f.source, f.name]), [
    ['race', 'Тёмное зрение'], ['race', 'x'], ['race', 'черта подрасы'],
    ['class', 'Боевой стиль'], ['class', 'Второе дыхание'], ['background', 'Rank'],
  ]);
  assert.deepEqual(doc.features[4].uses, { max: 1, recovery: 'short_rest' });
  assert.equal(doc.features[2].description, 'крепость');

  const cleric = await F.assemble(draftOf({ class: 'cleric', subclass: 'life', cantripsKnownIds: ['light', 'guidance'], spellsKnownIds: ['bless', 'cure', 'shield_of_faith'] }));
  assert.deepEqual(cleric.features.filter((f) => f.source === 'class').map((f) => f.name), ['Использование заклинаний', 'Ученик жизни'], 'the level-1 subclass feature too');
  assert.deepEqual(cleric.spells.slots, [{ level: 1, max: 2, current: 2 }]);
  assert.equal(cleric.spells.ability, 'WIS');
  assert.deepEqual(cleric.spells.spells_known, ['bless', 'cure', 'shield_of_faith']);
  assert.deepEqual(cleric.spells.spells_prepared, ['bless', 'cure', 'shield_of_faith']);
  assert.notEqual(cleric.spells.spells_known, cleric.spells.spells_prepared);
});

test('assembly resolves equipment through the id table and leaves out what it cannot resolve', async () => {
  useWorld(FIXTURE);
  const doc = await F.assemble(draftOf({}));
  const items = doc.inventory.items.map((i) => [i.name, i.qty, i.slot || '']);
  assert.deepEqual(items, [
    ['Leather', 1, 'armor'], ['Longbow', 1, 'weapon'], ['Arrow', 20, ''], // option 2 of group 1, arrows ×20
    ['Длинный меч', 1, 'weapon'], ['Shield', 1, 'shield'], // category chosen + concrete
    ['Dagger', 2, 'weapon'], // fixed kit daggers_2 with quantity 0 → 1 × 2; the category item is left out
    ['Dagger', 1, 'weapon'], ['Shovel', 1, ''], ['Священный символ', 1, ''], ['Странность', 1, ''], ['lucky bone', 1, ''],
  ]);
  const longbow = doc.inventory.items[1];
  assert.equal(longbow.weapon.damage_dice, '1d8');
  assert.equal(longbow.weapon.range, '150 фт');
  assert.equal(doc.inventory.items[0].armor.dex_max, null);
  // The kit is ready to use: the armour and the shield are worn, and the weapons the class is
  // proficient with (martial covers the longsword) are worn too, so the sheet shows their
  // attacks with the proficiency bonus; a finesse dagger keeps STR while STR is the better
  // modifier, else takes DEX.
  assert.deepEqual(doc.inventory.items.filter((i) => i.worn).map((i) => i.name), ['Leather', 'Длинный меч', 'Shield']);
  const weapons = (d) => d.inventory.items.filter((i) => i.slot === 'weapon').map((i) => [i.name, i.weapon.proficient, i.weapon.ability]);
  assert.deepEqual(weapons(doc), [['Longbow', false, 'STR'], ['Длинный меч', true, 'STR'], ['Dagger', false, 'STR'], ['Dagger', false, 'STR']]);
  const nimble = await F.assemble(draftOf({ stats: { STR: 8, DEX: 15, CON: 12, INT: 10, WIS: 13, CHA: 12 } }));
  assert.deepEqual(weapons(nimble).slice(2), [['Dagger', false, 'DEX'], ['Dagger', false, 'DEX']]);

  const noChoice = await F.assemble(draftOf({ equipmentChoices: [{ optionIdx: 0, resolved: [] }, { optionIdx: 1, resolved: [] }] }));
  assert.deepEqual(noChoice.inventory.items.slice(0, 2).map((i) => i.name), ['Кольчуга', 'Dagger'], 'a category without a choice is missing');
});

test('assembly: flexible race, speed object, starting gold, a class without hit die, a missing class', async () => {
  useWorld(FIXTURE);
  const flex = await F.assemble(draftOf({ race: 'aarakocra', subrace: null, startingLevel: 5, ability_bonus_pick: { DEX: 2, WIS: 1 } }));
  assert.deepEqual([flex.stats.DEX, flex.stats.WIS, flex.stats.CON], [14, 14, 12]);
  assert.deepEqual(flex.combat.speed, { walk: 25, fly: 50, swim: 0, climb: 0, burrow: 0 });
  assert.equal(flex.inventory.coins.gp, 10 + 500 + 15);
  assert.equal(flex.senses.darkvision, 0);

  const tough = await F.assemble(draftOf({ subrace: 'tough' }));
  assert.deepEqual(tough.combat.hp, { current: 13, max: 13, temp: 0 }, 'd10 + 2 and the toughness trait\'s extra hit point');

  const blob = await F.assemble(draftOf({ race: 'blob', subrace: null, class: 'homebrew' }));
  assert.deepEqual(blob.combat.hit_dice, { type: 'd8', max: 1, current: 1 }, 'a class without hit die uses d8');
  assert.equal(blob.combat.hp.max, 9);
  assert.deepEqual(blob.combat.speed.walk, 30);

  await assert.rejects(F.assemble(draftOf({ class: 'gone' })), { message: 'Класс gone не найден в classes.json.' });
});

test('run saves, clears the draft and opens the sheet or the chain of level-ups', async () => {
  useWorld(FIXTURE);
  const store = new Map();
  globalThis.localStorage = { getItem: (k) => (store.has(k) ? store.get(k) : null), setItem: (k, v) => store.set(k, String(v)), removeItem: (k) => store.delete(k) };
  const visited = [];
  F.env.go = (url) => visited.push(url);
  let saved = null;
  globalThis.NymraAPI.saveCharacter = async (doc) => { saved = doc; return { ok: true }; };

  State.clear();
  State.save(draftOf({}));
  await F.run(draftOf({ startingLevel: 5 }));
  assert.equal(saved.identity.classes[0].level, 1);
  assert.equal(store.get('nymra.wizard.targetLevel'), '5');
  assert.equal(State.load(), null);
  assert.deepEqual(visited, ['/wizard?mode=levelup&autoTarget=5']);

  await F.run(draftOf({ startingLevel: 1 }));
  assert.equal(visited[1], '/play?from=wizard');

  globalThis.NymraAPI.saveCharacter = async () => { throw 'io: disk full'; };
  State.save(draftOf({}));
  await assert.rejects(F.run(draftOf({})), { message: 'Не удалось сохранить персонажа: io: disk full' });
  assert.notEqual(State.load(), null, 'a failed save keeps the draft');
  State.clear();
});

test('assembly with the project reference data: every class, race and background', { skip: missingAreas('races', 'classes', 'backgrounds', 'skills', 'srd_equipment', 'class_progression') }, async () => {
  const world = {};
  for (const a of ['races', 'classes', 'backgrounds', 'skills', 'srd_equipment', 'class_progression']) world[a] = readArea(a);
  useWorld(world);
  const races = W.Rules.asList(world.races);
  const backgrounds = W.Rules.asList(world.backgrounds);
  for (const [i, cls] of W.Rules.asList(world.classes).entries()) {
    const race = races[i % races.length];
    const bg = backgrounds[i % backgrounds.length];
    const sub = Array.isArray(cls.subclasses) && cls.subclasses[0] && cls.subclasses[0].level === 1 ? cls.subclasses[0].id : null;
    const groups = Array.isArray(cls.equipment_choices) ? cls.equipment_choices : [];
    const doc = await F.assemble(draftOf({
      race: race.id, subrace: race.subraces && race.subraces[0] ? race.subraces[0].id : null, class: cls.id, subclass: sub, background: bg.id,
      equipmentChoices: groups.map(() => ({ optionIdx: 0, resolved: [] })),
    }));
    assert.equal(doc.combat.hit_dice.type, 'd' + cls.hit_die, cls.id);
    assert.ok(Number.isInteger(doc.combat.hp.max), cls.id);
    assert.equal(Object.keys(doc.skills).length, W.Rules.asList(world.skills).length);
    for (const item of doc.inventory.items) assert.ok(item.name && item.qty >= 1, `${cls.id}: item ${JSON.stringify(item)}`);
    const level1 = ((world.class_progression[cls.id] || {}).features || []).filter((f) => Number(f.level) === 1 && !f.upgrades);
    assert.equal(doc.features.filter((f) => f.source === 'class').length >= level1.length, true, `${cls.id} keeps its level-1 features`);
    // every reference equipment id of the class resolves through the table
    for (const g of groups) for (const opt of g.options || []) for (const it of opt) {
      const row = W.Rules.resolveEquipmentId(it.id);
      if (row.type === 'item') assert.ok(W.Rules.asList(world.srd_equipment).some((e) => e.index === row.index), `${cls.id}: ${it.id} → ${row.index}`);
      else assert.ok(W.Rules.filterByCategory(W.Rules.asList(world.srd_equipment), row.filter).length > 0, `${cls.id}: category ${it.id} has entries`);
    }
  }
});

test('a Life cleric at level 1 has its domain spells known and prepared beside the picks its limit allows', { skip: missingAreas('races', 'classes', 'backgrounds', 'skills', 'srd_equipment', 'class_progression') }, async () => {
  const world = {};
  for (const a of ['races', 'classes', 'backgrounds', 'skills', 'srd_equipment', 'class_progression']) world[a] = readArea(a);
  useWorld(world);
  const domain = ['bless', 'cure_wounds'];
  const picks = ['guiding_bolt', 'healing_word', 'protection_from_evil_and_good', 'sanctuary', 'shield_of_faith', 'command'];
  // WIS 16 (a human's +1 makes it 17: still +3): 3 + 1 = 4 prepared besides the domain's.
  const draft = (spellsKnownIds) => draftOf({ race: 'human', subrace: null, class: 'cleric', subclass: 'life', background: 'acolyte',
    stats: { STR: 10, DEX: 12, CON: 14, INT: 8, WIS: 16, CHA: 10 }, cantripsKnownIds: ['light', 'guidance', 'sacred_flame'], spellsKnownIds, equipmentChoices: [] });
  const doc = await F.assemble(draft(picks));
  assert.deepEqual(doc.spells.spells_known, picks.concat(domain), 'the domain spells come with the domain');
  assert.deepEqual(doc.spells.spells_prepared, picks.slice(0, 4).concat(domain), 'four picks prepared, and the domain spells beside them');
  const always = globalThis.NymraSpellsKnown.alwaysPrepared(doc, world.class_progression);
  assert.deepEqual(always, domain);
  assert.equal(globalThis.NymraSpellsKnown.preparedCount(doc, always), 4, 'the sheet counts 4 of 4');

  // A draft of before, whose picks hold a domain spell: it takes no room either.
  const older = await F.assemble(draft(['bless', ...picks.slice(0, 4)]));
  assert.deepEqual(older.spells.spells_known, ['bless', ...picks.slice(0, 4), 'cure_wounds']);
  assert.deepEqual(older.spells.spells_prepared, picks.slice(0, 4).concat(domain));
});
