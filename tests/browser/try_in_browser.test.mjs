// The README's way to try the front end: the static server in its browser mode gives the
// pages the browser mode (not the development back end), and /api/ answers 404, never the
// landing page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startStaticServer } from '../support/static_server.mjs';
import { launchBrowser, openPage } from '../support/browser.mjs';
import { character } from '../support/sheet_browser.mjs';

test('the sheet runs in browser mode without a development server, and /api/ is not the landing page', async () => {
  const server = await startStaticServer({ browserMode: true });
  const browser = await launchBrowser();
  try {
    for (const p of ['/api/character', '/api/settings/public', '/api']) assert.equal((await fetch(server.url + p)).status, 404, p);
    const { page, errors } = await openPage(browser, server.url + '/play.html', { localStorage: { 'nymra.character': JSON.stringify(character()) } });
    await page.waitForSelector('#skills-list .prof-row');
    assert.deepEqual(await page.evaluate(() => [NymraAPI.backend, document.getElementById('char-name').textContent]), ['pwa', 'Мира Тенистая']);
    await page.waitForFunction(() => document.getElementById('char-sub').textContent.includes('Эльф'));
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
    await server.close();
  }
});
