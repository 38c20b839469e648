// Launches Debian's chromium through playwright-core for browser tests (never a downloaded browser),
// opens pages that close themselves, and keeps a static server and the browser for a file's tests.
import assert from 'node:assert/strict';
import { before, after } from 'node:test';
import { chromium } from 'playwright-core';
import { startStaticServer } from './static_server.mjs';

const FLAGS = [
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  // Only loopback resolves: a page or a service worker that reaches for any other host fails
  // at once (tests answer such hosts with routes of their own).
  '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
];

// The bound of every wait of playwright's (a load, an element to click, a condition, the
// browser's start). A wait ends as soon as what it waits for comes; the bound only ends one
// that never will. Chromium starved on a loaded machine takes minutes where an idle one takes
// a second, so the bound is far from playwright's own 30 s.
export const PAGE_WAIT_MS = 300000;

// A browser context whose waits all have the bound above.
export async function newContext(browser, options) {
  const context = await browser.newContext(options);
  context.setDefaultTimeout(PAGE_WAIT_MS);
  context.setDefaultNavigationTimeout(PAGE_WAIT_MS);
  return context;
}

// options.webgl: true turns on software WebGL (for the 3D dice).
export async function launchBrowser({ webgl = false } = {}) {
  const args = webgl ? [...FLAGS, '--enable-unsafe-swiftshader'] : FLAGS;
  return chromium.launch({ executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium', headless: true, args, timeout: PAGE_WAIT_MS });
}

// An init script that takes WebGL away from the page, so the dice roll as text.
export const NO_WEBGL = () => {
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
    return /webgl/.test(type) ? null : getContext.call(this, type, ...rest);
  };
};

// Opens a fresh page and collects page errors and console errors, so tests can assert none happened.
// `beforeLoad` is one init script or a list of them; `context` holds options of the browser
// context and `setup(context)` runs before the page loads (routes of stand-ins); `afterLoad(page)`
// runs once it has loaded. Service workers stay off unless `context` allows them: the worker's
// own tests install one, other tests would only have it precaching in the background of what
// they look at. A page that fails to open closes its context again.
async function openPage(browser, url, { localStorage: stored = {}, beforeLoad, context: contextOptions, setup, afterLoad } = {}) {
  const context = await newContext(browser, { serviceWorkers: 'block', ...contextOptions });
  try {
    if (setup) await setup(context);
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    if (Object.keys(stored).length) {
      await page.addInitScript((items) => {
        if (sessionStorage.getItem('__seeded')) return;
        for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
        sessionStorage.setItem('__seeded', '1');
      }, stored);
    }
    for (const script of [beforeLoad].flat()) if (script) await page.addInitScript(script);
    await page.goto(url);
    if (afterLoad) await afterLoad(page);
    return { page, context, errors };
  } catch (error) {
    await context.close();
    throw error;
  }
}

// `withPage(browser, url, [options,] body)`: opens `url` as openPage does (with its options) and
// runs `body({ page, context, errors })` on it; once the body is done, asserts that the page
// logged no error, and closes the page's context in any case. More options: `ignoreErrors`, a
// RegExp for lines that are not the page's own (the browser's notes on refused requests), and
// `expectErrors: true` for a body that checks `errors` itself.
export async function withPage(browser, url, ...rest) {
  const [options, body] = optionsAndBody(rest);
  const { ignoreErrors, expectErrors = false } = options;
  const opened = await openPage(browser, url, options);
  try {
    const result = await body(opened);
    if (!expectErrors) {
      const left = ignoreErrors ? opened.errors.filter((e) => !ignoreErrors.test(e)) : opened.errors;
      assert.deepEqual(left, [], `the page logged ${left.length} error(s):\n${left.join('\n')}`);
    }
    return result;
  } finally {
    await opened.context.close();
  }
}

// The options (left out: none) and the body, the last argument.
export const optionsAndBody = (rest) => [rest.length > 1 ? rest[0] : {}, rest.at(-1)];

// Starts the static server (with `serverOptions`) and chromium before a file's tests and stops
// both after them; the answer's `server` and `browser` are set once they run. `webgl: true`
// launches a second chromium, `glBrowser`, with software WebGL (for the 3D dice). A file's
// `before` hooks start together, so one of its own that needs them awaits `ready`.
export function useServerAndBrowser(serverOptions, { webgl = false } = {}) {
  const ctx = { server: null, browser: null, glBrowser: null };
  let begin;
  ctx.ready = new Promise((resolve) => { begin = resolve; }).then(async () => {
    ctx.server = await startStaticServer(serverOptions);
    ctx.browser = await launchBrowser();
    if (webgl) ctx.glBrowser = await launchBrowser({ webgl: true });
    return ctx;
  });
  before(() => { begin(); return ctx.ready; });
  after(async () => {
    await ctx.browser?.close();
    await ctx.glBrowser?.close();
    await ctx.server?.close();
  });
  return ctx;
}

// The browser's lines about refused or unanswered requests: not errors of the page itself
// (for `ignoreErrors`, where a page reaches for stand-ins that answer 404 or nothing).
export const REFUSED_REQUESTS = /^Failed to load resource/;

// A further static server for a file's tests (stand-ins on paths the usual one serves for
// real); its `url` is set once it runs.
export function useServer(serverOptions) {
  const server = { url: null, close: null };
  before(async () => Object.assign(server, await startStaticServer(serverOptions)));
  after(async () => server.close?.());
  return server;
}

// An init script for openPage's `beforeLoad` that calls `fn(arg)` in the page (`arg` as JSON).
export const initScript = (fn, arg) => ({ content: `(${fn})(${JSON.stringify(arg)});` });

// Stops the clock of a page whose clock is installed (`page.clock.install()`): from here its
// timers and animation frames run only when the test moves the clock on, so a state that
// lasts a moment of the page's time stays until the test has read it.
// The pause is a time ahead of the page's clock, read in an earlier round trip; on a busy
// machine the clock may pass it in between, and playwright refuses a pause in the past. That
// refused pause has stopped the clock all the same, so the next reading holds still.
export async function pauseClock(page) {
  for (let attempt = 1; ; attempt++) {
    try {
      await page.clock.pauseAt(await page.evaluate(() => Date.now()) + 1000);
      return;
    } catch (error) {
      if (attempt === 3 || !/Cannot fast-forward to the past/.test(error.message)) throw error;
    }
  }
}
