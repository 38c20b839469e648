// The landing page in chromium: themes and reveal, the web sign-in through the widget
// stand-in, and the desktop program's sign-in (?desktop=1&state=…) that ends on a nymra: link.
// The web service and the widget are answered by routes; no request leaves the machine.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { optionsAndBody, REFUSED_REQUESTS, useServerAndBrowser, withPage } from '../support/browser.mjs';
import { routeStandIns } from '../support/landing_stand_ins.mjs';

const LANDING = fs.readFileSync(new URL('../../public/index.html', import.meta.url), 'utf8');

// Every request of the page to the web service with its credentials mode, to tell cookie
// requests from others.
const RECORD_FETCH = () => {
  const original = window.fetch;
  window.__fetches = [];
  window.fetch = function (url, init) {
    // The web service's requests only (the demonstration's dice kit fetches its own files).
    if (String(url).includes('/api/')) window.__fetches.push({ url: String(url), method: (init && init.method) || 'GET', credentials: init && init.credentials });
    return original.apply(this, arguments);
  };
};

const withoutMeta = LANDING.replace(/<meta name="nymra-api-base"[^>]*>/, '');
const ctx = useServerAndBrowser({
  routes: {
    '/no-api-meta.html': (req, res) => { res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }); res.end(withoutMeta); },
    '/api/auth/me': (req, res) => { res.writeHead(200, { 'Content-Type': 'application/json' }); res.end('{"user":{"username":"local"}}'); },
  },
});

// `withLanding(pathAndQuery, [options,] body)`: the body gets the page and `calls`, the
// requests the web service stand-in answered. With `pausedClock`, the page opens on the
// test's clock, stopped: its timers and animation frames run only when the test moves the
// clock on. Other options go to withPage.
function withLanding(pathAndQuery, ...rest) {
  const [{ api = {}, widget = true, stored = {}, pausedClock = false, reducedMotion, ...options }, body] = optionsAndBody(rest);
  let calls;
  return withPage(ctx.browser, ctx.server.url + pathAndQuery, {
    ignoreErrors: REFUSED_REQUESTS,
    ...options,
    localStorage: stored,
    beforeLoad: RECORD_FETCH,
    context: { serviceWorkers: 'block', reducedMotion },
    setup: async (context) => {
      calls = await routeStandIns(context, { api, widget });
      if (pausedClock) {
        await context.clock.install({ time: 0 });
        await context.clock.pauseAt(1000);
      }
    },
  }, (opened) => body({ ...opened, calls }));
}

const slotState = (page) => page.getAttribute('[data-auth-slot]', 'data-state');
// The page's own errors, for the tests that check them themselves.
const realErrors = (errors) => errors.filter((e) => !REFUSED_REQUESTS.test(e));

test('the page starts "day" (a stored "night" is ignored), switches among its three themes and keeps the choice', async () => {
  await withLanding('/', { stored: { 'nymra.theme': 'night' } }, async ({ page }) => {
    assert.equal(await page.getAttribute('html', 'data-theme'), 'day');
    for (const theme of ['dark', 'light', 'day', 'dark']) {
      await page.click(`[data-theme-set="${theme}"]`);
      assert.equal(await page.getAttribute('html', 'data-theme'), theme);
      const pressed = await page.$$eval('[data-theme-set]', (b) => b.filter((x) => x.getAttribute('aria-pressed') === 'true').map((x) => x.dataset.themeSet));
      assert.deepEqual(pressed, [theme]);
      const ground = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
      assert.ok(ground, theme);
    }
    assert.equal(await page.evaluate(() => localStorage.getItem('nymra.theme')), 'dark');
    assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).colorScheme), 'dark');
    await page.reload();
    assert.equal(await page.getAttribute('html', 'data-theme'), 'dark');
  });
});

test('sections reveal: those in view at once, every one after 1.6 s, all at once with reduced motion', async () => {
  await withLanding('/', { pausedClock: true }, async ({ page }) => {
    const revealed = () => page.$$eval('[data-reveal]', (els) => els.map((el) => el.classList.contains('in')));
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('js-reveal')), true);
    await page.waitForFunction(() => document.querySelector('.hero [data-reveal]').classList.contains('in'));
    await page.clock.runFor(1599);
    assert.equal((await revealed()).at(-1), false, 'a section out of view waits');
    await page.clock.runFor(1);
    const shown = await revealed();
    assert.deepEqual(shown, shown.map(() => true), 'every section shows 1.6 s after the start');
  });
  await withLanding('/', { reducedMotion: 'reduce' }, async ({ page }) => {
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('js-reveal')), false);
    assert.equal(await page.evaluate(() => [...document.querySelectorAll('[data-reveal]')].every((el) => el.classList.contains('in'))), true);
  });
});

