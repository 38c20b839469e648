import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadWizard, readArea } from '../support/wizard_node.mjs';

const W = loadWizard();
const { Rules: R, Progression: P, LevelupRules: LR, Finalize: F } = W;

test('ability arithmetic, proficiency, experience and starting gold tables', () => {
  for (const [score, mod] of [[7, -2], [10, 0], [11, 0], [20, 5], [1, -5]]) assert.equal(R.statMod(score), mod, `statMod ${score}`);
  for (const [level, bonus] of [[0, 2], [1, 2], [4, 2], [5, 3], [17, 6], [20, 6]]) assert.equal(R.profBonus(level), bonus, `profBonus ${level}`);
  for (const [level, bonus] of [['x', 2], [0, 2], [4, 2], [5, 3], [9, 4], [13, 5], [16, 5], [17, 6]]) assert.equal(P.profBonusFor(level), bonus, `profBonusFor ${level}`);
  for (const [level, gold] of [[1, 0], ['x', 0], [2, 200], [4, 200], [5, 500], [10, 500], [11, 5000], [16, 5000], [17, 20000]]) assert.equal(F.goldByStartingLevel(level), gold, `gold ${level}`);
  for (const [level, xp] of [[0, 0], [1, 0], [2, 300], [5, 6500], [20, 355000], [25, 355000]]) assert.equal(R.xpForLevel(level, readArea('xp_to_level')), xp, `xp ${level}`);
  assert.deepEqual([8, 9, 13, 14, 15].map(R.pointBuyCost), [0, 1, 5, 7, 9]);
  for (const bad of [7, 16, 8.5]) assert.throws(() => R.pointBuyCost(bad), { message: `pointBuyCost: value ${bad} out of range 8..15` });
});

test('racial bonus: fixed keys of every form, subrace on top, flexible pick ignores fixed bonuses', () => {
  const base = { STR: 10, DEX: 10, CON: 10, INT: 10, WIS: 10, CHA: null };
  const cases = [
    ['full and mixed-case keys', { ability_bonus: { constitution: 2, Cha: 1, luck: 5 } }, null, null, { CON: 12, CHA: null, STR: 10 }],
    ['subrace adds', { ability_bonus: { CON: 2 } }, { ability_bonus: { wis: 1 } }, null, { CON: 12, WIS: 11 }],
    ['flex pick only', { ability_bonus_rule: 'mpmm_flex', ability_bonus: { STR: 2 } }, { ability_bonus: { DEX: 1 } },
      { DEX: 2, WIS: 1, STR: 0, CON: 0, INT: 0, CHA: 0 }, { STR: 10, DEX: 12, WIS: 11 }],
    ['flex without pick', { ability_bonus_rule: 'mpmm_flex' }, null, null, { STR: 10, DEX: 10 }],
  ];
  for (const [name, race, sub, pick, expect] of cases) {
    const out = R.applyRacialBonus(base, race, sub, { ability_bonus_pick: pick });
    for (const [k, v] of Object.entries(expect)) assert.equal(out[k], v, `${name}: ${k}`);
  }
  assert.equal(base.CON, 10, 'the input scores stay unchanged');
});

test('hit die default, subclass unlock levels and the progression table escape data', () => {
  assert.equal(R.hitDieOf({ hit_die: 10 }), 10);
  for (const bad of [{}, { hit_die: 'x' }, { hit_die: 0 }, null]) assert.equal(R.hitDieOf(bad), R.DEFAULT_HIT_DIE);
  assert.deepEqual(R.subclassUnlockLevels('cleric', {}), [1]);
  assert.deepEqual(R.subclassUnlockLevels('druid', { subclasses: { land: {} } }), [2]);
  assert.deepEqual(R.subclassUnlockLevels('artificer', {}), []);
  assert.deepEqual(R.subclassUnlockLevels('fighter', { subclasses: { a: { subclass_unlock_level: 3 }, b: { unlock_level: 7 }, c: { unlock_level: '' } } }), [3, 7]);

  const features = [{ level: 1, name_ru: '<b>Ярость</b>' }, { level: '2', name_en: 'Reckless' }, { level: 25, id: 'x' }, { level: 2, id: 'danger' }];
  const rows = P.buildProgressionRows(features, 0);
  assert.equal(rows.length, 20);
  assert.deepEqual(rows[1].names, ['Reckless', 'danger']);
  const html = P.buildProgressionTableHtml(rows) + P.buildFeatureCardsHtml(features, 20);
  assert.ok(!html.includes('<b>Ярость'), 'feature names are escaped');
  assert.ok(html.includes('&lt;b&gt;Ярость&lt;/b&gt;'));
  assert.ok(html.includes('(описание скоро появится)'));
});

