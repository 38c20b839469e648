import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadWizard, missingAreas, readArea } from '../support/wizard_node.mjs';

const W = loadWizard();
const { Finalize: F, SRD, State, Rules: R } = W;

const FIGHTER = { id: 'fighter', name_ru: 'Воин', hit_die: 10 };
const FIGHTER_PROG = {
  features: [{ level: 2, name_ru: 'Всплеск действий', uses: { max: 1, recovery: 'short_rest' } }, { level: 3, name_ru: 'Архетип' }],
  subclasses: { eldritch_knight: { features: [{ level: 3, name_ru: 'Связь с оружием' }], spell_slots: [{ level: 3, slots: [2] }] }, champion: { features: [] } },
};
const WARLOCK_PROG = { spell_slots: [{ level: 1, slot_level: 1, slot_count: 1 }, { level: 3, slot_level: 2, slot_count: 2 }] };

function character(over = {}) {
  return Object.assign({
    identity: { name: 'Ари', classes: [{ name: 'fighter', level: 2, subclass: '' }], xp: 1000 },
    stats: { STR: 16, DEX: 12, CON: 15, INT: 10, WIS: 10, CHA: 8 },
    combat: { hp: { current: 5, max: 20, temp: 3 }, hit_dice: { type: 'd10', max: 2, current: 1 } },
    spells: { ability: null, slots: [], cantrips_known: [], spells_known: ['a'], spells_prepared: ['a'] },
    features: [{ name: 'old' }], extra: { kept: true },
  }, over);
}
const draft = (over = {}) => Object.assign({ mode: 'levelup', forClassId: 'fighter', fromLevel: 2, toLevel: 3, hp: { method: 'average', rollResult: null }, asi: null, subclass: null }, over);

test('level-up delta: level, experience, hit points, hit dice, features, unchanged input', () => {
  const before = character();
  const frozen = JSON.stringify(before);
  const after = F.applyLevelupDelta(before, draft({ asi: { type: 'plus2', ability: 'CON' } }), { cls_data: FIGHTER, classProg: FIGHTER_PROG });
  assert.equal(JSON.stringify(before), frozen, 'the character given is not changed');
  assert.equal(after.identity.classes[0].level, 3);
  assert.equal(after.identity.xp, 1000, 'higher experience stays');
  assert.equal(after.stats.CON, 17);
  assert.deepEqual(after.combat.hp, { current: 16, max: 31, temp: 3 },
    'gain 6 + the +2 of CON 15, then CON 17\'s +3 counts for all three levels: +1 each');
  assert.deepEqual(after.combat.hit_dice, { type: 'd10', max: 3, current: 2 });
  assert.deepEqual(after.features.map((f) => f.name), ['old', 'Архетип']);
  assert.deepEqual(after.extra, { kept: true });

  const fresh = F.applyLevelupDelta(character({ identity: { classes: [{ name: 'fighter', level: 1 }] } }), draft({ fromLevel: 1, toLevel: 2 }), { cls_data: FIGHTER, classProg: FIGHTER_PROG });
  assert.equal(fresh.identity.xp, 300);
  assert.deepEqual(fresh.features.at(-1).uses, { max: 1, recovery: 'short_rest' });
});

test('level-up delta: stored hit points and hit dice count as the sheet reads them, and the level-up stores good values', () => {
  // [stored combat, hit points after, hit dice after]; the fighter's level 3 adds 6 + 2 (CON 15).
  const cases = [
    [{ hp: { current: 1e12, max: 1e12, temp: 0 }, hit_dice: { type: 'd10', max: 1e9, current: 1e9 } }, { current: 9999, max: 9999 }, { max: 20, current: 20 }],
    [{ hp: { current: 'много', max: [17], temp: 1 }, hit_dice: { type: 'd10', max: 'abc', current: 2 } }, { current: 8, max: 8 }, { max: 1, current: 1 }],
    [{ hp: { current: 30, max: 20 }, hit_dice: { type: 'd10', max: 2, current: 9 } }, { current: 28, max: 28 }, { max: 3, current: 3 }],
    [{}, { current: 8, max: 8 }, { max: 1, current: 1 }],
  ];
  for (const [combat, hp, dice] of cases) {
    const after = F.applyLevelupDelta(character({ combat }), draft(), { cls_data: FIGHTER, classProg: FIGHTER_PROG });
    const label = JSON.stringify(combat);
    assert.deepEqual({ current: after.combat.hp.current, max: after.combat.hp.max }, hp, label + ': hit points');
    assert.deepEqual({ max: after.combat.hit_dice.max, current: after.combat.hit_dice.current }, dice, label + ': hit dice');
    assert.equal(after.combat.hit_dice.type, 'd10', label + ': the die');
    if (combat.hp) assert.equal('temp' in after.combat.hp, 'temp' in combat.hp, label + ': temporary hit points stay as stored, absent ones absent');
  }
});

