// The web application's service worker: keeps the pages, their scripts and styles and the
// other front-end files in one cache, so that a visited /play opens offline.
(function (scope) {
  'use strict';

  const CACHE = 'nymra-v48';

  // The pages and the files no page links itself. The scripts and styles the pages load are
  // read from the cached pages at installation, so the list follows the pages.
  const PAGES = ['/', '/index.html', '/play', '/play.html', '/wizard', '/wizard.html', '/spellbook', '/spellbook.html'];
  const PRECACHE = PAGES.concat([
    '/manifest.json',
    '/themes/THEMES.json',
    '/icons/icon-192.png',
    '/icons/icon-512.png',
    '/icons/icon-maskable.png',
  ]);

  const CODE_PATH = /\.(html|js|mjs|css)$/;

  // Same-origin paths of the scripts and style sheets a page's markup loads.
  function pageAssets(html, pageUrl) {
    const base = new URL(pageUrl);
    const found = [];
    const add = (ref) => {
      let url;
      try { url = new URL(ref, base); } catch (_) { return; }
      if (url.origin !== base.origin || url.pathname.startsWith('/download/')) return;
      if (!found.includes(url.pathname)) found.push(url.pathname);
    };
    const attr = (tag, name) => {
      const m = new RegExp('\\s' + name + '\\s*=\\s*("([^"]*)"|\'([^\']*)\')', 'i').exec(tag);
      return m ? (m[2] !== undefined ? m[2] : m[3]) : null;
    };
    for (const tag of String(html).match(/<script\b[^>]*>/gi) || []) {
      const src = attr(tag, 'src');
      if (src) add(src);
    }
    for (const tag of String(html).match(/<link\b[^>]*>/gi) || []) {
      const rel = (attr(tag, 'rel') || '').toLowerCase().split(/\s+/);
      const href = attr(tag, 'href');
      if (href && rel.includes('stylesheet')) add(href);
    }
    return found;
  }

  // What the worker does with a GET request: "api", "code", "asset", or null (not handled).
  function routeFor(request, origin) {
    const url = new URL(request.url);
    if (url.pathname.startsWith('/download/')) return null;
    if (url.pathname.startsWith('/api/')) return 'api';
    if (url.origin !== origin) return null;
    if (request.mode === 'navigate' || CODE_PATH.test(url.pathname)) return 'code';
    return 'asset';
  }

  // A page the server reached through a redirect is handed on as a plain answer: the browser
  // refuses a redirected answer for a navigation, which would leave a blank error page.
  function unredirected(response) {
    if (!response.redirected) return response;
    return new Response(response.body, { status: response.status, statusText: response.statusText, headers: response.headers });
  }

  const offlineApi = () => new Response('{}', { status: 503, headers: { 'Content-Type': 'application/json' } });
  const storable = (response) => response && response.status === 200 && response.type === 'basic';

  async function install() {
    const cache = await caches.open(CACHE);
    const fresh = (path) => new Request(path, { cache: 'reload' });
    await cache.addAll(PRECACHE.map(fresh));
    const assets = [];
    for (const page of PAGES) {
      const answer = await cache.match(page);
      for (const path of pageAssets(await answer.text(), new URL(page, scope.location.origin))) {
        if (!PRECACHE.includes(path) && !assets.includes(path)) assets.push(path);
      }
    }
    await cache.addAll(assets.map(fresh));
  }

  async function activate() {
    const names = await caches.keys();
    await Promise.all(names.filter((name) => name !== CACHE).map((name) => caches.delete(name)));
    await scope.clients.claim();
  }

  async function answerApi(request) {
    try {
      return await fetch(request);
    } catch (_) {
      return (await caches.match(request)) || offlineApi();
    }
  }

  // Network first, past the browser's HTTP cache. Offline: the cached copy; a page also the
  // cached page of the same path without its query, then the landing page. A script or a
  // style sheet that was never cached fails as a network error, never as HTML.
  async function answerCode(request) {
    const cache = await caches.open(CACHE);
    const navigate = request.mode === 'navigate';
    try {
      const fresh = navigate
        ? new Request(request.url, { cache: 'no-store', credentials: request.credentials })
        : new Request(request, { cache: 'no-store' });
      const response = unredirected(await fetch(fresh));
      if (storable(response)) await cache.put(request, response.clone());
      return response;
    } catch (_) {
      const cached = await cache.match(request);
      if (cached) return cached;
      if (!navigate) return Response.error();
      return (await cache.match(request, { ignoreSearch: true })) || (await cache.match('/index.html')) || Response.error();
    }
  }

  // Cache first; a miss is fetched and kept; offline and uncached, the request fails.
  async function answerAsset(request) {
    const cache = await caches.open(CACHE);
    const cached = await cache.match(request);
    if (cached) return cached;
    const response = await fetch(request);
    if (storable(response)) await cache.put(request, response.clone());
    return response;
  }

  const ANSWERS = { api: answerApi, code: answerCode, asset: answerAsset };

  if (typeof module !== 'undefined' && module.exports) {
    module.exports = { CACHE, PAGES, PRECACHE, pageAssets, routeFor };
    return;
  }

  scope.addEventListener('install', (event) => {
    event.waitUntil(install().then(() => scope.skipWaiting()));
  });
  scope.addEventListener('activate', (event) => {
    event.waitUntil(activate());
  });
  scope.addEventListener('message', (event) => {
    if (event.data && event.data.type === 'SKIP_WAITING') scope.skipWaiting();
  });
  scope.addEventListener('fetch', (event) => {
    const request = event.request;
    if (request.method !== 'GET') return;
    const route = routeFor(request, scope.location.origin);
    if (route) event.respondWith(ANSWERS[route](request));
  });
})(typeof self !== 'undefined' ? self : globalThis);