const USER = { displayName: '<img src=x onerror="window.__owned=1">Ирина', username: 'ira' };

test('web mode: the session check signs in on 200, refreshes once on 401, and shows the widget otherwise', async () => {
  const cases = [
    { name: '/me 200', me: [200], refresh: null, state: 'user', meCalls: 1, refreshCalls: 0 },
    { name: '/me 401, refreshed, /me 200', me: [401, 200], refresh: 200, state: 'user', meCalls: 2, refreshCalls: 1 },
    { name: '/me 401, refresh refused', me: [401], refresh: 401, state: 'guest', meCalls: 1, refreshCalls: 1 },
    { name: '/me 500', me: [500], refresh: 200, state: 'guest', meCalls: 1, refreshCalls: 0 },
  ];
  for (const c of cases) {
    const answers = c.me.slice();
    const api = {
      'GET /api/auth/me': () => { const status = answers.shift(); return status === 200 ? { status, json: { user: USER } } : { status, json: { error: 'no session' } }; },
      'POST /api/auth/refresh': () => ({ status: c.refresh, json: {} }),
    };
    await withLanding('/', { api }, async ({ page, calls, errors }) => {
      if (c.state === 'user') await page.waitForSelector('[data-auth-slot][data-state="user"]');
      else await page.waitForSelector('.tg-stand-in');
      assert.equal(await slotState(page), c.state, c.name);
      assert.equal(calls.filter((x) => x.path === '/api/auth/me').length, c.meCalls, c.name);
      assert.equal(calls.filter((x) => x.path === '/api/auth/refresh').length, c.refreshCalls, c.name);
      const fetches = await page.evaluate(() => window.__fetches);
      for (const f of fetches) assert.equal(f.credentials, 'include', `${c.name}: ${f.url}`);
      if (c.state === 'user') {
        // The name goes in as text; the avatar is its first letter.
        assert.equal(await page.textContent('[data-auth-name]'), USER.displayName);
        assert.equal(await page.textContent('[data-auth-avatar]'), '<');
        assert.equal(await page.evaluate(() => window.__owned), undefined);
        assert.equal(await page.isVisible('[data-auth-user] a[href="/play"]'), true);
        assert.equal(await page.$('.tg-stand-in'), null, 'no widget for a signed-in user');
      } else {
        assert.deepEqual(await page.evaluate(() => window.__widgetAttrs), {
          login: 'nymra_app_bot', size: 'medium', onauth: 'onTelegramAuth(user)', access: 'write',
          src: 'https://telegram.org/js/telegram-widget.js?22',
        });
        // The widget sits just before "Войти без аккаунта"; the placeholder is hidden.
        assert.equal(await page.evaluate(() => document.querySelector('[data-auth-skip]').previousElementSibling.tagName), 'SCRIPT');
        assert.equal(await page.isVisible('[data-auth-placeholder]'), false);
      }
      assert.deepEqual(realErrors(errors), [], c.name);
    });
  }
});

test('greeting: display name, else user name, else first name, else "друг" with the letter Д', async () => {
  const cases = [
    [{ displayName: 'ёж', username: 'x' }, 'ёж', 'Ё'],
    [{ displayName: '', username: 'bard', first_name: 'Ия' }, 'bard', 'B'],
    [{ first_name: '  Ия ' }, 'Ия', 'И'],
    [{ displayName: '', username: '', first_name: '' }, 'друг', 'Д'],
    [{}, 'друг', 'Д'],
  ];
  for (const [user, name, letter] of cases) {
    await withLanding('/', { api: { 'GET /api/auth/me': () => ({ status: 200, json: { user } }) } }, async ({ page }) => {
      await page.waitForSelector('[data-auth-slot][data-state="user"]');
      assert.equal(await page.textContent('[data-auth-name]'), name);
      assert.equal(await page.textContent('[data-auth-avatar]'), letter);
    });
  }
});

