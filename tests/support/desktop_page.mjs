// Helpers of the desktop-window tests: seal a character into the store with sheet_sealer,
// wait in the window's page until an expression holds, and close the window as a user does.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import { after } from 'node:test';
import { startNymra, WAIT_MS } from './nymra_process.mjs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';

export const BINARY_DIR = process.env.NYMRA_BINARY_DIR || path.resolve('build');
const SEALER = path.join(BINARY_DIR, 'sheet_sealer');

// A scratch folder for a test file and the programs it starts: every program is stopped and
// the folder removed after the file's tests.
export function desktopSession(prefix) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  const running = [];
  after(async () => {
    for (const app of running) await app.stop();
    fs.rmSync(work, { recursive: true, force: true });
  });
  return {
    work,
    start(args, options) {
      const app = startNymra(args, options);
      running.push(app);
      return app;
    },
  };
}

// Writes the document as a plain file in `dir` and seals it as the character "default".
export function sealCharacter(doc, dir) {
  const file = path.join(dir, 'character.json');
  fs.writeFileSync(file, JSON.stringify(doc));
  execFileSync(SEALER, [file], { stdio: 'pipe' });
}

// Polls a page expression until it is truthy and returns its value.
export function waitInPage(app, expression, timeoutMs = WAIT_MS) {
  return app.evaluate(`
    const end = Date.now() + ${timeoutMs};
    for (;;) {
      const value = (() => ${expression})();
      if (value) return value;
      if (Date.now() > end) throw new Error('timed out: ' + ${JSON.stringify(expression)});
      await new Promise((r) => setTimeout(r, 50));
    }`, timeoutMs + WAIT_MS);
}

const CLOSE_WINDOW = process.env.CLOSE_WINDOW_BIN || path.join(BINARY_DIR, 'tests', 'close_window');

// Closes the program's window the way a user does (so the web view writes its storage to
// disk) and checks that the program ends with 0.
export async function closeWindow(app) {
  const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--name', 'Nymra|Лист персонажа'], { encoding: 'utf8' })
    .trim().split('\n').filter(Boolean);
  for (const id of ids) execFileSync(CLOSE_WINDOW, [id]);
  const { code } = await app.exited;
  assert.equal(code, 0);
}
