import { test, mock } from 'node:test';
import assert from 'node:assert/strict';
import { loadWizard } from '../support/wizard_node.mjs';

const { State } = loadWizard();

function fakeStorage() {
  const writes = [];
  const store = new Map();
  globalThis.localStorage = {
    getItem: (k) => (store.has(k) ? store.get(k) : null),
    setItem: (k, v) => { store.set(k, v); if (k === State.KEY) writes.push(JSON.parse(v)); },
    removeItem: (k) => store.delete(k),
  };
  return { writes, store };
}

test('draft writes: one at once, one trailing write with the latest draft, clear cancels it', () => {
  mock.timers.enable({ apis: ['setTimeout', 'Date'] });
  try {
    const { writes, store } = fakeStorage();
    State.clear();
    State.save({ step: 1 });
    mock.timers.tick(100);
    State.save({ step: 2 });
    mock.timers.tick(100);
    State.save({ step: 3 });
    assert.deepEqual(writes.map((w) => w.step), [1]);
    mock.timers.tick(300);
    assert.deepEqual(writes.map((w) => w.step), [1, 3], 'the pending write is replaced, not added');
    assert.ok(writes[1].updatedAt);
    mock.timers.tick(100);
    State.save({ step: 4 });
    State.clear();
    mock.timers.tick(1000);
    assert.equal(store.has(State.KEY), false, 'clearing leaves no draft behind');
    State.save({ step: 5 });
    assert.equal(writes.at(-1).step, 5, 'after a clear the next save writes at once');
  } finally { mock.timers.reset(); }
});

test('a held-back draft is written at once when the page is hidden or goes away, and only then', () => {
  mock.timers.enable({ apis: ['setTimeout', 'Date'] });
  try {
    const { writes } = fakeStorage();
    const win = new EventTarget();
    const doc = Object.assign(new EventTarget(), { visibilityState: 'visible' });
    State.flushOnPageExit(win, doc);
    State.clear();
    const cases = [
      ['pagehide', () => win.dispatchEvent(new Event('pagehide')), true],
      ['visibilitychange to hidden', () => { doc.visibilityState = 'hidden'; doc.dispatchEvent(new Event('visibilitychange')); }, true],
      ['visibilitychange to visible', () => { doc.visibilityState = 'visible'; doc.dispatchEvent(new Event('visibilitychange')); }, false],
    ];
    for (const [name, happen, writesNow] of cases) {
      mock.timers.tick(1000);
      State.save({ step: 1, name });
      State.save({ step: 2, name });
      assert.equal(writes.at(-1).step, 1, `${name}: the second save is held back`);
      happen();
      assert.equal(writes.at(-1).step, writesNow ? 2 : 1, `${name}: ${writesNow ? 'the held-back draft is written at once' : 'nothing is written before its time'}`);
      const count = writes.length;
      mock.timers.tick(500);
      assert.equal(writes.length, count + (writesNow ? 0 : 1), `${name}: the held-back draft is written once, not again by its timer`);
      assert.equal(writes.at(-1).step, 2);
    }
    const count = writes.length;
    win.dispatchEvent(new Event('pagehide'));
    assert.equal(writes.length, count, 'nothing held back, nothing written');
  } finally { mock.timers.reset(); }
});

test('draft load: missing, unreadable and unreachable storage count as no draft', () => {
  const { store } = fakeStorage();
  assert.equal(State.load(), null);
  store.set(State.KEY, '{');
  const warn = mock.method(console, 'warn', () => {});
  assert.equal(State.load(), null);
  warn.mock.restore();
  store.set(State.KEY, '{"mode":"create","step":3}');
  assert.deepEqual(State.load(), { mode: 'create', step: 3 });
  Object.defineProperty(globalThis, 'localStorage', { configurable: true, get() { throw new Error('SecurityError'); } });
  assert.equal(State.load(), null);
  assert.equal(State.isAvailable(), false);
  assert.equal(State.readTargetLevel(), 0);
  const quiet = mock.method(console, 'warn', () => {});
  assert.doesNotThrow(() => { State.save({ step: 1 }); State.clear(); });
  assert.equal(quiet.mock.callCount(), 1, 'the failed write is logged');
  quiet.mock.restore();
  delete globalThis.localStorage;
});

