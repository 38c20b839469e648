import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startStaticServer } from '../support/static_server.mjs';
import { launchBrowser, openPage } from '../support/browser.mjs';

test('the static test server resolves paths like the desktop shell and the page loads in chromium', async () => {
  const server = await startStaticServer();
  const browser = await launchBrowser();
  try {
    for (const [p, expect] of [['/play', 200], ['/play/', 200], ['/no/such/thing.js', 200], ['/%2e%2e/package.json', 200]]) {
      const r = await fetch(server.url + p);
      assert.equal(r.status, expect, p);
    }
    const escaped = await (await fetch(server.url + '/%2e%2e/package.json')).text();
    assert.ok(!escaped.includes('"devDependencies"'), 'a ".." path must not leave public/');
    const { page, errors } = await openPage(browser, server.url + '/play.html');
    assert.equal(await page.title(), 'Nymra');
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
    await server.close();
  }
});
