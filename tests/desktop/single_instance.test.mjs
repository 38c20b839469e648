// Two starts close together give one window: the first takes the lock and listens before it
// opens the display, so a start right behind it hands over. A start made while the window
// is closing is not handed to the instance that is going: it opens a window of its own. And
// a later start whose arguments are too large to hand over says so and fails instead of
// vanishing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startNymra, runNymra, ORIGIN } from '../support/nymra_process.mjs';

function windowsNamedNymra() {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Nymra$'], { encoding: 'utf8' }).trim().split('\n').filter(Boolean);
  } catch {
    return [];  // xdotool exits 1 when nothing matches
  }
}

// Each case gets a runtime folder of its own, so no lock or socket is left between cases; the
// case removes it with what it holds once its programs have stopped, passed or not.
async function withRuntimeDir(body) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'nymra-runtime-'));
  try {
    return await body({ XDG_RUNTIME_DIR: dir });
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

for (const delayMs of [0, 10, 20, 35, 50, 75, 100, 150]) {
  test(`two starts ${delayMs} ms apart open one window`, () => withRuntimeDir(async (env) => {
    // Which of the two takes the lock is up to the system (a process needs a moment before
    // it reaches its own code): one of them hands over and ends with 0, the other shows.
    const starts = [startNymra([], { env })];
    try {
      await new Promise((r) => setTimeout(r, delayMs));
      starts.push(startNymra([], { env }));
      const ended = await Promise.race(starts.map((s, i) => s.exited.then((outcome) => ({ i, ...outcome }))));
      assert.equal(ended.code, 0, starts[ended.i].stderr());
      const shown = starts[1 - ended.i];
      await shown.waitForLoad();  // the other start has ended: no second window can come
      assert.equal(windowsNamedNymra().length, 1);
      assert.equal(shown.child.exitCode, null);
    } finally {
      await Promise.all(starts.map((s) => s.stop()));
    }
  }));
}

test('a later start with arguments too large to hand over says so and ends non-zero', () => withRuntimeDir(async (env) => {
  const first = startNymra([], { env });
  try {
    await first.waitForLoad();
    // Nine arguments of 120,000 bytes: more than the 1 MiB the running instance reads.
    const later = await runNymra(Array.from({ length: 9 }, () => 'x'.repeat(120000)), { env });
    assert.notEqual(later.code, 0);
    assert.match(later.output, /too large to hand to the running instance/);
    assert.equal(windowsNamedNymra().length, 1);
  } finally {
    await first.stop();
  }
}));

test('a start made while the window is closing opens its own window and keeps its link', () => withRuntimeDir(async (env) => {
  const closing = startNymra([], { env });
  let later;
  try {
    await closing.waitForLoad();
    await closing.gotoBlank();
    // The page holds the close open, as a slow last save would (the window gives it at most
    // five seconds).
    await closing.evaluate(`window.__NYMRA__.onCloseRequested(() => { console.log('nymra-close-begun'); return new Promise(() => {}); }); return null`);
    const [id] = windowsNamedNymra();
    execFileSync(process.env.CLOSE_WINDOW_BIN || 'build/tests/close_window', [id]);
    await closing.waitForLine((line) => line.includes('nymra-close-begun'));

    const link = 'nymra://auth?state=late&code=c';
    later = startNymra([link], { env });
    const outcome = await Promise.race([
      later.waitForLoad().then(() => 'window'),
      later.exited.then(({ code }) => `ended with ${code}`),
    ]);
    assert.equal(outcome, 'window', later.stderr());
    assert.equal((await closing.exited).code, 0, closing.stderr());
    assert.equal(later.child.exitCode, null);
    await later.gotoBlank();
    assert.ok(later.loads().at(-1).startsWith(`${ORIGIN}/__test__/blank.html?`), later.loads().join(', '));
    assert.deepEqual(await later.evaluate(`return await window.__NYMRA__.deepLink.getCurrent()`), [link]);
    assert.equal(windowsNamedNymra().length, 1);
    // It is the running instance now: a start after it hands over.
    assert.equal((await runNymra([], { env })).code, 0);
    assert.equal(windowsNamedNymra().length, 1);
  } finally {
    await closing.stop();
    if (later) await later.stop();
  }
}));
