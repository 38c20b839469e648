import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { pauseClock, useServerAndBrowser, withPage } from '../support/browser.mjs';

const ctx = useServerAndBrowser();

test('the static test server resolves paths like the desktop shell and the page loads in chromium', async () => {
  const { server, browser } = ctx;
  for (const [p, expect] of [['/play', 200], ['/play/', 200], ['/no/such/thing.js', 200], ['/%2e%2e/package.json', 200]]) {
    const r = await fetch(server.url + p);
    assert.equal(r.status, expect, p);
  }
  const escaped = await (await fetch(server.url + '/%2e%2e/package.json')).text();
  assert.ok(!escaped.includes('"devDependencies"'), 'a ".." path must not leave public/');
  // The sheet in web-application mode with a stored character loads without any error.
  const sample = fs.readFileSync(new URL('../support/sample_character.json', import.meta.url), 'utf8');
  await withPage(browser, server.url + '/play.html', {
    localStorage: { 'nymra.character': sample },
    beforeLoad: () => { window.__NYMRA_MODE_OVERRIDE__ = { isPWA: true }; },
  }, async ({ page }) => {
    await page.waitForFunction(() => document.title.endsWith('· Лист персонажа'));
  });
});

test('withPage fails a test whose page logged an error, naming it, and closes the page in every case', async () => {
  const { server, browser } = ctx;
  const url = server.url + '/broken.html';
  const broken = { setup: (context) => context.route(url, (route) => route.fulfill({ contentType: 'text/html; charset=utf-8', body: '<script>console.error("поломка")</script>' })) };
  await assert.rejects(withPage(browser, url, broken, async () => {}),
    (e) => e instanceof assert.AssertionError && e.message.startsWith('the page logged 1 error(s):\nполомка'), 'the error is named');
  await withPage(browser, url, { ...broken, ignoreErrors: /^поломка$/ }, async () => {});
  await withPage(browser, url, { ...broken, expectErrors: true }, async ({ errors }) => assert.deepEqual(errors, ['поломка']));
  await assert.rejects(withPage(browser, url, broken, async () => { throw new Error('шаг не прошёл'); }), /^Error: шаг не прошёл$/,
    'a failing body is reported as itself');
  await assert.rejects(withPage(browser, url, { ...broken, afterLoad: () => { throw new Error('не готова'); } }, async () => {}), /не готова/);
  assert.equal(browser.contexts().length, 0, 'no page is left open');
});

test('pauseClock stops the page clock even when the clock passed the pause while it was asked for', async () => {
  const { server, browser } = ctx;
  await withPage(browser, server.url + '/broken.html', {
    setup: (context) => context.route('**/broken.html', (route) => route.fulfill({ contentType: 'text/html', body: '<p>часы</p>' })),
  }, async ({ page }) => {
    await page.clock.install();
    // A busy machine, as the page sees it: two seconds of its time go by between the reading
    // of its clock and the pause (once; the page's clock moves on, no real time is waited).
    let stalls = 1;
    const stalled = new Proxy(page, {
      get(target, key) {
        if (key !== 'evaluate') return typeof target[key] === 'function' ? target[key].bind(target) : target[key];
        return async (...args) => {
          const value = await target.evaluate(...args);
          if (stalls-- > 0) await target.clock.runFor(2000);
          return value;
        };
      },
    });
    await pauseClock(stalled);
    const paused = await page.evaluate(() => { window.fired = false; setTimeout(() => { window.fired = true; }, 500); return Date.now(); });
    const realStart = Date.now();
    while (Date.now() - realStart < 100) await new Promise((resolve) => setTimeout(resolve, 20));
    assert.equal(await page.evaluate(() => Date.now()), paused, 'the page clock stands still while real time goes on');
    await page.clock.runFor(499);
    assert.equal(await page.evaluate(() => window.fired), false, 'a timer waits for the clock');
    await page.clock.runFor(1);
    assert.equal(await page.evaluate(() => window.fired), true);
  });
});
