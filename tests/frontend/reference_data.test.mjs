// The reference data in data/srd meets what the front end reads of it, and the checker
// catches the faults it is there for.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { checkArea, checkDataDir, knownAreas, loadAreas, makeContext } from '../../tools/check_reference_data.mjs';

const report = checkDataDir();
const { areas } = loadAreas();

test('every area file parses and has a known name', () => {
  assert.deepEqual(report[''], []);
  for (const area of Object.keys(areas)) assert.ok(knownAreas().includes(area), `no checks for ${area}`);
});

for (const area of Object.keys(areas)) {
  test(`area ${area} meets its contract`, () => {
    assert.deepEqual(report[area], []);
  });
}

// Small fixtures, each with one fault, checked against the real areas as context.
const ctx = makeContext(areas);
const race = () => ({
  id: 'dwarf', name_ru: 'Дварф', name_en: 'Dwarf', ability_bonus: { constitution: 2 }, speed: 25,
  size: 'M', languages: ['common', 'dwarvish'], description_short_ru: 'Стойкий народ гор.',
  traits: [{ id: 'darkvision', name_ru: 'Тёмное зрение', description_ru: 'Видит во мраке.' }],
  subraces: [{ id: 'hill', name_ru: 'Холмовой', name_en: 'Hill', description_short_ru: 'Выносливее.' }],
});
const background = () => ({
  id: 'acolyte', name_ru: 'Прислужник', name_en: 'Acolyte', skills: ['insight', 'religion'], tools: [],
  languages: 2, feature: { name_ru: 'Приют', description_ru: 'Храмы дают кров.' },
  equipment: [{ id: 'holy_symbol', quantity: 1 }, { id: 'gold', quantity: 15 }, { id: 'prayer_book' }],
});

const faults = [
  ['races', [race()], null],
  ['races', [race(), race()], /duplicate id dwarf/],
  ['races', [{ ...race(), languages: ['Common'] }], /languages: "Common" is not a language/],
  ['races', [{ ...race(), name_ru: 'Dwarf' }], /name_ru must be a Russian text/],
  ['races', [{ ...race(), ability_bonus: { luck: 1 } }], /key luck names no ability/],
  ['races', [{ ...race(), traits: [{ id: 'x', name_ru: 'Черта' }] }], /traits\[x\]: description_ru/],
  ['races', [{ ...race(), subraces: [{ id: 'hill', name_en: 'Hill' }] }], /subraces\[hill\]: name_ru/],
  ['backgrounds', [background()], null],
  ['backgrounds', [{ ...background(), skills: ['lore'] }], /"lore" is not a skill id/],
  ['backgrounds', [{ ...background(), tools: ['lockpicks'] }], /"lockpicks" is not a tool/],
  ['backgrounds', [{ ...background(), equipment: [{ id: 'mystery_box' }] }], /equipment mystery_box/],
  ['backgrounds', [{ ...background(), feature: { name_ru: 'Приют' } }], /feature: description_ru/],
  ['backgrounds', [{ ...background(), equipment: [{ id: 'musical_instrument' }] }], /musical_instrument has no equipment entry and no Russian name/],
  ['skills', [{ id: 'x', name_ru: 'Икс', name_en: 'X', ability: 'dexterity' }], /18 skills/],
  ['xp_to_level', [{ level: 1, xp_required: 0 }], /20 rows/],
  ['srd_equipment', [{ index: 'club', name: 'Club', name_ru: 'Дубинка', cost: { quantity: 1, unit: 'sp' },
    equipment_category: { index: 'weapon', name: 'Weapon' }, weapon_category: 'Simple', category_range: 'Simple Melee',
    range: { normal: 5 }, properties: [], desc: ['copied'] }], /carries no desc/],
  ['srd_equipment', [], /EQUIP_MAP chain_mail names chain-mail, which is missing/],
  ['classes', [{ id: 'fighter', name_ru: 'Воин', name_en: 'Fighter', hit_die: 10, primary_abilities: ['strength'],
    saving_throws: ['strength'], skills: { choose: 2, from: ['athletics', 'lore'] },
    fixed_starting_equipment: [{ id: 'rope_of_doom' }] }], /"lore" is not a skill id[\s\S]*rope_of_doom is not in EQUIP_MAP/],
  ['classes', [{ id: 'artificer', name_ru: 'Изобретатель', name_en: 'Artificer', hit_die: 8, primary_abilities: ['intelligence'],
    saving_throws: ['intelligence'], skills: { choose: 1, from: ['arcana'] }, tool_proficiencies: ['tinkers_tools'],
    tool_choices: [{ choose: 1, from: ['smiths_tools', 'tinkers_tools'] }] }], /tool_choices\[0\]: offers tinkers_tools that the class has already/],
  ['class_progression', { cleric: { features: [], subclasses: { life: { name_ru: 'Домен жизни', always_prepared: [{ level: 1, spells: ['bless'] }] } } } }, null],
  ['class_progression', { cleric: { features: [], subclasses: { life: { name_ru: 'Домен жизни', always_prepared: [{ level: 1, spells: ['blessing'] }] } } } }, /always_prepared\[1\]\.spells: "blessing" is not a spell id/],
  ['class_progression', { cleric: { features: [], subclasses: { life: { name_ru: 'Домен жизни', always_prepared: [{ level: 0, spells: ['bless'] }] } } } }, /always_prepared row 0 needs a level/],
  // A land's rows name a land of the subclass, and every land has rows.
  ['class_progression', { druid: { features: [], subclasses: { land: { name_ru: 'Круг земли', always_prepared: [{ level: 3, land: 'arctic', spells: ['bless'] }, { level: 3, land: 'moon', spells: ['bless'] }] } } } },
    /always_prepared row moon 3 names no land[\s\S]*land coast has no always_prepared rows/],
  ['class_progression', { warlock: { features: [{ id: 'arcanum', level: 11, name_ru: 'Арканум', spell_pick: { level: 10 } }], subclasses: {} } },
    /spell_pick needs a circle 1 to 9[\s\S]*spell_pick needs the uses/],
];