test('level-up delta: the unarmoured base follows the class while it is the default; one the player set stays, as text too', () => {
  const BARBARIAN = { id: 'barbarian', hit_die: 12 };
  // [stored base, base after the barbarian's 2nd level with CON 14: 10 + 2]
  for (const [stored, after] of [[undefined, 12], [10, 12], ['10', 12], [16, 16], ['16', '16']]) {
    const combat = { hp: { current: 14, max: 14 }, ac: stored === undefined ? undefined : { base: stored } };
    const doc = character({ identity: { classes: [{ name: 'barbarian', level: 1 }] }, stats: { STR: 15, DEX: 10, CON: 14 }, combat });
    const up = F.applyLevelupDelta(doc, draft({ forClassId: 'barbarian', fromLevel: 1, toLevel: 2 }), { cls_data: BARBARIAN, classProg: null });
    assert.equal(up.combat.ac.base, after, JSON.stringify(stored) + ': the base after the level-up');
  }
});

test('level-up delta: the constitution, other scores and the experience count as the sheet reads them', () => {
  // [stored CON, its stored bonus, hit points max after]; the fighter's level 3 adds 6 + CON's
  // modifier to 20, the modifier of the score the sheet counts (with its bonus, within 1–30).
  const conCases = [
    [99, undefined, 36], [1e12, undefined, 36], ['abc', undefined, 26], [2.5, undefined, 22],
    ['14', undefined, 28], [12, 4, 29], [12, 'x', 27], [28, 5, 36], [-7, undefined, 21],
  ];
  for (const [con, bonus, max] of conCases) {
    const doc = character({ stats: { STR: 16, CON: con }, stats_bonuses: bonus === undefined ? undefined : { CON: bonus } });
    const after = F.applyLevelupDelta(doc, draft(), { cls_data: FIGHTER, classProg: FIGHTER_PROG });
    const label = JSON.stringify([con, bonus]);
    assert.equal(after.combat.hp.max, max, label + ': hit points max');
    assert.equal(R.statMod(F.storedScore(doc, 'CON')) + 6 + 20, max, label + ': the «Хиты» step\'s reading gives the same gain');
    assert.equal(after.stats.CON, con, label + ': the stored score stays as stored');
  }
  // A raise by the ability increase counts from the score read with its bonus: 16 + 2 = 18 (+4),
  // then 18 + 2 = 20 (+5) for all three levels.
  const raised = F.applyLevelupDelta(character({ stats: { CON: 16 }, stats_bonuses: { CON: 2 } }), draft({ asi: { type: 'plus2', ability: 'CON' } }),
    { cls_data: FIGHTER, classProg: FIGHTER_PROG });
  assert.equal(raised.combat.hp.max, 20 + 6 + 4 + 3, 'the raised constitution counts with its bonus');

  // Uses that follow a score count it as the sheet does: CHA 99 as 30 (+10).
  const INSPIRING = { features: [{ level: 3, name_ru: 'Вдохновение', uses: { max_from: 'cha_mod', recovery: 'long_rest' } }] };
  const inspired = F.applyLevelupDelta(character({ stats: { CHA: 99 } }), draft(), { cls_data: FIGHTER, classProg: INSPIRING });
  assert.equal(inspired.features.at(-1).uses.max, 10, 'CHA 99 gives the uses of CHA 30');

  // [stored experience, after a level-up to 3 (900)]: less than the level's rises to it, more stays as stored.
  for (const [xp, expected] of [[1e15, 1e15], [-5, 900], ['20000', '20000'], ['abc', 900], [1000, 1000], [undefined, 900]]) {
    const after = F.applyLevelupDelta(character({ identity: { classes: [{ name: 'fighter', level: 2 }], xp } }), draft(), { cls_data: FIGHTER, classProg: FIGHTER_PROG });
    assert.equal(after.identity.xp, expected, JSON.stringify(xp) + ': experience after');
  }
  // [stored experience, as «Обзор» shows it]: the sheet's reading, within 0 and 355 000.
  const table = SRD.cached('xp_to_level');
  for (const [xp, shown] of [[1e15, 355000], [-5, 0], ['6500', 6500], ['abc', 0], [2.9, 2]]) {
    assert.equal(F.storedXp({ identity: { xp } }, table), shown, JSON.stringify(xp) + ': experience read');
  }
});

