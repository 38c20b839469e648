import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPublic } from '../support/load_public.mjs';

loadPublic('i18n_dnd.js');
loadPublic('sheet/ability_rules.js');
loadPublic('sheet/hp_rules.js');
loadPublic('sheet/tracker_rules.js');
loadPublic('document_patch.js');
const M = loadPublic('spec_render.mjs');

function character(extra = {}) {
  return {
    schema_version: 1,
    identity: { name: 'Мира', race: 'elf', classes: [{ name: 'wizard', level: 5, subclass: '' }], xp: 6500 },
    stats: { STR: 15, DEX: 14, CON: 13, INT: 12, WIS: 10, CHA: 8 },
    stats_bonuses: { STR: 2, DEX: 0, CON: 0, INT: 0, WIS: 0, CHA: 0 },
    saves: { STR: false, DEX: false, CON: false, INT: true, WIS: true, CHA: false },
    skills: {
      arcana: { ability: 'INT', proficiency: 'proficiency' },
      stealth: { ability: 'DEX', proficiency: 'expertise' },
      homebrew_brewing: { ability: 'WIS', proficiency: 'proficiency' },
    },
    combat: {
      ac: { base: 12, armor: 0, shield: 0, other: 0 },
      hp: { current: 20, max: 27, temp: 3 },
      hit_dice: { type: 'd6', max: 3, current: 1 },
      death_saves: { successes: 1, failures: 2 },
      conditions: ['Отравлен'],
      exhaustion: 1,
      concentration: null,
      actions_used: { action: false, bonus: false, reaction: false, movement: 15 },
    },
    inventory: { items: [], coins: { cp: 0, sp: 0, ep: 0, gp: 10, pp: 0 } },
    homebrew_notes: { keep: ['me'] },
    ...extra,
  };
}

test('toState reads the document into the flat state', () => {
  const s = M.toState(character());
  assert.deepEqual(s.hp, { cur: 20, max: 27, temp: 3 });
  assert.deepEqual(s.hitDice, { total: 3, used: 2 });
  assert.deepEqual(s.deathSaves, { success: 1, fail: 2 });
  assert.deepEqual([...s.conditions], ['Отравлен']);
  assert.equal(s.concentration, '');
  assert.deepEqual(s.actions, { action: false, bonus: false, reaction: false, movement: 15 });
  assert.equal(s.luck, 3);
  assert.equal(s.xp, 6500);
  assert.deepEqual(s.abilities.str, { score: 17, name: 'Сила', abbr: 'СИЛ' });
  assert.equal(s.abilities.wis.abbr, 'МДР');
  assert.equal(s.pb, 3);
  assert.deepEqual(s.saveProf, { str: 0, dex: 0, con: 0, int: 1, wis: 1, cha: 0 });
  assert.deepEqual(s.skillProf, { 'Магия': 1, 'Скрытность': 2 }, 'a homebrew skill is not read');
});

test('numbers kept as texts in a hand-written file are read as numbers, not as zero', () => {
  const base = character();
  base.combat.hp = { current: '14', max: '17', temp: '' };
  base.stats.DEX = '14';
  const s = M.toState(base);
  assert.deepEqual(s.hp, { cur: 14, max: 17, temp: 0 });
  assert.equal(s.abilities.dex.score, 14);
  assert.equal(M.toCharacter(s, base).stats.DEX, '14', 'a value the player did not edit is written back as stored');
  s.abilities.dex.score = 15;
  assert.equal(M.toCharacter(s, base).stats.DEX, 15);
});

test('toState refuses a document the sheet cannot show, with status 404', () => {
  const drop = (path) => {
    const doc = character();
    const parts = path.split('.');
    let o = doc;
    for (const p of parts.slice(0, -1)) o = o[p];
    delete o[parts.at(-1)];
    return doc;
  };
  for (const doc of [null, drop('combat'), drop('combat.hp'), drop('combat.hit_dice'), drop('combat.death_saves'), drop('identity'), drop('stats')]) {
    assert.throws(() => M.toState(doc), { message: 'character not renderable (missing combat/identity/stats)', status: 404 });
  }
});