test('the checker reports each fault of the fixtures', () => {
  for (const [area, value, expected] of faults) {
    const problems = checkArea(area, value, ctx).join('\n');
    if (expected === null) assert.equal(problems, '', `${area} fixture should pass`);
    else assert.match(problems, expected, `${area}: ${problems}`);
  }
});

test('class subclass ids must equal the progression subclass keys', () => {
  const cls = { id: 'wizard', name_ru: 'Волшебник', name_en: 'Wizard', hit_die: 6, primary_abilities: ['intelligence'],
    saving_throws: ['intelligence', 'wisdom'], skills: { choose: 2, from: ['arcana', 'history'] },
    subclasses: [{ id: 'evocation', name_ru: 'Школа Воплощения', level: 2 }] };
  const withProgression = (keys) => ({
    ...ctx, areas: { ...ctx.areas, class_progression: { wizard: { features: [], subclasses: Object.fromEntries(keys.map((k) => [k, { name_ru: 'Школа' }])) } } },
  });
  assert.deepEqual(checkArea('classes', [cls], withProgression(['evocation'])), []);
  assert.match(checkArea('classes', [cls], withProgression(['evocation', 'abjuration'])).join('\n'), /differ from class_progression/);
});

test('the areas hold the expected entries', () => {
  const ids = (area) => (areas[area] ?? []).map((r) => r.id);
  if (areas.races) {
    // The wizard's appearance hints are keyed by these race ids ("half-elf", not "half_elf").
    for (const id of ['dwarf', 'elf', 'halfling', 'human', 'dragonborn', 'gnome', 'half-elf', 'half-orc', 'tiefling']) {
      assert.ok(ids('races').includes(id), id);
    }
    const sub = (race) => areas.races.find((r) => r.id === race).subraces.map((s) => s.id);
    assert.ok(sub('dwarf').includes('hill') && sub('elf').includes('high') &&
      sub('halfling').includes('lightfoot') && sub('gnome').includes('rock'));
  }
  if (areas.backgrounds) {
    for (const id of ['acolyte', 'criminal', 'folk_hero', 'noble', 'sage', 'soldier', 'charlatan', 'entertainer',
      'guild_artisan', 'hermit', 'outlander', 'sailor', 'urchin']) assert.ok(ids('backgrounds').includes(id), id);
  }
  if (areas.srd_equipment) assert.equal(areas.srd_equipment.length, 237);
});

test('equipment names follow the Russian name table that generates them', async () => {
  const { default: names } = await import('../../tools/srd_data/equipment_names_ru.json', { with: { type: 'json' } });
  for (const e of areas.srd_equipment ?? []) assert.equal(e.name_ru, names[e.index], e.index);
});