test('an ability increase and a capstone raise the base the sheet reads; one already at the cap stays as stored', () => {
  // [stored STR, what the ability step offers, STR after +2 (cap 20), STR after the barbarian's 20th level (+4, cap 24)]
  const cases = [[16, 16, 18, 20], ['14', 14, 16, 18], [99, 30, 99, 99], [22, 22, 22, 24], [undefined, 10, 12, 14], ['abc', 10, 12, 14]];
  const BARBARIAN = { id: 'barbarian', hit_die: 12 };
  for (const [str, offered, raised, champion] of cases) {
    const label = JSON.stringify(str);
    assert.equal(F.storedBases({ STR: str }).STR, offered, label + ': the base the ability step shows');
    assert.equal(F.statsAfterAsi({ STR: str }, { type: 'plus2', ability: 'STR' }).STR, raised, label + ': after +2');
    const doc = character({ identity: { classes: [{ name: 'barbarian', level: 19 }], xp: 355000 }, stats: { STR: str, CON: 14 } });
    const after = F.applyLevelupDelta(doc, draft({ forClassId: 'barbarian', fromLevel: 19, toLevel: 20 }), { cls_data: BARBARIAN, classProg: null });
    assert.equal(after.stats.STR, champion, label + ': after the capstone');
  }
});

test('level-up delta: ability caps, rolled hit points and sub-class spellcasting', () => {
  const capped = F.applyLevelupDelta(character({ stats: { STR: 19, DEX: 20 } }), draft({ asi: { type: 'plus1plus1', abilities: ['STR', 'DEX'] } }), { cls_data: FIGHTER, classProg: FIGHTER_PROG });
  assert.deepEqual([capped.stats.STR, capped.stats.DEX], [20, 20]);
  assert.equal(capped.combat.hp.max, 26, 'CON missing counts as 10');

  const rolled = F.applyLevelupDelta(character(), draft({ hp: { method: 'roll', rollResult: 1 } }), { cls_data: FIGHTER, classProg: FIGHTER_PROG });
  assert.equal(rolled.combat.hp.max, 23);
  assert.throws(() => F.applyLevelupDelta(character(), draft({ hp: { method: 'roll', rollResult: null } }), { cls_data: FIGHTER, classProg: FIGHTER_PROG }), /invalid rollResult/);

  const ek = F.applyLevelupDelta(character(), draft({ subclass: 'eldritch_knight' }), { cls_data: FIGHTER, classProg: FIGHTER_PROG });
  assert.equal(ek.identity.classes[0].subclass, 'eldritch_knight');
  assert.equal(ek.spells.ability, 'INT');
  assert.deepEqual(ek.spells.slots, [{ level: 1, max: 2, current: 2 }]);
  assert.deepEqual(ek.features.slice(1).map((f) => f.name), ['Архетип', 'Связь с оружием']);

  const champ = F.applyLevelupDelta(character(), draft({ subclass: 'champion' }), { cls_data: FIGHTER, classProg: FIGHTER_PROG });
  assert.deepEqual(champ.spells.slots, [], 'no slot table: the slots stay');
  assert.equal(champ.spells.ability, null);
});

