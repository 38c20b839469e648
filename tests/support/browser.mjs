// Launches Debian's chromium through playwright-core for browser tests (never a downloaded browser).
import { chromium } from 'playwright-core';

const FLAGS = [
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  // Only loopback resolves: a page or a service worker that reaches for any other host fails
  // at once (tests answer such hosts with routes of their own).
  '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
];

// options.webgl: true turns on software WebGL (for the 3D dice).
export async function launchBrowser({ webgl = false } = {}) {
  const args = webgl ? [...FLAGS, '--enable-unsafe-swiftshader'] : FLAGS;
  return chromium.launch({ executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium', headless: true, args });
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
// context and `setup(context)` runs before the page loads (routes of stand-ins). Service
// workers stay off unless `context` allows them: the worker's own test installs one, other
// tests would only have it precaching in the background of what they look at.
export async function openPage(browser, url, { localStorage: stored = {}, beforeLoad, context: contextOptions, setup } = {}) {
  const context = await browser.newContext({ serviceWorkers: 'block', ...contextOptions });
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
  return { page, context, errors };
}

// Stops the clock of a page whose clock is installed (`page.clock.install()`): from here its
// timers and animation frames run only when the test moves the clock on, so a state that
// lasts a moment of the page's time stays until the test has read it.
export async function pauseClock(page) {
  await page.clock.pauseAt(await page.evaluate(() => Date.now()) + 1000);
}
