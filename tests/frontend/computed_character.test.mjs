// The derived character the sheet computes after every edit: the numbers every block shows
// and the entries its clicks queue, for a few characters, and what an ability edit changes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { computeFor, SAMPLE, sampleWith, XP_TABLE } from '../support/computed_node.mjs';

const SPELLS = JSON.parse(fs.readFileSync(new URL('../../data/srd/spells.json', import.meta.url), 'utf8'));
const spellList = Array.isArray(SPELLS) ? SPELLS : Object.values(SPELLS);

// A level-5 fighter in chain mail with a shield and a worn longsword, STR 16.
const fighter = sampleWith((doc) => {
  doc.identity.classes = [{ name: 'fighter', level: 5, subclass: 'champion' }];
  doc.identity.xp = 6500;
  Object.assign(doc.stats, { STR: 16, DEX: 12, CON: 14, INT: 8, WIS: 10, CHA: 10 });
  doc.saves = { STR: true, DEX: false, CON: true, INT: false, WIS: false, CHA: false };
  doc.skills.athletics = { ability: 'STR', proficiency: 'proficiency' };
  doc.spells = null;
  doc.inventory.items = [
    { id: 'it_sword001', name: 'Длинный меч', slot: 'weapon', worn: true, qty: 1, weight_lb: 3,
      weapon: { ability: 'STR', proficient: true, damage_dice: '1d8', damage_type: 'руб', properties: ['versatile'] } },
    { id: 'it_mail0001', name: 'Кольчуга', slot: 'armor', worn: true, qty: 1, weight_lb: 55, armor: { type: 'heavy', ac_base: 16 } },
    { id: 'it_shield01', name: 'Щит', slot: 'shield', worn: true, qty: 1, weight_lb: 6, shield: { ac_bonus: 2 } },
    { id: 'it_rope0001', name: 'Верёвка', qty: 2, weight_lb: 10, attuned: true },
  ];
});

// A level-2 bard: Jack of All Trades adds half the bonus to unskilled checks and initiative.
const bard = sampleWith((doc) => {
  doc.identity.classes = [{ name: 'bard', level: 2, subclass: '' }];
  doc.identity.xp = 300;
  doc.stats.CHA = 16;
  doc.spells.ability = 'CHA';
});

test('the numbers of three characters', () => {
  const wizard = computeFor(SAMPLE).computed;
  const war = computeFor(fighter).computed;
  const song = computeFor(bard).computed;
  const skill = (c, key) => c.skills.find((s) => s.key === key);
  const passive = (c, name) => c.passives.find((p) => p.name === name).value;
  const cases = [
    // [what, wizard (level 3, INT 16), fighter (level 5), bard (level 2)]
    ['proficiency bonus', (c) => c.pb, 2, 3, 2],
    ['STR score and modifier', (c) => [c.abilities.str.score, c.abilities.str.modText], [8, '-1'], [16, '+3'], [8, '-1']],
    ['saves STR / INT', (c) => [c.saves.str.text, c.saves.int.text], ['-1', '+5'], ['+6', '-1'], ['-1', '+5']],
    ['athletics, arcana, stealth', (c) => [skill(c, 'athletics').text, skill(c, 'arcana').text, skill(c, 'stealth').text], ['-1', '+5', '+2'], ['+6', '+2', '+1'], ['+0', '+5', '+3']],
    ['passive perception and investigation', (c) => [passive(c, 'Восприятие'), passive(c, 'Расследование')], [11, 13], [10, 9], [11, 13]],
    ['armour class', (c) => [c.ac.total, c.ac.tooltip], [14, '12 (База) +2 (ЛОВ) = 14'], [18, '16 (Кольчуга) +2 (Щит) = 18'], [14, '12 (База) +2 (ЛОВ) = 14']],
    ['initiative', (c) => c.initiative.text, '+2', '+1', '+3'],
    ['speeds', (c) => [c.speeds.walk, c.speeds.swim, c.speeds.climb], [30, 15, 15], [30, 15, 15], [30, 15, 15]],
    ['carried weight against STR × 15', (c) => c.carry.text, '0.0 / 120 фунтов', '84.0 / 240 фунтов', '0.0 / 120 фунтов'],
    ['attuned items', (c) => c.attuned, 0, 1, 0],
    ['spell attack and save DC', (c) => [c.spells.casts, c.spells.attack, c.spells.saveDc], [true, 5, 13], [false, 3, 11], [true, 5, 13]],
    ['experience progress', (c) => [c.xp.level, c.xp.next, c.xp.toNext], [3, 2700, '1800 до уровня 4'], [5, 14000, '7500 до уровня 6'], [2, 900, '600 до уровня 3']],
  ];
  for (const [what, read, ...expected] of cases) {
    assert.deepEqual([wizard, war, song].map(read), expected, what);
  }
});