test('the chain\'s spells: written, read back, unreadable as none, and kept when the chain\'s target goes', () => {
  const { store } = fakeStorage();
  assert.equal(State.readChainSpells('u-1'), null);
  State.writeTargetLevel(5);
  assert.equal(State.writeChainSpells({ classId: 'cleric', uid: 'u-1', ids: ['spirit_guardians', 'aid'] }), true);
  assert.deepEqual(State.readChainSpells('u-1'), { classId: 'cleric', uid: 'u-1', ids: ['spirit_guardians', 'aid'] });
  State.writeChainSpells({ classId: 'cleric', uid: 'u-1', ids: [] });
  assert.equal(store.has(State.CHAIN_SPELLS_KEY), false, 'an empty list leaves no record');
  for (const text of ['{', '[]', '{"classId":"cleric"}', '{"classId":7,"ids":["aid"]}', '[null,{"ids":[]}]']) {
    store.set(State.CHAIN_SPELLS_KEY, text);
    assert.equal(State.readChainSpells('u-1'), null, text);
  }
  State.writeChainSpells({ classId: 'cleric', uid: 'u-1', ids: ['aid'] });
  State.removeTargetLevel();
  assert.deepEqual([store.has(State.TARGET_KEY), State.readChainSpells('u-1')], [false, { classId: 'cleric', uid: 'u-1', ids: ['aid'] }], 'the character\'s waiting spells outlive its chain');
  delete globalThis.localStorage;
});

test('the chain\'s spells are kept for each character apart; a record of before without an id goes to any character', () => {
  const { store } = fakeStorage();
  const a = { classId: 'cleric', uid: 'a', ids: ['aid', 'daylight'] };
  const b = { classId: 'wizard', uid: 'b', ids: ['fly'] };
  State.writeChainSpells(a);
  State.writeChainSpells(b);
  assert.deepEqual([State.readChainSpells('a'), State.readChainSpells('b'), State.readChainSpells('c')], [a, b, null], 'each character reads its own');
  State.writeChainSpells({ classId: 'wizard', uid: 'b', ids: [] });
  assert.deepEqual([State.readChainSpells('a'), State.readChainSpells('b')], [a, null], 'writing one character\'s record leaves the other\'s');
  State.writeChainSpells({ classId: 'cleric', uid: 'a', ids: ['daylight'] });
  assert.deepEqual(State.readAllChainSpells(), [{ classId: 'cleric', uid: 'a', ids: ['daylight'] }], 'replaced, not added');

  // The one record of before, with or without the character's id.
  store.set(State.CHAIN_SPELLS_KEY, JSON.stringify({ classId: 'cleric', ids: ['aid'] }));
  assert.deepEqual([State.readChainSpells('a'), State.readChainSpells(null)], [{ classId: 'cleric', uid: null, ids: ['aid'] }, { classId: 'cleric', uid: null, ids: ['aid'] }]);
  State.writeChainSpells(b);
  assert.deepEqual([State.readChainSpells('a'), State.readChainSpells('b')], [{ classId: 'cleric', uid: null, ids: ['aid'] }, b], 'an own record comes before the one without an id');
  store.set(State.CHAIN_SPELLS_KEY, JSON.stringify(a));
  assert.deepEqual([State.readChainSpells('a'), State.readChainSpells('b')], [a, null]);

  // Bounded: the newest records stay.
  for (let n = 0; n < 30; n++) State.writeChainSpells({ classId: 'cleric', uid: 'u' + n, ids: ['aid'] });
  const kept = State.readAllChainSpells().map((r) => r.uid);
  assert.equal(kept.length, 20);
  assert.equal(kept.at(-1), 'u29');
  delete globalThis.localStorage;
});
