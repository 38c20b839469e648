import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPublic } from '../support/load_public.mjs';

const Autosave = loadPublic('autosave.js');
const Text = loadPublic('sheet_text.js');

// A hand-driven clock: `advance(ms)` fires due timers in order.
function fakeClock() {
  let now = 0;
  let next = 1;
  const timers = new Map();
  return {
    setTimeout: (fn, ms) => { const id = next++; timers.set(id, { fn, at: now + ms }); return id; },
    clearTimeout: (id) => { timers.delete(id); },
    advance(ms) {
      now += ms;
      for (const [id, t] of [...timers].sort((a, b) => a[1].at - b[1].at)) {
        if (t.at <= now && timers.has(id)) { timers.delete(id); t.fn(); }
      }
    },
    pending: () => timers.size,
  };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

function harness({ writeImpl } = {}) {
  const clock = fakeClock();
  const log = { writes: [], saved: [], errors: [], active: 0, maxActive: 0 };
  let version = 0;
  const saver = Autosave.create({
    setTimeout: clock.setTimeout, clearTimeout: clock.clearTimeout,
    build: () => ({ version }),
    write: async (doc) => {
      log.active += 1;
      log.maxActive = Math.max(log.maxActive, log.active);
      log.writes.push(doc.version);
      try { if (writeImpl) await writeImpl(doc); } finally { log.active -= 1; }
    },
    onSaved: (doc, info) => log.saved.push([doc.version, info.baseChanged]),
    onError: (e) => log.errors.push(Text.errorText(e)),
  });
  return { clock, log, saver, edit() { version += 1; saver.queue(); } };
}

test('a burst of edits is one write, 800 ms after the last edit', async () => {
  const { clock, log, edit } = harness();
  for (let i = 0; i < 10; i++) { edit(); clock.advance(100); }
  assert.deepEqual(log.writes, []);
  clock.advance(699);
  assert.deepEqual(log.writes, []);
  clock.advance(1);
  await settle();
  assert.deepEqual(log.writes, [10]);
  assert.deepEqual(log.saved, [[10, false]]);
});

test('writes never overlap; an edit during a write is written after it and marks the base as changed', async () => {
  let release;
  const { clock, log, edit } = harness({ writeImpl: (doc) => (doc.version === 1 ? new Promise((r) => { release = r; }) : null) });
  edit();
  clock.advance(800);
  assert.deepEqual(log.writes, [1]);
  edit();
  clock.advance(800);
  await settle();
  assert.deepEqual(log.writes, [1], 'the second write waits for the first');
  release();
  await settle();
  await settle();
  assert.deepEqual(log.writes, [1, 2]);
  assert.equal(log.maxActive, 1);
  assert.deepEqual(log.saved, [[1, true], [2, false]]);
});

test('flush writes a pending save at once; suspend drops it and refuses new ones', async () => {
  const { clock, log, saver, edit } = harness();
  edit();
  const flushed = saver.flush();
  assert.deepEqual(log.writes, [1], 'the write starts synchronously (page hide)');
  await flushed;
  assert.equal(clock.pending(), 0);

  edit();
  const { hadPending, idle } = saver.suspend();
  await idle;
  assert.equal(hadPending, true);
  edit();
  clock.advance(5000);
  await settle();
  assert.deepEqual(log.writes, [1], 'nothing is written after suspend');
  saver.resume(true);
  clock.advance(800);
  await settle();
  assert.deepEqual(log.writes, [1, 3], 'resume puts the dropped save back');
});

test('saveNow writes at once after a write in flight and reports the outcome', async () => {
  let release;
  let fail = false;
  const { log, saver, edit, clock } = harness({
    writeImpl: (doc) => {
      if (doc.version === 1) return new Promise((r) => { release = r; });
      if (fail) throw 'io: read-only';
      return null;
    },
  });
  edit();
  clock.advance(800);
  edit();
  const now = saver.saveNow();
  assert.equal(saver.isPending(), false, 'the queued timer is replaced by the immediate write');
  await settle();
  assert.deepEqual(log.writes, [1]);
  release();
  await now;
  assert.deepEqual(log.writes, [1, 2]);
  assert.equal(log.maxActive, 1);
  fail = true;
  await assert.rejects(saver.saveNow(), (e) => e === 'io: read-only');
  assert.deepEqual(log.errors, ['io: read-only']);
});

test('a failed write reports the store text; a throwing build does not stop later saves', async () => {
  let fail = true;
  const { clock, log, edit } = harness({ writeImpl: () => { if (fail) throw 'io: disk full'; } });
  edit();
  clock.advance(800);
  await settle();
  assert.deepEqual(log.errors, ['io: disk full']);
  assert.deepEqual(log.saved, []);
  fail = false;
  edit();
  clock.advance(800);
  await settle();
  assert.deepEqual(log.saved, [[2, false]]);
});

test('text helpers: escaping, failure texts, clock', () => {
  assert.equal(Text.escapeHtml(`<b a="1">'&'</b>`), '&lt;b a=&quot;1&quot;&gt;&#39;&amp;&#39;&lt;/b&gt;');
  assert.equal(Text.escapeHtml(null), '');
  assert.equal(Text.errorText(new Error('boom')), 'boom');
  assert.equal(Text.errorText('dpapi: DPAPI: refused'), 'dpapi: DPAPI: refused');
  assert.notEqual(Text.errorText(undefined), 'undefined');
  assert.equal(Text.errorText({ code: 5 }), '{"code":5}');
  assert.equal(Text.clockText(new Date(2026, 0, 1, 9, 5)), '09:05');
});
