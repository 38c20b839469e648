// The landing page in the real desktop window: it sends the window to the sheet at once, and
// so does any path that names no file (it is served as the landing page).
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { startNymra, ORIGIN } from '../support/nymra_process.mjs';

const app = startNymra();
after(() => app.stop());

test('"/", "/index.html" and an unknown path send the desktop window to /play.html', async () => {
  await app.waitForLoad();
  for (const address of ['/', '/index.html', '/no/such/page']) {
    await app.gotoBlank();
    const start = app.lines.length;
    app.child.stdin.write(`navigate ${address}\n`);
    await app.waitForLoadAfter(start, '/play.html');
    // The landing page's own load may still finish; the very next page is the sheet.
    const landed = app.lines.slice(start).filter((l) => l.startsWith('nymra-test: load-finished ')).map((l) => l.split(' ').pop());
    const next = landed.filter((url) => url !== ORIGIN + (address === '/' ? '/' : address));
    assert.equal(next[0], `${ORIGIN}/play.html`, `${address}: ${landed.join(', ')}`);
  }
});