test('toCharacter round trip: a table of state edits and what they write', () => {
  const cases = [
    ['hit dice all used', (s) => { s.hitDice.used = 3; }, (d) => assert.equal(d.combat.hit_dice.current, 0)],
    ['more than full hit dice', (s) => { s.hitDice.used = -1; }, (d) => assert.equal(d.combat.hit_dice.current, 4)],
    ['hit dice max is not written', (s) => { s.hitDice.total = 9; s.hitDice.used = 9; }, (d) => assert.deepEqual(d.combat.hit_dice, { type: 'd6', max: 3, current: 0 })],
    ['empty concentration writes null', (s) => { s.concentration = ''; }, (d) => assert.equal(d.combat.concentration, null)],
    ['concentration text', (s) => { s.concentration = 'Благословение'; }, (d) => assert.equal(d.combat.concentration, 'Благословение')],
    ['score minus bonus', (s) => { s.abilities.str.score = 18; }, (d) => assert.equal(d.stats.STR, 16)],
    ['hp and death saves', (s) => { s.hp.cur = 5; s.deathSaves.fail = 3; }, (d) => {
      assert.deepEqual(d.combat.hp, { current: 5, max: 27, temp: 3 });
      assert.deepEqual(d.combat.death_saves, { successes: 1, failures: 3 });
    }],
    ['conditions in set order', (s) => { s.conditions.add('Ослеплён'); }, (d) => assert.deepEqual(d.combat.conditions, ['Отравлен', 'Ослеплён'])],
    ['save and skill proficiency', (s) => { s.saveProf.str = 1; s.skillProf['Магия'] = 0.5; s.skillProf['Скрытность'] = 7; }, (d) => {
      assert.equal(d.saves.STR, true);
      assert.equal(d.skills.arcana.proficiency, 'half');
      assert.equal(d.skills.stealth.proficiency, 'none');
      assert.equal(d.skills.homebrew_brewing.proficiency, 'proficiency');
    }],
    ['a skill the document lacks is not added', (s) => { s.skillProf['Атлетика'] = 1; }, (d) => assert.equal(d.skills.athletics, undefined)],
    ['luck without a place is not stored', (s) => { s.luck = 1; }, (d) => assert.equal(d.child_specifics, undefined)],
    ['experience', (s) => { s.xp = 7000; }, (d) => assert.equal(d.identity.xp, 7000)],
    ['unknown members pass through', () => {}, (d) => assert.deepEqual(d.homebrew_notes, { keep: ['me'] })],
    ['actions used: the flags, and members the sheet does not know stay', (s) => { s.actions.bonus = true; }, (d) => {
      assert.deepEqual(d.combat.actions_used, { action: false, bonus: true, reaction: false, movement: 15 });
    }],
  ];
  for (const [name, edit, check] of cases) {
    const base = character();
    const before = JSON.stringify(base);
    const state = M.toState(base);
    edit(state);
    const doc = M.toCharacter(state, base);
    check(doc);
    assert.equal(JSON.stringify(base), before, name + ': the base is not changed');
    assert.deepEqual(M.toCharacter(state, base), doc, name + ': the same state gives the same document');
  }
});

test('luck is written where the document keeps it', () => {
  const base = character({ child_specifics: { luck_points: { current: 3 }, treasure: 'камень' } });
  const state = M.toState(base);
  state.luck = 1;
  assert.deepEqual(M.toCharacter(state, base).child_specifics, { luck_points: { current: 1 }, treasure: 'камень' });
});

test('toCharacter on a document without saves or skills does not throw', () => {
  const base = character();
  delete base.saves;
  delete base.skills;
  const state = M.toState(base);
  assert.deepEqual(state.saveProf, { str: 0, dex: 0, con: 0, int: 0, wis: 0, cha: 0 });
  state.saveProf.dex = 1;
  const doc = M.toCharacter(state, base);
  assert.equal(doc.saves.DEX, true);
  assert.equal(doc.skills, undefined);
});

test('migration: weapon property names become ids; a clean document comes back as it is', () => {
  const doc = character({
    inventory: {
      items: [
        { name: 'Меч', weapon: { properties: ['Finesse', 'light', 'Two-Handed', 'Versatile (1d10)', 7] } },
        { name: 'Кинжал', weapon: { properties: ['finesse', 'thrown'] } },
      ],
      coins: { cp: 0, sp: 0, ep: 0, gp: 1, pp: 0 },
    },
  });
  const out = M.migrateLegacyCharacterFields(doc);
  assert.notEqual(out, doc);
  assert.deepEqual(out.inventory.items[0].weapon.properties, ['finesse', 'light', 'two-handed', 'versatile (1d10)', 7]);
  assert.equal(out.inventory.items[1], doc.inventory.items[1], 'an unchanged item is shared');
  assert.equal(out.combat, doc.combat, 'unchanged branches are shared');
  assert.deepEqual(doc.inventory.items[0].weapon.properties[0], 'Finesse', 'the input is not changed');
  assert.equal(M.migrateLegacyCharacterFields(out), out);
  const clean = character();
  assert.equal(M.migrateLegacyCharacterFields(clean), clean);
});

