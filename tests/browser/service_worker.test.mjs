// The service worker in chromium: a first visit of the landing page installs it; then the
// server stops and the worker answers from its cache alone.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { NO_WEBGL, newContext, useServerAndBrowser } from '../support/browser.mjs';
import { routeStandIns } from '../support/landing_stand_ins.mjs';

const SAMPLE = fs.readFileSync(new URL('../support/sample_character.json', import.meta.url), 'utf8');

const ctx = useServerAndBrowser({
  routes: {
    '/api/echo': (req, res) => { res.writeHead(200, { 'Content-Type': 'application/json' }); res.end('{"online":true}'); },
    '/old-sheet': (req, res) => { res.writeHead(302, { Location: '/play.html' }); res.end(); },
  },
});
// One page for the whole file, the worker installed on it; it closes with the browser.
let server;
let page;
const errors = [];

before(async () => {
  ({ server } = await ctx.ready);
  const context = await newContext(ctx.browser);
  await routeStandIns(context);
  page = await context.newPage();
  page.on('pageerror', (e) => errors.push(String(e)));
  // The sheet rolls as text here: the 3D kit's physics worker fetches its files past the
  // service worker, so offline the kit falls back to text by itself (the dice tray's tests).
  await page.addInitScript(NO_WEBGL);
  await page.addInitScript((doc) => {
    window.__NYMRA_MODE_OVERRIDE__ = { isPWA: true };
    localStorage.setItem('nymra.character', doc);
  }, SAMPLE);
  await page.goto(server.url + '/');
  // The first visit installs the worker, which takes control of the page at once.
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
  await page.waitForFunction(async () => !!(await caches.match('/play')) && !!(await caches.match('/app.js')));
});

// The server stops before the first offline test.
let online = true;
async function goOffline() {
  if (!online) return;
  online = false;
  await server.close();
}

test('online, the API answers through the worker, and a page reached through a redirect opens', async () => {
  assert.deepEqual(await page.evaluate(async () => (await fetch('/api/echo')).json()), { online: true });
  assert.equal(await page.evaluate(() => fetch('/play', { method: 'POST' }).then((r) => r.status)), 200);
  errors.length = 0;
  await page.goto(server.url + '/old-sheet');
  await page.waitForFunction(() => document.title.endsWith('· Лист персонажа'));
  assert.equal(await page.evaluate(() => navigator.serviceWorker.controller !== null), true);
  // The sheet's own loads finish before the server stops under it.
  await page.waitForLoadState('networkidle');
  assert.deepEqual(errors, []);
});

test('offline, /play opens from the cache with its scripts, and its query does not matter', async () => {
  await goOffline();
  for (const address of ['/play', '/play?from=wizard']) {
    errors.length = 0;
    await page.goto(server.url + address);
    await page.waitForFunction(() => document.title.endsWith('· Лист персонажа'));
    assert.equal(await page.textContent('#char-name'), JSON.parse(SAMPLE).identity.name, address);
    assert.deepEqual(errors, [], address);
  }
});

test('offline, an uncached page gives the landing page and an uncached script fails as a network error', async () => {
  await goOffline();
  await page.goto(server.url + '/no/such/page');
  assert.ok(await page.$('[data-auth-slot]'), 'the landing page');
  const script = await page.evaluate(async () => {
    const viaFetch = await fetch('/never-cached.js').then((r) => 'answered ' + r.status, (e) => e.name);
    const viaTag = await new Promise((resolve) => {
      const el = document.createElement('script');
      el.src = '/never-cached.css.js';
      el.onload = () => resolve('loaded');
      el.onerror = () => resolve('error');
      document.head.appendChild(el);
    });
    const style = await fetch('/never-cached.css').then((r) => 'answered ' + r.status, (e) => e.name);
    return { viaFetch, viaTag, style };
  });
  assert.deepEqual(script, { viaFetch: 'TypeError', viaTag: 'error', style: 'TypeError' });
});

test('offline, the API answers 503 with "{}" and a POST is never answered from the cache', async () => {
  await goOffline();
  const answers = await page.evaluate(async () => {
    const api = await fetch('/api/echo');
    const other = await fetch('/api/auth/me', { credentials: 'include' });
    const post = await fetch('/play', { method: 'POST' }).then((r) => 'answered ' + r.status, (e) => e.name);
    const apiKept = (await Promise.all((await caches.keys()).map(async (name) => (await (await caches.open(name)).keys()).map((r) => r.url)))).flat()
      .filter((url) => url.includes('/api/'));
    return [api.status, api.headers.get('content-type'), await api.text(), other.status, post, apiKept];
  });
  assert.deepEqual(answers, [503, 'application/json', '{}', 503, 'TypeError', []]);
});

test('the worker keeps one cache, "nymra-v48"', async () => {
  assert.deepEqual(await page.evaluate(() => caches.keys()), ['nymra-v48']);
});
