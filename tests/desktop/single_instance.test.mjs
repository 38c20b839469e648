// Two starts close together give one window: the first takes the lock and listens before it
// opens the display, so a start right behind it hands over. And a later start whose
// arguments are too large to hand over says so and fails instead of vanishing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startNymra, runNymra } from '../support/nymra_process.mjs';

function windowsNamedNymra() {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Nymra$'], { encoding: 'utf8' }).trim().split('\n').filter(Boolean);
  } catch {
    return [];  // xdotool exits 1 when nothing matches
  }
}

// Each case gets a runtime folder of its own, so no lock or socket is left between cases.
function freshRuntimeDir() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'nymra-runtime-'));
}

for (const delayMs of [0, 10, 20, 35, 50, 75, 100, 150]) {
  test(`two starts ${delayMs} ms apart open one window`, async () => {
    // Which of the two takes the lock is up to the system (a process needs a moment before
    // it reaches its own code): one of them hands over and ends with 0, the other shows.
    const env = { XDG_RUNTIME_DIR: freshRuntimeDir() };
    const starts = [startNymra([], { env })];
    try {
      await new Promise((r) => setTimeout(r, delayMs));
      starts.push(startNymra([], { env }));
      const ended = await Promise.race(starts.map((s, i) => s.exited.then((outcome) => ({ i, ...outcome }))));
      assert.equal(ended.code, 0, starts[ended.i].stderr());
      const shown = starts[1 - ended.i];
      await shown.waitForLoad();
      await new Promise((r) => setTimeout(r, 500));  // time enough for a second window to show
      assert.equal(windowsNamedNymra().length, 1);
      assert.equal(shown.child.exitCode, null);
    } finally {
      await Promise.all(starts.map((s) => s.stop()));
    }
  });
}

test('a later start with arguments too large to hand over says so and ends non-zero', async () => {
  const env = { XDG_RUNTIME_DIR: freshRuntimeDir() };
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
});
