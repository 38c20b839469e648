// The web runtime's pure parts in node: the session refresher, the reload rule of the worker
// update, the service worker's precache list and routes, and the web manifest with its icons.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { loadPublic } from '../support/load_public.mjs';
import { ICONS, iconPng } from '../../tools/web_icons.mjs';
import { readPngHeader } from '../../tools/png.mjs';

const PUBLIC_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'public');
const Session = loadPublic('session.js');
const SWUpdate = loadPublic('sw-update.js');
const Worker = loadPublic('sw.js');

function pageWithMeta(content) {
  const meta = content === undefined ? null : { getAttribute: () => content };
  return { querySelector: (sel) => (sel === 'meta[name="nymra-api-base"]' ? meta : null) };
}

// A fetch whose answers the test releases by hand.
function heldFetch() {
  const calls = [];
  const fetch = (url, init) => new Promise((resolve, reject) => calls.push({ url, init, resolve, reject }));
  return { calls, fetch };
}

test('concurrent refreshes share one request and both receive its result; the next call asks again', async () => {
  const { calls, fetch } = heldFetch();
  const session = Session._createSession({ fetch, document: pageWithMeta('https://api.example.test/') });
  const first = session.refresh();
  const second = session.refresh();
  assert.equal(first, second);
  await Promise.resolve();
  assert.equal(calls.length, 1);
  assert.equal(calls[0].url, 'https://api.example.test/api/auth/refresh');
  assert.deepEqual(calls[0].init, { method: 'POST', credentials: 'include' });
  calls[0].resolve({ status: 200 });
  assert.deepEqual(await Promise.all([first, second]), [true, true]);

  const third = session.refresh();
  assert.notEqual(third, first);
  await Promise.resolve();
  assert.equal(calls.length, 2);
  calls[1].resolve({ status: 401 });
  assert.equal(await third, false);
});

test('a refresh answers false for any status but 200 and for a network failure', async () => {
  for (const [answer, expected] of [[{ status: 200 }, true], [{ status: 204 }, false], [{ status: 500 }, false], [new TypeError('offline'), false]]) {
    const fetch = () => (answer instanceof Error ? Promise.reject(answer) : Promise.resolve(answer));
    const session = Session._createSession({ fetch, document: pageWithMeta('https://api.example.test') });
    assert.equal(await session.refresh(), expected, String(answer.status || answer));
  }
});

test('without an API base meta element (or with an empty one) a refresh answers false and sends nothing', async () => {
  for (const content of [undefined, '', '   ']) {
    const { calls, fetch } = heldFetch();
    const session = Session._createSession({ fetch, document: pageWithMeta(content) });
    assert.equal(await session.refresh(), false);
    assert.equal(calls.length, 0);
  }
});

test('a page reloads for a new worker only when a worker controlled it at load and it has not reloaded yet', () => {
  const cases = [
    [{ hadController: true, alreadyReloaded: false }, true],
    [{ hadController: true, alreadyReloaded: true }, false],
    [{ hadController: false, alreadyReloaded: false }, false],
    [{}, false],
    [undefined, false],
  ];
  for (const [state, expected] of cases) assert.equal(SWUpdate.shouldReload(state), expected, JSON.stringify(state));
});

test('attach does nothing where the browser has no service workers', () => {
  let asked = 0;
  SWUpdate.attach({ update: () => { asked++; return Promise.reject(new Error('offline')); } });
  assert.equal(asked, 0);
});