// A level-`level` character of class `cls` with DEX 14, CON 15, WIS 12 (the rest 10) and the
// given skill marks ({key: 'proficiency' | 'expertise' | 'half' | 'none'}) and saves.
function plain(cls, level, skills = {}, saves = {}) {
  return sampleWith((doc) => {
    doc.identity.classes = [{ name: cls, level, subclass: '' }];
    Object.assign(doc.stats, { STR: 10, DEX: 14, CON: 15, INT: 10, WIS: 12, CHA: 10 });
    doc.saves = Object.fromEntries(['STR', 'DEX', 'CON', 'INT', 'WIS', 'CHA'].map((k) => [k, !!saves[k]]));
    for (const skill of Object.values(doc.skills)) skill.proficiency = 'none';
    for (const [key, proficiency] of Object.entries(skills)) doc.skills[key] = Object.assign({}, doc.skills[key], { proficiency });
  });
}

test('skill, passive and save totals: proficiency, expertise, half and Jack of All Trades', () => {
  const skill = (c, key) => c.skills.find((s) => s.key === key);
  const passive = (c, name) => c.passives.find((p) => p.name === name).value;
  const cases = [
    // [what, document, read, expected]
    ['a proficient skill adds the bonus', plain('wizard', 1, { stealth: 'proficiency' }), (c) => [skill(c, 'stealth').level, skill(c, 'stealth').total], [1, 4]],
    ['a level-2 bard adds half the bonus to an unskilled check', plain('bard', 2), (c) => [skill(c, 'acrobatics').level, skill(c, 'acrobatics').total], [0.5, 3]],
    ['a level-1 bard has no Jack of All Trades yet', plain('bard', 1), (c) => [skill(c, 'acrobatics').level, skill(c, 'acrobatics').total], [0, 2]],
    ['the half mark rounds the bonus down', plain('fighter', 5, { acrobatics: 'half' }), (c) => skill(c, 'acrobatics').total, 3],
    ['passives leave Jack of All Trades out', plain('bard', 2), (c) => passive(c, 'Восприятие'), 11],
    ['expertise doubles the bonus on a passive', plain('fighter', 5, { perception: 'expertise' }), (c) => passive(c, 'Восприятие'), 17],
    ['a passive without proficiency', plain('fighter', 5), (c) => passive(c, 'Восприятие'), 11],
    ['a proficient save adds the bonus', plain('wizard', 1, {}, { CON: true }), (c) => [c.saves.con.total, c.saves.con.text], [4, '+4']],
    ['a save without proficiency', plain('wizard', 1), (c) => c.saves.con.total, 2],
    ['a bard\'s Jack of All Trades counts on initiative', plain('bard', 5), (c) => c.initiative.total, 3],
  ];
  for (const [what, doc, read, expected] of cases) assert.deepEqual(read(computeFor(doc).computed), expected, what);
});

test('a row rolls what it shows: saves, skills, attacks and spell buttons', () => {
  const withSpells = sampleWith((doc) => {
    doc.spells.spells_known = ['guiding_bolt', 'cure_wounds'];
    doc.spells.cantrips_known = ['fire_bolt'];
    doc.spells.spells_prepared = ['guiding_bolt'];
  });
  const { computed } = computeFor(withSpells, { spells: spellList });
  for (const save of Object.values(computed.saves)) assert.equal('1d20' + save.text, save.entry.formula + (save.entry.mod >= 0 ? '+' : '') + save.entry.mod);
  for (const skill of computed.skills) assert.equal(skill.total, skill.entry.mod, skill.name);

  const { computed: war } = computeFor(fighter);
  assert.equal(war.attacks.length, 1);
  const sword = war.attacks[0];
  assert.deepEqual([sword.kind, sword.index, sword.bonusText, sword.damageText], ['weapon', 0, '+6', '1d8+3 руб']);
  assert.deepEqual(sword.hit, { formula: '1d20', mod: 6, label: 'Длинный меч (надето) — попадание', kind: 'd20' });
  assert.deepEqual(sword.dmg, { formula: '1d8', mod: 3, label: 'Длинный меч (надето) — урон', kind: 'damage' });

  const rows = computed.spells.groups.flatMap((g) => g.rows);
  const bolt = rows.find((r) => r.id === 'guiding_bolt');
  assert.deepEqual(bolt.rolls.map((r) => [r.label, r.mod]), [['Попадание +5', 5], ['Урон 4d6', 0]]);
  assert.deepEqual(bolt.casts.map((c) => c.slotLevel), [1, 2]);
  assert.deepEqual(rows.find((r) => r.id === 'cure_wounds').rolls, [], 'an unprepared spell offers no rolls');
  assert.deepEqual(computed.spells.prepared, { count: 1, limit: 6, over: false });
});