test('level-up delta: warlock pact slots, new spells, missing spells and combat records', () => {
  const lock = character({ identity: { classes: [{ name: 'warlock', level: 2 }] }, spells: { ability: 'CHA', slots: [{ level: 1, max: 2, current: 0 }], cantrips_known: ['c1'], spells_known: ['s1'], spells_prepared: [] } });
  const after = F.applyLevelupDelta(lock, draft({ forClassId: 'warlock', cantripsKnownIds: ['c1', 'c2'], spellsKnownIds: ['s1', 's2'] }), { cls_data: { id: 'warlock', hit_die: 8 }, classProg: WARLOCK_PROG });
  assert.deepEqual(after.spells.slots, [{ level: 2, max: 2, current: 2 }]);
  assert.deepEqual(after.spells.cantrips_known, ['c1', 'c2']);
  assert.deepEqual(after.spells.spells_known, ['s1', 's2']);
  assert.deepEqual(after.spells.spells_prepared, ['s2']);

  const bare = { identity: { classes: [{ name: 'warlock', level: 2 }] } };
  const grown = F.applyLevelupDelta(bare, draft({ forClassId: 'warlock', spellsKnownIds: ['s2'] }), { cls_data: { id: 'warlock' }, classProg: WARLOCK_PROG });
  assert.deepEqual(grown.combat.hp, { current: 5, max: 5, temp: 0 }, 'd8 default when the class has no hit die');
  assert.deepEqual(grown.combat.hit_dice, { type: 'd8', max: 1, current: 1 });
  assert.deepEqual(grown.spells.spells_known, ['s2']);
  assert.equal(grown.spells.ability, null);
  assert.throws(() => F.applyLevelupDelta({}, draft(), { cls_data: FIGHTER, classProg: FIGHTER_PROG }), /не задан класс/);
});

test('level-up delta: a class that prepares fills its new limit with the spells it knows, the first learned first', () => {
  const caster = (name, prepared, score) => character({
    identity: { classes: [{ name, level: 1 }] }, stats: { STR: 8, DEX: 14, CON: 14, INT: score, WIS: score, CHA: 10 },
    spells: { ability: name === 'wizard' ? 'INT' : 'WIS', slots: [], cantrips_known: [], spells_known: ['a', 'b', 'c', 'd', 'e', 'f'], spells_prepared: prepared },
  });
  const up = (doc, picks) => F.applyLevelupDelta(doc, draft({ forClassId: doc.identity.classes[0].name, fromLevel: 1, toLevel: 2, spellsKnownIds: picks }),
    { cls_data: { id: doc.identity.classes[0].name, hit_die: 6 }, classProg: null });
  for (const [name, prepared, score, picks, expected] of [
    ['wizard', ['a', 'b', 'c', 'd'], 16, ['g', 'h'], ['a', 'b', 'c', 'd', 'e']], // limit 3 + 2 = 5
    ['wizard', ['a', 'b', 'c', 'd'], 10, ['g', 'h'], ['a', 'b', 'c', 'd']], // limit 2, already above it (an older character)
    ['wizard', [], 16, ['g', 'h'], ['a', 'b', 'c', 'd', 'e']],
    ['wizard', ['f', 'c'], 16, ['g', 'h'], ['f', 'c', 'a', 'b', 'd']], // the player's own marks stay
    ['cleric', ['a', 'b', 'c', 'd'], 16, [], ['a', 'b', 'c', 'd', 'e']], // a cleric learns nothing new here
    ['cleric', ['a', 'b', 'c', 'd', 'e', 'f'], 12, [], ['a', 'b', 'c', 'd', 'e', 'f']], // limit 3: nothing is taken away
    ['cleric', ['a', 'b', 'c', 'd'], '16', [], ['a', 'b', 'c', 'd', 'e']], // a score kept as text counts as the sheet reads it
  ]) {
    const after = up(caster(name, prepared, score), picks);
    assert.deepEqual(after.spells.spells_known, ['a', 'b', 'c', 'd', 'e', 'f'].concat(picks));
    assert.deepEqual(after.spells.spells_prepared, expected, `${name} ${score}, prepared ${prepared}`);
  }
});

const RACES = [{ id: 'dwarf', subraces: [{ id: 'hill', traits: [{ id: 'dwarven_toughness' }] }, { id: 'mountain', traits: [{ id: 'dwarven_armor_training' }] }] }];

