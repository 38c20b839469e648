// Picking up a new service worker in chromium: the first installation takes control without a
// reload; after a release (new worker bytes) an open page reloads exactly once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { REFUSED_REQUESTS, useServerAndBrowser, withPage } from '../support/browser.mjs';
import { routeStandIns } from '../support/landing_stand_ins.mjs';

const WORKER = fs.readFileSync(new URL('../../public/sw.js', import.meta.url), 'utf8');
let release = 1;

const ctx = useServerAndBrowser({
  routes: {
    '/sw.js': (req, res) => {
      res.writeHead(200, { 'Content-Type': 'text/javascript', 'Cache-Control': 'no-store' });
      res.end(`${WORKER}\n// release ${release}\n`);
    },
  },
});

function countLoadsAndReloads() {
  sessionStorage.setItem('loads', String(Number(sessionStorage.getItem('loads') || 0) + 1));
  // A reload the page asks for shows as a navigate event at once; the flag is set after
  // every handler of the controller change has run.
  navigation.addEventListener('navigate', () => { window.__reloadAsked = true; });
  navigator.serviceWorker.addEventListener('controllerchange', () => setTimeout(() => { window.__changeHandled = true; }));
}

test('the first worker takes control without a reload; a new release reloads an open page once', async () => {
  await withPage(ctx.browser, ctx.server.url + '/', {
    ignoreErrors: REFUSED_REQUESTS,
    context: { serviceWorkers: 'allow' },
    setup: routeStandIns,
    beforeLoad: countLoadsAndReloads,
  }, async ({ page }) => {
    const loads = () => page.evaluate(() => Number(sessionStorage.getItem('loads')));

    await page.waitForFunction(() => window.__changeHandled === true);
    assert.equal(await page.evaluate(() => window.__reloadAsked === true), false, 'no reload on the first installation');
    assert.equal(await loads(), 1);

    // A later visit: the page loads under the old worker, asks for an update, the new worker
    // takes over and the page reloads once.
    release = 2;
    await page.reload();
    await page.waitForFunction(() => Number(sessionStorage.getItem('loads')) >= 3);
    await page.waitForLoadState('load');
    // No newer worker is left to take control, so no further reload can come.
    assert.equal(await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.ready;
      await registration.update();
      return Boolean(registration.installing || registration.waiting);
    }), false);
    assert.equal(await loads(), 3);
    assert.match(await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).active.scriptURL), /\/sw\.js$/);
  });
});