test('an ability edit changes attacks, capacity, saves, skills, passives, spell attack', () => {
  const before = computeFor(fighter);
  const edited = (key, score) => {
    const state = structuredClone(before.state);
    state.conditions = new Set();
    state.abilities[key].score = score;
    return globalThis.NymraComputedCharacter.compute(state, fighter, { xpTable: null });
  };
  const str = edited('str', 8);
  assert.deepEqual([str.attacks[0].bonusText, str.attacks[0].damageText, str.attacks[0].hit.mod, str.attacks[0].dmg.mod], ['+2', '1d8-1 руб', 2, -1]);
  assert.equal(str.carry.text, '84.0 / 120 фунтов');
  assert.equal(str.saves.str.text, '+2');
  assert.equal(str.skills.find((s) => s.key === 'athletics').text, '+2');

  const wis = edited('wis', 18);
  assert.equal(wis.passives.find((p) => p.name === 'Восприятие').value, 14);
  assert.equal(wis.saves.wis.entry.mod, 4);

  const wizard = computeFor(SAMPLE);
  wizard.state.abilities.int.score = 20;
  const int = globalThis.NymraComputedCharacter.compute(wizard.state, SAMPLE, {});
  assert.deepEqual([int.spells.attack, int.spells.saveDc, int.spells.ctx.abilityMod], [7, 15, 5]);
  assert.equal(int.skills.find((s) => s.key === 'arcana').text, '+7');
  assert.equal(int.passives.find((p) => p.name === 'Расследование').value, 15);
});

test('the experience table comes from the reference data; without it the progress shows nothing made up', () => {
  const { computed } = computeFor(SAMPLE, { xpTable: null });
  assert.deepEqual(computed.xp, {
    level: 3, next: null, nextText: '—', percent: 0, toNext: '—', known: false, max: null, levelUpReady: false, value: 900, warning: null,
  });
  const ready = sampleWith((doc) => { doc.identity.xp = 2700; });
  assert.equal(computeFor(ready).computed.xp.levelUpReady, true);
  assert.equal(computeFor(ready).computed.xp.max, 355000, 'the experience field\'s bound comes from the table');
});

test('a table missing a row: the header shows "—" and the level button does not glow', () => {
  const ready = sampleWith((doc) => { doc.identity.xp = 2700; });
  for (const missing of [20, 4]) {
    const table = XP_TABLE.filter((row) => row.level !== missing);
    const { xp } = computeFor(ready, { xpTable: table }).computed;
    assert.deepEqual([xp.nextText, xp.toNext, xp.levelUpReady, xp.max], ['—', '—', false, null], `row ${missing} missing`);
  }
});