function setup({ stored, search = '', doc = character(), saveFails = false } = {}) {
  const store = new Map();
  if (stored !== undefined) store.set('nymra.wizard.targetLevel', stored);
  globalThis.localStorage = {
    getItem: (k) => (stored === 'refuse' ? (() => { throw new Error('denied'); })() : (store.has(k) ? store.get(k) : null)),
    setItem: (k, v) => store.set(k, String(v)), removeItem: (k) => store.delete(k),
  };
  const visited = [];
  F.env.go = (url) => visited.push(url);
  F.env.search = () => search;
  const saves = [];
  globalThis.NymraAPI = {
    loadSRD: async (area) => ({ classes: [FIGHTER], class_progression: { fighter: FIGHTER_PROG }, races: RACES, xp_to_level: readArea('xp_to_level') })[area],
    loadCharacter: async () => JSON.parse(JSON.stringify(doc)),
    saveCharacter: async (d) => { if (saveFails) throw new Error('full'); saves.push(d); },
  };
  SRD.resetCache();
  return { store, visited, saves };
}

test('runLevelup: the chain goes on below the target, ends at it, and falls back to the address target', async () => {
  let s = setup({ stored: '5' });
  await F.runLevelup(draft());
  assert.deepEqual(s.visited, ['/wizard?mode=levelup&autoTarget=5']);
  assert.equal(s.saves[0].identity.classes[0].level, 3);

  s = setup({ stored: '3' });
  await F.runLevelup(draft());
  assert.deepEqual(s.visited, ['/play?from=wizard&levelup=ok']);
  assert.equal(s.store.has('nymra.wizard.targetLevel'), false, 'the reached target is removed');

  for (const stored of ['refuse', undefined]) {
    s = setup({ stored, search: '?mode=levelup&autoTarget=5' });
    await F.runLevelup(draft());
    assert.deepEqual(s.visited, ['/wizard?mode=levelup&autoTarget=5'], `storage ${stored}: the address target carries the chain`);
  }
  s = setup({ search: '?mode=levelup' });
  await F.runLevelup(draft());
  assert.deepEqual(s.visited, ['/play?from=wizard&levelup=ok']);
});

test('runLevelup adds the hit points per level of the stored race and subrace', async () => {
  // Average 6 and the +2 of CON 15 on a maximum of 20, and one more for the hill dwarf's toughness.
  for (const [race, subrace, max] of [['dwarf', 'hill', 29], ['dwarf', 'hill_dwarf', 29], ['dwarf', 'mountain', 28], ['dwarf', '', 28], [undefined, undefined, 28], ['elf', 'high', 28]]) {
    const s = setup({ doc: character({ identity: { classes: [{ name: 'fighter', level: 2 }], race, subrace } }) });
    await F.runLevelup(draft());
    assert.equal(s.saves[0].combat.hp.max, max, `${race} ${subrace}`);
  }
});

test('runLevelup refuses a changed character, an unknown class and a failed save, saving nothing', async () => {
  let s = setup({ doc: character({ identity: { classes: [{ name: 'fighter', level: 4 }] } }) });
  await assert.rejects(F.runLevelup(draft()), { message: 'Персонаж изменился (сейчас Воин, 4-й уровень, ожидался Воин, 2-й уровень). Черновик отменён.' });
  s = setup({ doc: character({ identity: {} }) });
  await assert.rejects(F.runLevelup(draft()), { message: 'Персонаж изменился (сейчас ?, уровень ?, ожидался Воин, 2-й уровень). Черновик отменён.' });
  s = setup({ doc: character({ identity: { classes: [{ name: 'monk', level: 2 }] } }) });
  await assert.rejects(F.runLevelup(draft({ forClassId: 'monk' })), { message: 'Класс monk не найден в classes.json.' });
  s = setup({ saveFails: true });
  State.save({ mode: 'levelup' });
  await assert.rejects(F.runLevelup(draft()), { message: 'Не удалось сохранить персонажа: full' });
  assert.deepEqual(s.visited, []);
  assert.notEqual(State.load(), null);
  State.clear();
});

// The wizard reads the project's reference data; the classes and their progression.
async function useProjectData() {
  globalThis.NymraAPI = { loadSRD: async (area) => readArea(area) };
  SRD.resetCache();
  await SRD.preload('xp_to_level');
  return { classes: W.Rules.asList(readArea('classes')), prog: readArea('class_progression') };
}

