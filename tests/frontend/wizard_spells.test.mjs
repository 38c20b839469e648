import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadWizard, missingAreas, readArea } from '../support/wizard_node.mjs';

const S = loadWizard().SpellsPicker;

const PROG = {
  wizard: { spell_slots: [{ level: 1, cantrips: 3, slots: [2] }, { level: 3, cantrips: 3, slots: [4, 2] }] },
  cleric: { spell_slots: [{ level: 1, cantrips: 3, slots: [2] }] },
  paladin: { spell_slots: [{ level: 1, slots: [] }, { level: 2, slots: [2] }] },
  ranger: { spell_slots: [{ level: 1 }, { level: 2, spells_known: 2, slots: [2] }] },
  warlock: { spell_slots: [{ level: 1, cantrips: 2, spells_known: 2, slot_level: 1, slot_count: 1 }, { level: 3, cantrips: 2, spells_known: 4, slot_level: 2, slot_count: 2 }] },
  bard: { spell_slots: [{ level: 4, cantrips: 3, spells_known: 7, slots: [4, 3] }, { level: 5, cantrips: 3, spells_known: 8, slots: [4, 3, 2] }] },
};

test('caster information and step targets per caster type', () => {
  const cases = [
    // class, level, mode, earlier, info, targets
    ['wizard', 1, 'create', null, { isCaster: true, cantrips: 3, spellsKnown: 6, isPrepared: false }, [3, 6, false]],
    ['wizard', 3, 'create', null, { isCaster: true, cantrips: 3, spellsKnown: 10, isPrepared: false }, [3, 10, false]],
    ['cleric', 1, 'create', null, { isCaster: true, cantrips: 3, spellsKnown: 0, isPrepared: true }, [3, 0, true]],
    ['paladin', 1, 'create', null, { isCaster: false, cantrips: 0, spellsKnown: 0, isPrepared: true }, [0, 0, true]],
    ['paladin', 2, 'create', null, { isCaster: true, cantrips: 0, spellsKnown: 0, isPrepared: true }, [0, 0, true]],
    ['ranger', 1, 'create', null, { isCaster: false, cantrips: 0, spellsKnown: 0, isPrepared: false }, [0, 0, false]],
    ['ranger', 2, 'create', null, { isCaster: true, cantrips: 0, spellsKnown: 2, isPrepared: false }, [0, 2, false]],
    ['warlock', 3, 'levelup', { c: 2, s: 2 }, { isCaster: true, cantrips: 2, spellsKnown: 4, isPrepared: false }, [0, 2, false]],
    ['bard', 5, 'levelup', { c: 3, s: 9 }, { isCaster: true, cantrips: 3, spellsKnown: 8, isPrepared: false }, [0, 0, false]],
    ['fighter', 3, 'create', null, { isCaster: false, cantrips: 0, spellsKnown: 0, isPrepared: false }, [0, 0, false]],
  ];
  for (const [cls, level, mode, earlier, info, [tc, ts, free]] of cases) {
    const got = S.getCasterInfo(PROG[cls], cls, level);
    assert.deepEqual(got, info, `${cls} ${level}`);
    assert.deepEqual(S.spellStepTargets(got, mode, earlier), { targetCantrips: tc, targetSpells: ts, cantripsFree: false, spellsFree: free }, `${cls} ${level} ${mode}`);
  }
  assert.equal(S.wizardSpellbookSize(0), 0);
  assert.equal(S.wizardSpellbookSize(undefined), 0);
});

// The character is stored at level 1: cantrips and known spells are those of level 1, and a
// class that prepares picks freely among the spells of its starting level.
test('the create step: its level, the spells it opens and what it asks for, by starting level', () => {
  const prog = {
    ...PROG,
    cleric: { spell_slots: [{ level: 1, cantrips: 3, slots: [2] }, { level: 5, cantrips: 4, slots: [4, 3, 2] }] },
    paladin: { spell_slots: [{ level: 1, slots: [] }, { level: 2, slots: [2] }, { level: 5, slots: [4, 2] }] },
  };
  for (const [cls, start, want] of [
    ['cleric', 1, { isCaster: true, level: 1, spellLevel: 1, cantrips: 3, spellsKnown: 0 }],
    ['cleric', 5, { isCaster: true, level: 5, spellLevel: 3, cantrips: 3, spellsKnown: 0 }],
    ['paladin', 1, { isCaster: false, level: 1, spellLevel: 0, cantrips: 0, spellsKnown: 0 }],
    ['paladin', 5, { isCaster: true, level: 5, spellLevel: 2, cantrips: 0, spellsKnown: 0 }],
    ['wizard', 3, { isCaster: true, level: 1, spellLevel: 1, cantrips: 3, spellsKnown: 6 }],
    ['ranger', 2, { isCaster: false, level: 1, spellLevel: 0, cantrips: 0, spellsKnown: 0 }],
    ['fighter', 5, { isCaster: false, level: 1, spellLevel: 0, cantrips: 0, spellsKnown: 0 }],
  ]) {
    const info = S.createCasterInfo(prog[cls], cls, start);
    const got = { isCaster: info.isCaster, level: info.level, spellLevel: info.spellLevel, cantrips: info.cantrips, spellsKnown: info.spellsKnown };
    assert.deepEqual(got, want, `${cls} created at ${start}`);
    assert.equal(S.createNeedsSpells(prog[cls], cls, start), want.isCaster, `${cls} created at ${start}: the spells step`);
  }
  assert.equal(S.createSpellLevel(prog.cleric, 'cleric', 'x'), 1, 'an unreadable starting level counts as 1');
});

