import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadWizard, missingAreas, readArea } from '../support/wizard_node.mjs';

const W = loadWizard();
const { Finalize: F, SRD, State } = W;

const skip = missingAreas('races', 'classes', 'backgrounds', 'srd_equipment', 'class_progression', 'spells', 'xp_to_level');

// One character in the store at a time, as on the sheet: its level-ups load and save it.
function useStore() {
  const items = new Map();
  globalThis.localStorage = { getItem: (k) => (items.has(k) ? items.get(k) : null), setItem: (k, v) => items.set(k, String(v)), removeItem: (k) => items.delete(k) };
  const store = { current: null };
  globalThis.NymraAPI = {
    loadSRD: async (area) => readArea(area),
    loadCharacter: async () => JSON.parse(JSON.stringify(store.current)),
    saveCharacter: async (doc) => { store.current = doc; },
  };
  F.env.go = () => {};
  F.env.search = () => '';
  SRD.resetCache();
  return store;
}

// A Life cleric at level 2, as the wizard makes it.
async function cleric(name) {
  const doc = await F.assemble({ mode: 'create', data: {
    race: 'human', class: 'cleric', subclass: 'life', background: 'acolyte', startingLevel: 1,
    stats: { STR: 10, DEX: 12, CON: 14, INT: 10, WIS: 15, CHA: 8 }, equipmentChoices: [], identity: { name, appearance: {} },
  } });
  const cls = readArea('classes').find((c) => c.id === 'cleric');
  return F.applyLevelupDelta(doc, { forClassId: 'cleric', fromLevel: 1, toLevel: 2, hp: { method: 'average' } }, { cls_data: cls, classProg: readArea('class_progression').cleric, xpTable: readArea('xp_to_level') });
}

async function levelUp(store, doc) {
  store.current = doc;
  const from = doc.identity.classes[0].level;
  await F.runLevelup({ mode: 'levelup', forClassId: 'cleric', fromLevel: from, toLevel: from + 1, hp: { method: 'average', rollResult: null }, asi: null, subclass: null });
  return store.current;
}

test('another character\'s level-up leaves the first one\'s waiting spells for its own level-up', { skip }, async () => {
  const store = useStore();
  const a = await cleric('Ирма');
  const b = await cleric('Берта');
  assert.notEqual(a.uid, b.uid);
  // A's chain was cancelled at 2 → 3 with spells of the second and the third circle waiting.
  const waiting = { classId: 'cleric', uid: a.uid, ids: ['aid', 'augury', 'animate_dead', 'bestow_curse'] };
  State.writeChainSpells(waiting);

  const b3 = await levelUp(store, b);
  assert.equal(b3.identity.classes[0].level, 3);
  assert.deepEqual(waiting.ids.filter((id) => b3.spells.spells_known.includes(id)), [], 'B gets none of A\'s spells');
  assert.deepEqual(State.readChainSpells(a.uid), waiting, 'A\'s spells still wait after B\'s level-up');

  const a3 = await levelUp(store, a);
  assert.deepEqual(['aid', 'augury'].filter((id) => !a3.spells.spells_known.includes(id)), [], 'A\'s spells of the second circle arrive at 3');
  assert.deepEqual(State.readChainSpells(a.uid), Object.assign({}, waiting, { ids: ['animate_dead', 'bestow_curse'] }), 'those of the third wait on');
  const a5 = await levelUp(store, await levelUp(store, a3));
  assert.deepEqual(['animate_dead', 'bestow_curse'].filter((id) => !a5.spells.spells_known.includes(id)), [], 'and arrive at 5');
  assert.equal(localStorage.getItem(State.CHAIN_SPELLS_KEY), null, 'nothing waits any more');
});

test('a record of before without a character\'s id becomes the levelled character\'s once it writes from it', { skip }, async () => {
  const store = useStore();
  const a = await cleric('Ирма');
  localStorage.setItem(State.CHAIN_SPELLS_KEY, JSON.stringify({ classId: 'cleric', ids: ['aid', 'animate_dead'] }));
  await levelUp(store, a);
  assert.deepEqual(State.readAllChainSpells(), [{ classId: 'cleric', uid: a.uid, ids: ['animate_dead'] }]);
  // A new character created over it does not take it.
  localStorage.setItem(State.CHAIN_SPELLS_KEY, JSON.stringify({ classId: 'cleric', ids: ['aid'] }));
  await F.run({ mode: 'create', data: { race: 'human', class: 'cleric', subclass: 'life', background: 'acolyte', startingLevel: 1,
    stats: { STR: 10, DEX: 12, CON: 14, INT: 10, WIS: 15, CHA: 8 }, equipmentChoices: [], identity: { name: 'Новая', appearance: {} } } });
  assert.equal(localStorage.getItem(State.CHAIN_SPELLS_KEY), null);
});