test('a level-up with the project reference data at every level of every class', { skip: missingAreas('classes', 'class_progression') }, async () => {
  const { classes, prog } = await useProjectData();
  for (const cls of classes) {
    let doc = { identity: { classes: [{ name: cls.id, level: 1, subclass: '' }], xp: 0 }, stats: { CON: 12 }, combat: { hp: { current: 10, max: 10, temp: 0 }, hit_dice: { type: 'd' + cls.hit_die, max: 1, current: 1 } } };
    for (let to = 2; to <= 20; to++) {
      const sub = W.Rules.subclassUnlockLevels(cls.id, prog[cls.id]).includes(to) && prog[cls.id] && prog[cls.id].subclasses ? Object.keys(prog[cls.id].subclasses)[0] : null;
      doc = F.applyLevelupDelta(doc, draft({ forClassId: cls.id, fromLevel: to - 1, toLevel: to, subclass: sub }), { cls_data: cls, classProg: prog[cls.id] });
    }
    assert.equal(doc.identity.classes[0].level, 20, cls.id);
    assert.equal(doc.combat.hit_dice.max, 20, cls.id);
    assert.equal(doc.identity.xp, 355000);
    for (const s of (doc.spells && doc.spells.slots) || []) assert.ok(s.level >= 1 && s.level <= 9 && s.max === s.current, cls.id);
  }
});

test('level-up delta: the subclass\'s spells of the new level come known and prepared, out of the limit; an older character gets those it lacks', () => {
  const LIFE_PROG = { subclasses: { life: { always_prepared: [{ level: 1, spells: ['bless', 'cure_wounds'] }, { level: 3, spells: ['lesser_restoration', 'spiritual_weapon'] }] } } };
  const cleric = (level, spells) => character({
    identity: { classes: [{ name: 'cleric', level, subclass: 'life' }] }, stats: { STR: 10, DEX: 10, CON: 10, INT: 10, WIS: 16, CHA: 10 },
    spells: Object.assign({ ability: 'WIS', slots: [], cantrips_known: [] }, spells),
  });
  const up = (doc) => F.applyLevelupDelta(doc, draft({ forClassId: 'cleric', fromLevel: doc.identity.classes[0].level, toLevel: doc.identity.classes[0].level + 1 }),
    { cls_data: { id: 'cleric', hit_die: 8 }, classProg: LIFE_PROG });
  const picks = ['a', 'b', 'c', 'd', 'e', 'f', 'g'];

  // 2 → 3: limit 3 + 3 = 6 besides the four domain spells.
  const third = up(cleric(2, { spells_known: picks.concat('bless', 'cure_wounds'), spells_prepared: ['a', 'b', 'c', 'd', 'e', 'bless', 'cure_wounds'] }));
  assert.deepEqual(third.spells.spells_known, picks.concat('bless', 'cure_wounds', 'lesser_restoration', 'spiritual_weapon'));
  assert.deepEqual(third.spells.spells_prepared, ['a', 'b', 'c', 'd', 'e', 'bless', 'cure_wounds', 'lesser_restoration', 'spiritual_weapon', 'f']);

  // A character stored before the domain spells came with the domain: those of level 1 are added too,
  // and the domain spell it had prepared by hand frees its room.
  const older = up(cleric(1, { spells_known: ['a', 'bless', 'b', 'c'], spells_prepared: ['a', 'bless', 'b', 'c'] }));
  assert.deepEqual(older.spells.spells_known, ['a', 'bless', 'b', 'c', 'cure_wounds']);
  assert.deepEqual(older.spells.spells_prepared, ['a', 'bless', 'b', 'c', 'cure_wounds']);
  assert.equal(globalThis.NymraSpellsKnown.preparedCount(older, ['bless', 'cure_wounds']), 3, 'limit 5 at level 2: three picks count');
});

