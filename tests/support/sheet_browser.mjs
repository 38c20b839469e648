// Helpers for the sheet's chromium tests: open the sheet in browser mode with a character
// in local storage, count the character writes and the queued saves, read the stored copy.
import fs from 'node:fs';
import { optionsAndBody, withPage } from './browser.mjs';

export const SAMPLE = JSON.parse(fs.readFileSync(new URL('./sample_character.json', import.meta.url), 'utf8'));
export const SAVED_RE = /^✓ Лист сохранён в \d\d:\d\d$/;

// A fresh copy of the sample character with `patch(doc)` applied.
export function character(patch) {
  const doc = JSON.parse(JSON.stringify(SAMPLE));
  if (patch) patch(doc);
  return doc;
}

// Browser mode; counts writes of the character (window.__writes) and queued saves
// (window.__queued, counted once the autosave exists).
function instrument() {
  window.__NYMRA_MODE_OVERRIDE__ = { isPWA: true };
  window.__writes = 0;
  const setItem = Storage.prototype.setItem;
  Storage.prototype.setItem = function (key, value) {
    if (key === 'nymra.character') {
      window.__writes += 1;
      window.__lastWriteAt = performance.now();
    }
    return setItem.call(this, key, value);
  };
  window.__queued = 0;
  window.__lastQueuedAt = 0;
  window.__lastWriteAt = -1;
  let queue;
  Object.defineProperty(window, 'nymraQueueSave', {
    configurable: true,
    get: () => (queue ? () => { window.__queued += 1; window.__lastQueuedAt = performance.now(); queue(); } : undefined),
    set: (fn) => { queue = fn; },
  });
}

// `withSheet(browser, url, doc, [options,] body)` opens /play.html (with `query`) in browser
// mode with `doc` stored (none when undefined) and `storage` beside it, runs the body on it and
// closes it as withPage does (which also takes its options). `beforeLoad` adds init scripts
// after the instrumentation; with `ready` (the default) the body starts once the sheet is drawn
// and can queue saves, which a page that goes on to the wizard or shows a load error never does,
// and after the page's own `afterLoad`.
export function withSheet(browser, url, doc, ...rest) {
  const [{ query = '', storage = {}, beforeLoad = [], ready = true, afterLoad, ...options }, body] = optionsAndBody(rest);
  const stored = doc === undefined ? {} : { 'nymra.character': typeof doc === 'string' ? doc : JSON.stringify(doc) };
  return withPage(browser, url + '/play.html' + query, {
    ...options,
    localStorage: { ...stored, ...storage },
    beforeLoad: [instrument, ...[beforeLoad].flat()],
    afterLoad: async (page) => {
      await page.setViewportSize({ width: 1280, height: 800 });
      if (ready) await page.waitForFunction(() => typeof window.nymraQueueSave === 'function');
      if (afterLoad) await afterLoad(page);
    },
  }, body);
}

export const storedDoc = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('nymra.character')));
export const counters = (page) => page.evaluate(() => ({ writes: window.__writes, queued: window.__queued }));
export const trayQueue = (page) => page.evaluate(() => NymraDiceTray.DiceTray.getState().queue);
// Waits until the last queued save has been written (and the status line says so).
export const waitSaved = (page) => page.waitForFunction((re) => window.__lastWriteAt > window.__lastQueuedAt
  && new RegExp(re).test(document.querySelector('#save-status').textContent), SAVED_RE.source);
export const text = (page, sel) => page.$eval(sel, (n) => n.textContent);

// Edits the ability score `key` in its inline field: clears it, types `typed` and finishes with
// `finish` (a key). After Enter it waits until the field has gone; after other keys the caller
// waits for what it expects.
export async function editScore(page, key, typed, finish = 'Enter') {
  await page.click(`[data-score="${key}"]`);
  await page.waitForSelector('#stats-grid input.inline-edit');
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Backspace');
  await page.keyboard.type(typed);
  await page.keyboard.press(finish);
  if (finish === 'Enter') await page.waitForFunction(() => !document.querySelector('#stats-grid input'));
}
