import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPublic } from '../support/load_public.mjs';
import { computeFor, SAMPLE } from '../support/computed_node.mjs';

const Combat = loadPublic('combat_dice.js');

test('attack entries: bonuses, damage and labels in both record forms', () => {
  const sword = {
    name: ' Длинный меч ', ability: 'STR', proficient: true, attack_bonus_misc: 1,
    damage_dice: '1d8', damage_uses_ability: true, damage_bonus_misc: 0,
  };
  const ctx = { abilityMod: 3, pb: 2 };
  assert.deepEqual(Combat.buildAttackTrayEntries(sword, ctx), {
    hit: { formula: '1d20', mod: 6, label: 'Длинный меч — попадание', kind: 'd20' },
    dmg: { formula: '1d8', mod: 3, label: 'Длинный меч — урон', kind: 'damage' },
  });
  const cases = [
    [{ ...sword, damage_uses_ability: false, damage_bonus_misc: -1 }, ctx, { hit: 6, dmg: -1 }],
    [{ ...sword, damage_uses_ability: undefined }, ctx, { hit: 6, dmg: 3 }],
    [{ ...sword, proficient: false, attack_bonus_misc: '2', damage_bonus_misc: '' }, ctx, { hit: 5, dmg: 3 }],
    [{ ...sword, attack_bonus_misc: 'abc' }, { abilityMod: NaN, pb: 'x' }, { hit: 0, dmg: 0 }],
  ];
  for (const [atk, c, mods] of cases) {
    const e = Combat.buildAttackTrayEntries(atk, c);
    assert.deepEqual({ hit: e.hit.mod, dmg: e.dmg.mod }, mods, JSON.stringify(atk));
  }
  const nameless = Combat.buildAttackTrayEntries({ name: '  ', ability: 'DEX' }, ctx);
  assert.deepEqual([nameless.hit.label, nameless.dmg.label, nameless.dmg.formula], ['Атака — попадание', 'Атака — урон', '1d4']);

  const older = Combat.buildAttackTrayEntries({ name: 'Лук', attack_bonus: 5, damage_formula: '1d6+2' }, ctx);
  assert.deepEqual(older, {
    hit: { formula: '1d20', mod: 5, label: 'Лук — попадание', kind: 'd20' },
    dmg: { formula: '1d6+2', mod: 0, label: 'Лук — урон', kind: 'damage' },
  });
  const olderEmpty = Combat.buildAttackTrayEntries({ attack_bonus: '' }, ctx);
  assert.deepEqual([olderEmpty.hit.mod, olderEmpty.dmg.formula], [0, '']);
});

test('skill and save entries', () => {
  const skill = (level, mod, pb) => Combat.buildSkillTrayEntry('Скрытность', mod, level, pb).mod;
  assert.equal(skill(2, 3, 3), 9);
  assert.equal(skill(0.5, 0, 3), 1);
  assert.equal(skill(1, 2, 2), 4);
  assert.equal(skill(0, 2, 2), 2);
  assert.equal(skill(7, 2, 2), 2);
  assert.deepEqual(Combat.buildSkillTrayEntry('Атлетика', 1, 1, 2), { formula: '1d20', mod: 3, label: 'Атлетика', kind: 'd20' });
  assert.deepEqual(Combat.buildSaveTrayEntry('Ловкость', 2, false, 3), { formula: '1d20', mod: 2, label: 'Спас. Ловкость', kind: 'd20' });
  assert.equal(Combat.buildSaveTrayEntry('Сила', 2, true, 3).mod, 5);
  for (const [kind, has, out] of [['d20', true, true], ['d20', false, false], ['damage', true, false], ['heal', true, false], ['flat', 1, false]]) {
    assert.equal(Combat.shouldApplyInspiration(kind, has), out);
  }
});

test('the inspiration cycle arms once, restores the earlier advantage and spends once', () => {
  const Dice = loadPublic('dice_tray.js');
  const make = (inspired, adv) => {
    const tray = Dice._createTray({ hasWebGL: () => false });
    tray.setMode({ advantage: adv });
    const log = { shown: [], stored: 0, spent: 0 };
    const cycle = Combat._createInspirationCycle({
      tray: () => tray,
      hasInspiration: () => inspired && log.spent === 0,
      spend: () => { log.spent++; },
      showAdvantage: (f) => log.shown.push(f),
      storeModifiers: () => { log.stored++; },
    });
    return { tray, cycle, log };
  };
  const skill = Combat.buildSkillTrayEntry('Атлетика', 2, 1, 2);
  const { tray, cycle, log } = make(true, false);
  assert.equal(cycle.arm(Combat.buildAttackTrayEntries({ name: 'x', ability: 'STR' }, {}).dmg), false);
  assert.equal(cycle.arm(skill), true);
  assert.equal(cycle.arm(skill), false);
  assert.equal(tray.getMode().advantage, true);
  assert.equal(cycle.consume(), true);
  assert.equal(cycle.consume(), false);
  assert.deepEqual([tray.getMode().advantage, log.shown, log.stored, log.spent], [false, [true, false], 1, 1]);
  assert.equal(cycle.arm(skill), false, 'spent inspiration arms nothing');

  const already = make(true, true);
  already.cycle.arm(skill);
  already.cycle.consume();
  assert.equal(already.tray.getMode().advantage, true);
  assert.equal(make(false, false).cycle.arm(skill), false);
});

test('an attack row queues its hit or damage entry with the sheet\'s numbers, arming inspiration on a hit', () => {
  const Dice = loadPublic('dice_tray.js');
  const saved = [];
  globalThis.nymraQueueSave = () => saved.push('save');
  const doc = structuredClone(SAMPLE);
  doc.stats.STR = 16;
  doc.combat.inspiration = true;
  doc.attacks = [{ name: 'Длинный меч', ability: 'STR', proficient: true, attack_bonus_misc: 1, damage_dice: '1d8' }];
  const { state, computed } = computeFor(doc);
  globalThis.NymraSheet = { base: doc, state, computed, redraw() {} };
  const tray = Dice.DiceTray;
  try {
    assert.equal(Combat.pushAttackRoll({ dataset: { kind: 'attack', index: '0' } }, 'dmg'), true);
    assert.equal(tray.getMode().advantage, false, 'damage never arms');
    assert.equal(Combat.pushAttackRoll({ dataset: { kind: 'attack', index: '0' } }, 'hit'), true);
    assert.equal(Combat.pushAttackRoll({ dataset: { kind: 'attack', index: '3' } }, 'hit'), false);
    assert.equal(Combat.pushAttackRoll({ dataset: { kind: 'weapon', index: '0' } }, 'hit'), false);
    assert.deepEqual(tray.getState().queue, [
      { formula: '1d8', mod: 3, label: 'Длинный меч — урон', kind: 'damage' },
      { formula: '1d20', mod: 6, label: 'Длинный меч — попадание', kind: 'd20' },
    ]);
    assert.equal(tray.getMode().advantage, true);
    assert.equal(Combat.consumeInspiration(), true);
    assert.deepEqual([tray.getMode().advantage, globalThis.NymraSheet.base.combat.inspiration, saved], [false, false, ['save']]);
  } finally {
    tray.clear();
    delete globalThis.NymraSheet;
    delete globalThis.nymraQueueSave;
  }
});