test('web mode: the widget signs in through /api/auth/telegram and opens /play; a refusal brings the widget back', async () => {
  const posted = [];
  await withLanding('/', {
    api: {
      'GET /api/auth/me': () => ({ status: 401, json: {} }),
      'POST /api/auth/refresh': () => ({ status: 401, json: {} }),
      'POST /api/auth/telegram': (body) => { posted.push(body); return { status: 204, text: '' }; },
    },
  }, async ({ page }) => {
    await page.evaluate(() => { window.__tgUser = { id: 7, first_name: 'Тарн', hash: 'abc' }; });
    await page.click('.tg-stand-in');
    await page.waitForURL(/\/play$/);
    assert.deepEqual(posted, [{ id: 7, first_name: 'Тарн', hash: 'abc' }]);
  });

  await withLanding('/', {
    api: {
      'GET /api/auth/me': () => ({ status: 401, json: {} }),
      'POST /api/auth/refresh': () => ({ status: 401, json: {} }),
      'POST /api/auth/telegram': () => ({ status: 403, json: { error: 'bad hash' } }),
    },
    expectErrors: true,
  }, async (refused) => {
    await refused.page.click('.tg-stand-in');
    await refused.page.waitForFunction(() => window.__fetches.some((f) => f.url.endsWith('/api/auth/telegram')));
    await refused.page.waitForFunction(() => document.querySelector('[data-auth-slot]').dataset.state === 'guest');
    assert.deepEqual(realErrors(refused.errors), ['[nymra] telegram auth failed bad hash']);
    assert.equal(await refused.page.isVisible('.tg-stand-in'), true);
    assert.ok(refused.page.url().endsWith('/'));
  });
});

test('"Выйти" posts the logout with cookies and puts the slot back to guest with the widget', async () => {
  await withLanding('/', {
    api: {
      'GET /api/auth/me': () => ({ status: 200, json: { user: { username: 'ira' } } }),
      'POST /api/auth/logout': () => ({ status: 500, json: {} }),
    },
  }, async ({ page, calls }) => {
    await page.waitForSelector('[data-auth-slot][data-state="user"]');
    await page.click('[data-auth-logout]');
    assert.equal(await slotState(page), 'guest');
    await page.waitForSelector('.tg-stand-in');
    await page.waitForFunction(() => window.__fetches.some((f) => f.url.endsWith('/api/auth/logout')));
    assert.deepEqual(calls.map((c) => `${c.method} ${c.path}`), ['GET /api/auth/me', 'POST /api/auth/logout']);
    assert.equal((await page.evaluate(() => window.__fetches)).find((f) => f.url.endsWith('/logout')).credentials, 'include');
  });
});

test('without the API base meta element the page asks its own origin', async () => {
  await withLanding('/no-api-meta.html', async ({ page, calls }) => {
    await page.waitForSelector('[data-auth-slot][data-state="user"]');
    assert.equal(await page.textContent('[data-auth-name]'), 'local');
    assert.deepEqual(calls, []);
    assert.deepEqual((await page.evaluate(() => window.__fetches)).map((f) => f.url), ['/api/auth/me']);
  });
});

test('a missing widget script brings the placeholder link back', async () => {
  await withLanding('/', { widget: false, api: { 'GET /api/auth/me': () => ({ status: 401, json: {} }) } }, async ({ page }) => {
    await page.waitForFunction(() => !document.querySelector('[data-auth-placeholder]').hidden);
    assert.equal(await page.textContent('[data-auth-placeholder]'), 'Войти через Telegram');
    assert.equal(await page.$('script[data-telegram-login]'), null);
  });
});

const desktopPath = (state) => '/?desktop=1&state=' + encodeURIComponent(state);