test('migration: coins kept as items move to the purse', () => {
  const cases = [
    ['Gold qty 15 and gp quantity 5, no purse', [{ name: 'Gold', qty: 15 }, { id: 'gp', quantity: 5 }, { name: 'Верёвка' }], undefined,
      { cp: 0, sp: 0, ep: 0, gp: 20, pp: 0 }, ['Верёвка']],
    ['no amount counts as one; name_en wins over name', [{ name_en: ' SP ', name: 'Серебро' }], { cp: 1, sp: 2, ep: 0, gp: 0, pp: 0 },
      { cp: 1, sp: 3, ep: 0, gp: 0, pp: 0 }, []],
    ['quantity 0 adds nothing', [{ name: 'gold', quantity: 0, qty: 9 }, { name: 'pp', qty: 0 }], { cp: 0, sp: 0, ep: 0, gp: 4, pp: 0 },
      { cp: 0, sp: 0, ep: 0, gp: 4, pp: 0 }, []],
    ['a negative amount adds nothing', [{ name: 'ep', qty: -5 }], { cp: 0, sp: 0, ep: 2, gp: 0, pp: 0 },
      { cp: 0, sp: 0, ep: 2, gp: 0, pp: 0 }, []],
    ['an item with its own id is not a coin', [{ id: 'it_abc1234', name: 'Gold' }], { cp: 0, sp: 0, ep: 0, gp: 0, pp: 0 },
      null, ['Gold']],
  ];
  for (const [name, items, coins, purse, left] of cases) {
    const doc = character({ inventory: coins === undefined ? { items } : { items, coins } });
    const out = M.migrateLegacyCharacterFields(doc);
    if (purse === null) {
      assert.equal(out, doc, name);
      continue;
    }
    assert.deepEqual(out.inventory.coins, purse, name);
    assert.deepEqual(out.inventory.items.map((i) => i.name), left, name);
    assert.equal(doc.inventory.items.length, items.length, name + ': the input is not changed');
  }
});

// A stored document as a hand-written file may hold it: values out of bounds, of the wrong
// type, members the sheet does not know, parts missing.
function hostile() {
  const doc = character();
  doc.identity.xp = 'abc';
  doc.stats.CHA = 99;
  doc.skills.arcana = { ability: 'INT', proficiency: 'Expertise' };
  doc.skills.stealth = { ability: 'DEX', proficiency: 'yes' };
  doc.combat.conditions = 'Отравленный';
  doc.combat.hp = { current: '7', max: 1e12, temp: -4, note: 'раны' };
  doc.combat.death_saves = { successes: 'два', failures: 9, history: [1, 2] };
  doc.combat.hit_dice = { type: 'd6', max: 1e9, current: 'abc' };
  doc.combat.exhaustion = 2.5;
  delete doc.combat.actions_used;
  return doc;
}

test('one edit writes its own path: every other stored value stays as stored, byte for byte', () => {
  // [what the player does, the paths it writes with their values]
  const edits = [
    ['nothing', () => {}, []],
    ['toggles «Действие»', (s) => { s.actions.action = true; }, [['combat.actions_used.action', true]]],
    ['adds a condition', (s) => { s.conditions.add('Ослеплён'); }, [['combat.conditions', ['Отравленный', 'Ослеплён']]]],
    ['takes damage', (s) => { s.hp.cur = 3; }, [['combat.hp.current', 3]]],
    ['types experience', (s) => { s.xp = 300; }, [['identity.xp', 300]]],
    ['marks a death save', (s) => { s.deathSaves.success = 1; }, [['combat.death_saves.successes', 1]]],
    ['edits a score', (s) => { s.abilities.str.score = 18; }, [['stats.STR', 16]]],
    ['marks a save', (s) => { s.saveProf.cha = 1; }, [['saves.CHA', true]]],
    ['changes the stealth mark', (s) => { s.skillProf['Скрытность'] = 1; }, [['skills.stealth.proficiency', 'proficiency']]],
    ['sets concentration', (s) => { s.concentration = 'Благословение'; }, [['combat.concentration', 'Благословение']]],
  ];
  const Patch = globalThis.NymraDocumentPatch;
  for (const [name, edit, paths] of edits) {
    const base = hostile();
    const state = M.toState(base);
    edit(state);
    let expected = base;
    for (const [path, value] of paths) expected = Patch.withPath(expected, path, value);
    assert.equal(JSON.stringify(M.toCharacter(state, base)), JSON.stringify(expected), name + ' writes only its own paths');
  }
});

test('stored words and texts are read as the sheet shows them', () => {
  const s = M.toState(hostile());
  assert.equal(s.skillProf['Магия'], 2, '"Expertise" counts as expertise whatever its case');
  assert.equal(s.skillProf['Скрытность'], 0, 'a word the sheet does not know counts as none');
  assert.deepEqual([...s.conditions], ['Отравленный'], 'one condition stored as its text');
});
