import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadWizard, missingAreas, readArea } from '../support/wizard_node.mjs';

const W = loadWizard();
const { MissedChoices: MC } = W;

const skip = missingAreas('classes', 'class_progression');

const character = (entry, arcanum) => ({ identity: { classes: [Object.assign({ level: 20 }, entry)] }, spells: arcanum ? { arcanum } : undefined });

test('the choices a character at 20 missed: the land of its circle, the arcanum\'s circles without a spell', { skip }, () => {
  const classes = readArea('classes');
  const prog = readArea('class_progression');
  const held = (...circles) => circles.map((level) => ({ level, id: 'spell_' + level }));
  for (const [name, entry, arcanum, steps] of [
    ['a warlock without an arcanum', { name: 'warlock', subclass: 'fiend' }, null, ['step_arcanum']],
    ['a warlock without the 9th', { name: 'warlock', subclass: 'fiend' }, held(6, 7, 8), ['step_arcanum']],
    ['a warlock with every circle', { name: 'warlock', subclass: 'fiend' }, held(6, 7, 8, 9), []],
    ['a Land druid without a land', { name: 'druid', subclass: 'land' }, null, ['step_land']],
    ['a Land druid with a land that is none of its circle', { name: 'druid', subclass: 'land', land: 'moon' }, null, ['step_land']],
    ['a Land druid with its land', { name: 'druid', subclass: 'land', land: 'forest' }, null, []],
    ['a druid of another circle', { name: 'druid', subclass: 'moon' }, null, []],
    ['a fighter', { name: 'fighter', subclass: 'champion' }, null, []],
  ]) assert.deepEqual(MC.missedSteps(character(entry, arcanum), 20, classes, prog[entry.name]), steps, name);
});

test('the missed choices are written without a level: the land with its circle spells, the arcanum of the circles lacking', { skip }, () => {
  const classes = readArea('classes');
  const prog = readArea('class_progression');
  const druid = character({ name: 'druid', subclass: 'land' });
  druid.combat = { hp: { current: 3, max: 120, temp: 0 } };
  const ctx = (id) => ({ cls: classes.find((c) => c.id === id), classProg: prog[id] });
  const written = MC.apply(druid, MC.newDraft(druid.identity.classes[0], 20, 'now'), ctx('druid'));
  assert.deepEqual(written.identity.classes[0].land, undefined, 'no land chosen, none written');
  const forest = MC.apply(druid, Object.assign(MC.newDraft(druid.identity.classes[0], 20, 'now'), { land: 'forest' }), ctx('druid'));
  assert.deepEqual(forest.identity.classes[0], { name: 'druid', subclass: 'land', level: 20, land: 'forest' });
  const circle = prog.druid.subclasses.land.always_prepared.filter((r) => r.land === 'forest').flatMap((r) => r.spells);
  assert.deepEqual(circle.filter((id) => !forest.spells.spells_known.includes(id) || !forest.spells.spells_prepared.includes(id)), []);
  assert.deepEqual(forest.combat, druid.combat, 'hit points as they were');
  assert.equal(druid.identity.classes[0].land, undefined, 'the stored character is not changed');
  const other = MC.apply(Object.assign({}, druid, { identity: { classes: [{ name: 'druid', subclass: 'land', level: 20, land: 'swamp' }] } }),
    Object.assign(MC.newDraft(druid.identity.classes[0], 20, 'now'), { land: 'forest' }), ctx('druid'));
  assert.equal(other.identity.classes[0].land, 'swamp', 'a land kept is not replaced');

  const warlock = character({ name: 'warlock', subclass: 'fiend' }, [{ level: 6, id: 'true_seeing' }]);
  const picks = { 6: 'eyebite', 7: 'finger_of_death', 8: 'feeblemind', 9: 'foresight' };
  const arcanum = MC.apply(warlock, Object.assign(MC.newDraft(warlock.identity.classes[0], 20, 'now'), { featureSpellPicks: picks }), ctx('warlock'));
  assert.deepEqual(arcanum.spells.arcanum, [{ level: 6, id: 'true_seeing' }, { level: 7, id: 'finger_of_death' }, { level: 8, id: 'feeblemind' }, { level: 9, id: 'foresight' }],
    'the circles lacking, the held one kept');
  assert.equal(arcanum.identity.classes[0].level, 20);
});

test('the missed choices prepare the circle\'s spells and leave the rest of the prepared list as the player had it', { skip }, () => {
  const classes = readArea('classes');
  const prog = readArea('class_progression');
  const druid = character({ name: 'druid', subclass: 'land' });
  druid.stats = { WIS: 20 };
  druid.spells = { ability: 'WIS', spells_known: ['cure_wounds', 'entangle', 'moonbeam'], spells_prepared: ['cure_wounds'] };
  const ctx = { cls: classes.find((c) => c.id === 'druid'), classProg: prog.druid };
  const circle = prog.druid.subclasses.land.always_prepared.filter((r) => r.land === 'forest').flatMap((r) => r.spells);
  const forest = MC.apply(druid, Object.assign(MC.newDraft(druid.identity.classes[0], 20, 'now'), { land: 'forest' }), ctx);
  const prepared = forest.spells.spells_prepared;
  assert.ok(circle.every((id) => prepared.includes(id)), 'the circle\'s spells come prepared');
  assert.ok(prepared.includes('cure_wounds'), 'a spell the player prepared stays prepared');
  assert.deepEqual(['entangle', 'moonbeam'].filter((id) => prepared.includes(id)), [], 'no known spell the player left unprepared is prepared');
  const none = MC.apply(druid, MC.newDraft(druid.identity.classes[0], 20, 'now'), ctx);
  assert.deepEqual(none.spells.spells_prepared, ['cure_wounds'], 'without a land nothing is prepared');
});