// A number in a feature's text that grows with the level (the rage's damage bonus beside the
// record "Урон ярости +4") reads the character's level on every record of its family, from the
// level-1 assembly through each level-up to 20 (the road a starting level takes too).
test('texts that follow the level: rage damage, the inspiration die, wild shape, arcane jolt', { skip: missingAreas('classes', 'class_progression') }, async () => {
  const { classes, prog } = await useProjectData();
  const cases = [
    // [class, subclass, [from level, the text that level reads], …]
    ['barbarian', 'berserker', [1, '+2 к урону'], [9, '+3 к урону'], [16, '+4 к урону']],
    ['bard', 'lore', [1, 'кость вдохновения d6'], [5, 'кость вдохновения d8'], [10, 'кость вдохновения d10'], [15, 'кость вдохновения d12']],
    ['druid', 'land', [2, 'не выше 1/4 и без скорости полёта и плавания'], [4, 'не выше 1/2 и без скорости полёта'], [8, 'не выше 1,']],
    ['artificer', 'battle_smith', [9, 'на 2d6'], [15, 'на 4d6']],
  ];
  for (const [id, subclass, ...steps] of cases) {
    const cls = classes.find((c) => c.id === id);
    const texts = steps.map(([, text]) => text);
    const expected = (level) => steps.filter(([from]) => level >= from).map(([, text]) => text).at(-1);
    const features = W.FeatureUses.addLevelFeatures([], prog[id], null, 1, { level: 1, stats: {} }, { skipUpgrades: true });
    let doc = { identity: { classes: [{ name: id, level: 1, subclass: '' }], xp: 0 }, stats: { CON: 12, INT: 14, CHA: 14 }, features,
      combat: { hp: { current: 10, max: 10, temp: 0 }, hit_dice: { type: 'd' + cls.hit_die, max: 1, current: 1 } } };
    for (let level = 1; level <= 20; level++) {
      if (level > 1) {
        const sub = W.Rules.subclassUnlockLevels(id, prog[id]).includes(level) ? subclass : null;
        doc = F.applyLevelupDelta(doc, draft({ forClassId: id, fromLevel: level - 1, toLevel: level, subclass: sub }), { cls_data: cls, classProg: prog[id] });
      }
      const all = doc.features.map((f) => f.description).join('\n');
      const now = expected(level);
      const stale = texts.filter((t) => t !== now && all.includes(t));
      assert.deepEqual(stale, [], `${id} at ${level}: the texts read ${stale.join(', ')} instead of ${now}`);
      if (now) assert.ok(all.includes(now), `${id} at ${level}: no record reads ${now}`);
    }
  }

  // A character stored before its rage text followed the level takes the level's number at its
  // next level-up.
  const barbarian = classes.find((c) => c.id === 'barbarian');
  const older = { identity: { classes: [{ name: 'barbarian', level: 12, subclass: 'berserker' }], xp: 100000 }, stats: { CON: 14 },
    combat: { hp: { current: 100, max: 100, temp: 0 }, hit_dice: { type: 'd12', max: 12, current: 12 } },
    features: [{ source: 'class', name: 'Ярость: 5 раз', description: 'В ярости +2 к урону рукопашных атак.\n\nТеперь 5 раз.', uses: { max: 5, current: 5, recovery: 'long_rest' } },
      { source: 'class', name: 'Урон ярости +3', description: 'Бонус урона ярости возрастает до +3.' }] };
  const next = F.applyLevelupDelta(older, draft({ forClassId: 'barbarian', fromLevel: 12, toLevel: 13 }), { cls_data: barbarian, classProg: prog.barbarian });
  assert.equal(next.features[0].description, 'В ярости +3 к урону рукопашных атак.\n\nТеперь 5 раз.');
});

test('level-up delta: a speed gain adds to the walking speed the sheet reads, and a stored record keeps its members', () => {
  const MONK = { id: 'monk', hit_die: 8 };
  // [stored speed, speed after the monk's 2nd level (+10 feet)]
  const cases = [
    [{ walk: '30', fly: 5 }, { walk: 40, fly: 5 }],
    [{ walk: 25 }, { walk: 35 }],
    [{ fly: 0 }, { fly: 0, walk: 40 }],
    [undefined, { walk: 40, fly: 0, swim: 0, climb: 0, burrow: 0 }],
  ];
  for (const [speed, after] of cases) {
    const doc = character({ identity: { classes: [{ name: 'monk', level: 1 }] }, combat: { hp: { current: 8, max: 8 }, speed } });
    const up = F.applyLevelupDelta(doc, draft({ forClassId: 'monk', fromLevel: 1, toLevel: 2 }), { cls_data: MONK, classProg: null });
    assert.deepEqual(up.combat.speed, after, JSON.stringify(speed) + ': the speed after the level-up');
  }
});