// A path the shell's resolution finds as a file under public/ (name, name.html, name/index.html).
function fileFor(urlPath) {
  const name = urlPath.replace(/^\//, '').replace(/\/$/, '') || 'index.html';
  return [name, name + '.html', name + '/index.html']
    .map((candidate) => path.join(PUBLIC_DIR, candidate))
    .find((full) => full.startsWith(PUBLIC_DIR + path.sep) && fs.existsSync(full) && fs.statSync(full).isFile());
}

test('every precached path and every script and style the cached pages load is a file under public/', () => {
  assert.equal(Worker.CACHE, 'nymra-v48');
  const missing = Worker.PRECACHE.filter((p) => !fileFor(p));
  assert.deepEqual(missing, []);
  for (const page of Worker.PAGES) {
    const html = fs.readFileSync(fileFor(page), 'utf8');
    const assets = Worker.pageAssets(html, 'https://nymra.app' + page);
    assert.ok(assets.length > 0, page);
    assert.deepEqual(assets.filter((p) => !fileFor(p) || !/\.(js|mjs|css)$/.test(p)), [], page);
  }
  // The sheet's own scripts are among them; fonts from another host are not.
  const sheet = Worker.pageAssets(fs.readFileSync(path.join(PUBLIC_DIR, 'play.html'), 'utf8'), 'https://nymra.app/play');
  assert.ok(sheet.includes('/app.js') && sheet.includes('/styles.css'));
  const landing = Worker.pageAssets(fs.readFileSync(path.join(PUBLIC_DIR, 'index.html'), 'utf8'), 'https://nymra.app/');
  assert.ok(landing.includes('/assets/landing.js') && landing.includes('/assets/tokens.css'));
  assert.ok(landing.every((p) => p.startsWith('/')));
});

test('pageAssets reads script sources and style sheets, same origin only, each once', () => {
  const html = `<link rel="stylesheet" href="a.css"><link rel='preconnect stylesheet' href='/b.css'>
    <link rel="icon" href="/icon.png"><link rel="manifest" href="/manifest.json">
    <script src="/x.js" defer></script><script defer src='y.mjs'></script><script>inline()</script>
    <script src="https://cdn.example.test/z.js"></script><script src="/x.js"></script>
    <link rel="stylesheet" href="/download/nymra.css">`;
  assert.deepEqual(Worker.pageAssets(html, 'https://nymra.app/wizard/'), ['/x.js', '/wizard/y.mjs', '/wizard/a.css', '/b.css']);
});

test('routes: downloads and other hosts are left alone, the API on any host, code and other files', () => {
  const origin = 'https://nymra.app';
  const cases = [
    [{ url: origin + '/download/nymra-linux-x86_64' }, null],
    [{ url: origin + '/api/auth/me' }, 'api'],
    [{ url: 'https://api.nymra.app/api/auth/me' }, 'api'],
    [{ url: 'https://fonts.example.test/font.woff2' }, null],
    [{ url: origin + '/play', mode: 'navigate' }, 'code'],
    [{ url: origin + '/app.js' }, 'code'],
    [{ url: origin + '/spec_render.mjs' }, 'code'],
    [{ url: origin + '/styles.css?v=2' }, 'code'],
    [{ url: origin + '/wizard.html' }, 'code'],
    [{ url: origin + '/icons/icon-192.png' }, 'asset'],
    [{ url: origin + '/themes/THEMES.json' }, 'asset'],
  ];
  for (const [request, expected] of cases) assert.equal(Worker.routeFor(request, origin), expected, request.url);
});

test('the web manifest names the app, starts on /play and lists the three generated icons', () => {
  const manifest = JSON.parse(fs.readFileSync(path.join(PUBLIC_DIR, 'manifest.json'), 'utf8'));
  assert.equal(manifest.name, 'Nymra — лист персонажа D&D 5e');
  assert.equal(manifest.start_url, '/play');
  assert.equal(manifest.display, 'standalone');
  assert.deepEqual(manifest.icons.map((i) => [i.src, i.sizes, i.purpose || 'any']), [
    ['icons/icon-192.png', '192x192', 'any'], ['icons/icon-512.png', '512x512', 'any'], ['icons/icon-maskable.png', '512x512', 'maskable'],
  ]);
  for (const icon of manifest.icons) {
    const bytes = fs.readFileSync(path.join(PUBLIC_DIR, icon.src));
    const [w, h] = icon.sizes.split('x').map(Number);
    assert.deepEqual(readPngHeader(bytes), { width: w, height: h, colourType: 6 }, icon.src);
  }
});

test('the icons in public/icons are the current drawing (node tools/web_icons.mjs writes them)', () => {
  for (const icon of ICONS) {
    assert.ok(fs.readFileSync(path.join(PUBLIC_DIR, 'icons', icon.file)).equals(iconPng(icon)), icon.file);
  }
});

test('the landing page declares the manifest and a 1200 × 630 social-preview image that exists', () => {
  const html = fs.readFileSync(path.join(PUBLIC_DIR, 'index.html'), 'utf8');
  assert.match(html, /<link rel="manifest" href="\/manifest\.json">/);
  const image = /<meta property="og:image" content="([^"]+)">/.exec(html)[1];
  assert.equal(new URL(image).pathname, '/assets/og-cover.png');
  const bytes = fs.readFileSync(path.join(PUBLIC_DIR, 'assets', 'og-cover.png'));
  const { width, height } = readPngHeader(bytes);
  assert.deepEqual([width, height], [1200, 630]);
});