test('desktop sign-in: no session check, the exchange without cookies, then the nymra: link with both values encoded', async () => {
  const exchanged = [];
  await withLanding(desktopPath('a&b=c'), {
    api: {
      'GET /api/auth/me': () => ({ status: 200, json: { user: { username: 'signed-in-web' } } }),
      'POST /api/auth/desktop-exchange': (body) => { exchanged.push(body); return { status: 200, json: { code: 'c/1 2&x' } }; },
    },
    // Chromium has no handler for nymra: here; that refusal is the only complaint.
    ignoreErrors: /^Failed to load resource|nymra:\/\/auth/,
  }, async ({ page, calls }) => {
    await page.evaluate(() => { window.__tgUser = { id: 9, first_name: 'Мира', hash: 'h' }; });
    await page.click('.tg-stand-in');
    await page.waitForSelector('[data-auth-slot][data-state="desktop-redirect"]');
    const link = 'nymra://auth?state=a%26b%3Dc&code=c%2F1%202%26x';
    assert.deepEqual(exchanged, [{ tgPayload: { id: 9, first_name: 'Мира', hash: 'h' }, state: 'a&b=c' }]);
    assert.deepEqual(calls.map((c) => c.path), ['/api/auth/desktop-exchange']);
    assert.equal((await page.evaluate(() => window.__fetches)).find((f) => f.url.endsWith('/desktop-exchange')).credentials, 'omit');
    assert.equal(await page.getAttribute('meta[http-equiv="refresh"]', 'content'), '0;url=' + link);
    const slot = await page.$eval('[data-auth-slot]', (el) => [...el.children].map((c) => [c.tagName, c.className, c.getAttribute('href'), c.textContent, c.hasAttribute('data-desktop-deeplink')]));
    assert.deepEqual(slot, [['A', 'btn btn-primary', link, 'Открыть Nymra', true]]);
  });
});

test('desktop sign-in: a refused or unreadable exchange puts the widget back and logs one line', async () => {
  const cases = [
    [{ status: 400, json: { error: 'state mismatch' } }, '[nymra] telegram auth failed state mismatch'],
    [{ status: 502, text: '<html>bad gateway</html>' }, '[nymra] telegram auth failed HTTP 502'],
    [{ status: 200, text: 'not json' }, /^\[nymra\] telegram auth failed .*JSON/],
    [{ status: 200, json: { nocode: true } }, '[nymra] telegram auth failed no code in the exchange answer'],
  ];
  for (const [answer, line] of cases) {
    await withLanding(desktopPath('s-1'), { api: { 'POST /api/auth/desktop-exchange': () => answer }, expectErrors: true }, async ({ page, errors }) => {
      await page.click('.tg-stand-in');
      await page.waitForFunction(() => window.__fetches.length === 1);
      await page.waitForFunction(() => document.querySelector('[data-auth-slot]').dataset.state === 'guest');
      const logged = realErrors(errors);
      assert.equal(logged.length, 1, JSON.stringify(logged));
      if (line instanceof RegExp) assert.match(logged[0], line); else assert.equal(logged[0], line);
      assert.equal(await page.isVisible('.tg-stand-in'), true);
      assert.equal(await page.$('meta[http-equiv="refresh"]'), null);
    });
  }
});

test('"?desktop=1" without a state is the ordinary web mode', async () => {
  for (const query of ['/?desktop=1', '/?desktop=1&state=', '/?desktop=0&state=s']) {
    await withLanding(query, { api: { 'GET /api/auth/me': () => ({ status: 200, json: { user: { username: 'u' } } }) } }, async ({ page, calls }) => {
      await page.waitForSelector('[data-auth-slot][data-state="user"]');
      assert.deepEqual(calls.map((c) => c.path), ['/api/auth/me'], query);
    });
  }
});

test('inside a design tool preview frame the page asks nothing and loads no widget', async () => {
  const marked = LANDING.replace('<body>', '<body><div data-od-sandbox-shim hidden></div>');
  let calls;
  await withPage(ctx.browser, ctx.server.url + '/frame.html', {
    ignoreErrors: REFUSED_REQUESTS,
    setup: async (context) => {
      calls = await routeStandIns(context, { api: { 'GET /api/auth/me': () => ({ status: 200, json: { user: { username: 'u' } } }) } });
      await context.route(ctx.server.url + '/marked.html', (route) => route.fulfill({ status: 200, headers: { 'Content-Type': 'text/html' }, body: marked }));
      await context.route(ctx.server.url + '/frame.html', (route) => route.fulfill({
        status: 200, headers: { 'Content-Type': 'text/html' }, body: '<iframe id="f" src="/marked.html"></iframe>',
      }));
    },
  }, async ({ page }) => {
    const frame = await (await page.waitForSelector('#f')).contentFrame();
    await frame.waitForFunction(() => window.NymraLanding && [...document.querySelectorAll('[data-reveal]')].every((el) => el.classList.contains('in')));
    await frame.waitForLoadState('networkidle');
    assert.deepEqual(calls, []);
    assert.equal(await frame.getAttribute('[data-auth-slot]', 'data-state'), 'guest');
    assert.equal(await frame.$('script[data-telegram-login]'), null);
  });
});