test('slot lists: class rows, pact magic, subclass tables', () => {
  const cases = [
    ['class row', { id: 'wizard' }, { spell_slots: [{ level: 1, slots: [4, 3, 0, 0, 0, 0, 0, 0, 0] }] }, null, 1,
      [{ level: 1, max: 4, current: 4 }, { level: 2, max: 3, current: 3 }]],
    ['short row padded', { id: 'cleric' }, { spell_slots: [{ level: 3, slots: [4, 'x', 2] }] }, null, 3,
      [{ level: 1, max: 4, current: 4 }, { level: 3, max: 2, current: 2 }]],
    ['pact row', { id: 'warlock' }, { spell_slots: [{ level: 5, slot_level: 3, slot_count: 2 }] }, null, 5, [{ level: 3, max: 2, current: 2 }]],
    ['pact row missing', { id: 'warlock' }, { spell_slots: [] }, null, 5, null],
    ['subclass table without the row', { id: 'fighter' }, { subclasses: { eldritch_knight: { spell_slots: [{ level: 3, slots: [2] }] } } }, 'eldritch_knight', 2, null],
    ['subclass table row', { id: 'fighter' }, { subclasses: { eldritch_knight: { spell_slots: [{ level: 3, slots: [2] }] } } }, 'eldritch_knight', 3, [{ level: 1, max: 2, current: 2 }]],
    ['no table', { id: 'fighter' }, {}, null, 3, null],
  ];
  for (const [name, cls, prog, sub, level, expect] of cases) assert.deepEqual(LR.computeSlotsAtLevel(cls, prog, sub, level), expect, name);
});

test('hit points gained, hit-die roll and the ability increase check', () => {
  const hp = [
    [{ method: 'average', die: 6, conMod: 0 }, 4], [{ method: 'average', die: 8, conMod: -1 }, 4],
    [{ method: 'average', die: 10, conMod: 2 }, 8], [{ method: 'average', die: 12, conMod: 0 }, 7],
    [{ method: 'roll', die: 8, conMod: -4, rollResult: 1 }, 1], [{ method: 'roll', die: 8, conMod: 1, rollResult: 8 }, 9],
  ];
  for (const [args, gain] of hp) assert.equal(LR.hpAtLevel(args), gain, JSON.stringify(args));
  assert.throws(() => LR.hpAtLevel({ method: 'roll', die: 8, conMod: 0, rollResult: 9 }), { message: 'hpAtLevel: invalid rollResult 9 for d8' });
  assert.throws(() => LR.hpAtLevel({ method: 'roll', die: 8, conMod: 0, rollResult: null }), /invalid rollResult null/);
  assert.throws(() => LR.hpAtLevel({ method: 'max', die: 8 }), { message: 'hpAtLevel: unknown method max' });
  assert.equal(LR.rollHitDie(10, () => 0), 1);
  assert.equal(LR.rollHitDie(10, () => 0.9999), 10);

  const scores = { STR: 19, DEX: 14, CON: 12, INT: 10, WIS: 18, CHA: 8 };
  const asi = [
    [null, true, null], [{ type: 'plus2', ability: 'WIS' }, true, null], [{ type: 'plus2', ability: 'STR' }, false, 'cap_20'],
    [{ type: 'plus2', ability: 'LUCK' }, false, 'invalid_ability'], [{ type: 'plus1plus1', abilities: ['STR', 'DEX'] }, true, null],
    [{ type: 'plus1plus1', abilities: ['STR'] }, false, 'need_two'], [{ type: 'plus1plus1', abilities: ['DEX', 'DEX'] }, false, 'must_differ'],
    [{ type: 'plus1plus1', abilities: ['DEX', 'XYZ'] }, false, 'invalid_ability'], [{ type: 'other' }, false, 'unknown_type'],
  ];
  for (const [choice, ok, reason] of asi) {
    const r = LR.validateAsi(choice, scores);
    assert.equal(r.ok, ok, JSON.stringify(choice));
    if (!ok) assert.equal(r.reason, reason, JSON.stringify(choice));
  }
  assert.equal(LR.validateAsi({ type: 'plus2', ability: 'STR' }, {}).reason, 'missing_stat');
});

test('features of a level: class first, then the subclass, in data order', () => {
  const prog = {
    features: [{ level: 3, name_ru: 'Б', description_ru: 'b', uses: { max: 1, recovery: 'long_rest' } }, { level: 2, name_ru: 'A' }, { level: 3, name_ru: 'В', upgrades: 'x' }],
    subclasses: { champion: { features: [{ level: 3, name_ru: 'Крит' }] } },
  };
  const all = LR.newFeaturesAtLevel(prog, 'champion', 3);
  assert.deepEqual(all.map((f) => f.name), ['Б', 'В', 'Крит']);
  assert.deepEqual(all[0], { source: 'class', name: 'Б', description: 'b', uses: { max: 1, recovery: 'long_rest' }, active: true });
  assert.deepEqual(LR.newFeaturesAtLevel(prog, 'champion', 3, { skipUpgrades: true }).map((f) => f.name), ['Б', 'Крит']);
  assert.deepEqual(LR.newFeaturesAtLevel(null, null, 3), []);
});