// Hit points, hit dice, the rest previews and the level-up help are drawn from these fields:
// a change of a rule in hp_rules, rest_rules or xp_rules changes them here.
test('hit points, hit dice, rests, experience and the level-up help of the derived character', () => {
  const CLASSES = JSON.parse(fs.readFileSync(new URL('../../data/srd/classes.json', import.meta.url), 'utf8'));
  const hurt = (current, temp) => (doc) => Object.assign(doc.combat.hp, { current, temp });
  const cases = [
    // [what, change of the sample wizard (14 of 17 hit points, 3d6 hit dice, CON 13), refs, read, expected]
    ['full hit points', hurt(17, 0), {}, (c) => c.hp,
      { cur: 17, max: 17, temp: 0, text: '17/17', tempText: '+0', barPercent: 100, full: true, low: false, dying: false }],
    ['under 30 % is low; temporary hit points shown apart', hurt(5, 3), {}, (c) => [c.hp.text, c.hp.tempText, c.hp.barPercent.toFixed(2), c.hp.full, c.hp.low, c.hp.dying],
      ['5/17', '+3', '29.41', false, true, false]],
    ['at 0 the death saves show and the bar is empty', hurt(0, 0), {}, (c) => [c.hp.barPercent, c.hp.low, c.hp.dying], [0, false, true]],
    ['hit dice: the type, the dots and the entry a spent die rolls', (doc) => { doc.combat.hit_dice.current = 1; }, {}, (c) => c.hitDice,
      { type: 'd6', typeText: '(1d6)', total: 3, available: 1, entry: { formula: '1d6', mod: 1, label: 'Кость здоровья', kind: 'heal' } }],
    ['a hit die not written "dN" reads as d6', (doc) => { doc.combat.hit_dice.type = '1d10'; }, {}, (c) => c.hitDice.typeText, '(1d6)'],
    ['the short rest names the hit die', (doc) => { doc.combat.hit_dice.type = 'd10'; }, {}, (c) => c.rest.short[0].items[0],
      'Хиты от потраченных костей здоровья (1d10 + Тел. за каждую)'],
    ['the long rest names the maximum; only an artificer gets infusion charges back', () => {}, {}, (c) => [c.rest.long[0].items[0], c.rest.long[0].items.length],
      ['ХП до максимума (17)', 5]],
    ['an artificer\'s long rest', (doc) => { doc.identity.classes = [{ name: 'artificer', level: 3 }]; }, {}, (c) => c.rest.long[0].items.at(-1), 'Заряды инфузий (рассвет)'],
    ['the next threshold', () => {}, {}, (c) => c.xp.nextText, '2700'],
    ['level 20 has none', (doc) => { doc.identity.classes[0].level = 20; doc.identity.xp = 355000; }, {}, (c) => c.xp.nextText, 'макс'],
    ['the class line with reference names', (doc) => { doc.identity.classes[0].subclass = 'evocation'; }, { classes: CLASSES },
      (c) => c.levelUp.classLine, 'Волшебник · Школа воплощения · уровень 3'],
    ['the class line before the names arrive', () => {}, {}, (c) => c.levelUp.classLine, 'wizard · уровень 3'],
    ['the level-up help: the level, the bonus now and next, the hit die', (doc) => { doc.identity.classes[0].level = 4; }, {},
      (c) => [c.levelUp.steps[0].text, c.levelUp.steps[1].text.slice(0, 30)], ['Сейчас: 4. После повышения: 5. (сейчас БМ +2 → +3)', 'Брось кость здоровья (1d6) или']],
    ['a fighter\'s feat at 6 counts once the classes are loaded', (doc) => { doc.identity.classes = [{ name: 'fighter', level: 5 }]; }, { classes: CLASSES },
      (c) => c.levelUp.steps[2].title, '3 · Повышение характеристики (ASI) или черта'],
    ['without them the usual feat levels', (doc) => { doc.identity.classes = [{ name: 'fighter', level: 5 }]; }, {},
      (c) => c.levelUp.steps[2].title, '3 · Особенности класса'],
  ];
  for (const [what, change, refs, read, expected] of cases) {
    assert.deepEqual(read(computeFor(sampleWith(change), refs).computed), expected, what);
  }
});

test('a Life cleric stored with its domain spells prepared: they carry a fixed mark and are left out of "N из M"', () => {
  const progression = JSON.parse(fs.readFileSync(new URL('../../data/srd/class_progression.json', import.meta.url), 'utf8'));
  const cleric = sampleWith((doc) => {
    doc.identity.classes = [{ name: 'cleric', level: 1, subclass: 'life' }];
    doc.stats.WIS = 16;
    doc.stats_bonuses = { STR: 0, DEX: 0, CON: 0, INT: 0, WIS: 0, CHA: 0 };
    doc.spells = { ability: 'WIS', slots: [{ level: 1, max: 2, current: 2 }], cantrips_known: [],
      spells_known: ['bless', 'protection_from_evil_and_good', 'healing_word', 'cure_wounds'],
      spells_prepared: ['bless', 'protection_from_evil_and_good', 'healing_word', 'cure_wounds'] };
  });
  const { computed } = computeFor(cleric, { spells: spellList, classProgression: progression });
  assert.deepEqual(computed.spells.prepared, { count: 2, limit: 4, over: false }, 'bless and cure wounds take no room');
  const rows = computed.spells.groups.flatMap((g) => g.rows);
  assert.deepEqual(rows.filter((r) => r.always).map((r) => r.id).sort(), ['bless', 'cure_wounds']);
  assert.ok(rows.every((r) => r.prepared), 'every one is prepared');

  // Unmarked by the player, a domain spell stays prepared: the rule reads the subclass, not the list.
  cleric.spells.spells_prepared = ['healing_word'];
  const later = computeFor(cleric, { spells: spellList, classProgression: progression }).computed;
  assert.deepEqual(later.spells.prepared, { count: 1, limit: 4, over: false });
  assert.equal(later.spells.groups.flatMap((g) => g.rows).find((r) => r.id === 'bless').prepared, true);
});