test('step presence, highest spell level, locks and the gate', () => {
  assert.equal(S.levelupNeedsSpells(PROG.warlock, 'warlock', 1, 3), true);
  assert.equal(S.levelupNeedsSpells(PROG.cleric, 'cleric', 1, 1), false, 'a preparing caster without new cantrips has no spells step');
  assert.equal(S.levelupNeedsSpells({ spell_slots: [{ level: 3, cantrips: 3, slots: [4, 2] }, { level: 4, cantrips: 4, slots: [4, 3] }] }, 'cleric', 3, 4), true, 'new cantrips of a preparing caster are chosen here');
  assert.equal(S.levelupNeedsSpells({ spell_slots: [{ level: 2, cantrips: 3, slots: [3] }, { level: 3, cantrips: 3, slots: [4, 2] }] }, 'cleric', 2, 3), false);
  assert.equal(S.maxSpellLevelForCaster(PROG.warlock, 3), 2);
  assert.equal(S.maxSpellLevelForCaster(PROG.wizard, 3), 2);
  assert.equal(S.maxSpellLevelForCaster(PROG.wizard, 2), 0);
  for (const [free, ticked, chosen, target, locked] of [[true, false, 9, 0, false], [false, true, 3, 3, false], [false, false, 3, 3, true], [false, false, 0, 0, true], [false, false, 1, 3, false]]) {
    assert.equal(S.isPickLocked(free, ticked, chosen, target), locked, `${free} ${ticked} ${chosen}/${target}`);
  }
  const t = { targetCantrips: 3, targetSpells: 6, spellsFree: false };
  for (const [c, s, msg] of [[2, 6, 'Выбери ещё 1 заговор.'], [4, 6, 'Слишком много заговоров: убери 1.'], [3, 4, 'Выбери ещё 2 заклинания.'], [3, 7, 'Слишком много заклинаний: убери 1.'], [3, 6, null]]) {
    assert.equal(S.checkPicks(t, c, s), msg);
  }
  assert.equal(S.checkPicks({ targetCantrips: 3, targetSpells: 0, spellsFree: true }, 3, 12), null, 'a free group takes any number');
});

test('spells open to a class: list or object area, cantrips always, levels up to the highest', () => {
  const spells = {
    a: { id: 'a', level: 0, classes: ['wizard'] }, b: { id: 'b', level: 1, classes: ['wizard'] },
    c: { id: 'c', level: 3, classes: ['wizard'] }, d: { id: 'd', level: 1, classes: ['cleric'] }, e: { id: 'e', level: 'x', classes: ['wizard'] },
  };
  assert.deepEqual(S.filterClassSpells(spells, 'wizard', 2).map((s) => s.id), ['a', 'b']);
  assert.deepEqual(S.filterClassSpells(Object.values(spells), 'wizard', 3).map((s) => s.id), ['a', 'b', 'c']);
  assert.deepEqual(S.filterClassSpells('nonsense', 'wizard', 3), []);
  assert.equal(S.shortDescription({ description_ru: 'Первое. Второе.' }), 'Первое.');
  assert.equal(S.shortDescription({ description_en: 'x'.repeat(300) }).length, 140);
});

test('the project reference data gives every caster a spell list at its first casting level', { skip: missingAreas('spells', 'class_progression') }, () => {
  const prog = readArea('class_progression');
  const spells = readArea('spells');
  for (const cls of Object.keys(S.CASTER_TYPE)) {
    if (!prog[cls]) continue;
    let level = 1;
    while (level <= 20 && !S.getCasterInfo(prog[cls], cls, level).isCaster) level++;
    assert.ok(level <= 20, `${cls} casts at some level`);
    const info = S.getCasterInfo(prog[cls], cls, level);
    const open = S.filterClassSpells(spells, cls, S.maxSpellLevelForCaster(prog[cls], level));
    const cantrips = open.filter((s) => s.level === 0).length;
    assert.ok(cantrips >= info.cantrips, `${cls}: ${cantrips} cantrips open for ${info.cantrips} to take`);
    if (!info.isPrepared) assert.ok(open.length - cantrips >= info.spellsKnown, `${cls}: enough spells at level ${level}`);
  }
});
