// Going back and forth in the window's history: a page the window comes back to is read
// afresh (the character as stored now), saves it had in flight when it was left are stored and
// never called failed, and calls it posted as it went are dropped with it, not counted against
// the page after it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { desktopSession, sealCharacter, waitInPage } from '../support/desktop_page.mjs';

const SAMPLE = JSON.parse(fs.readFileSync(new URL('../support/sample_character.json', import.meta.url), 'utf8'));
const { work, start } = desktopSession('nymra-history-');
const named = (name) => ({ ...SAMPLE, identity: { ...SAMPLE.identity, name } });

test('back in the history the sheet is read afresh, and the saves it had in flight are stored, none failed', async (t) => {
  sealCharacter(named('Первая'), work);
  const app = start();
  t.after(() => app.stop());  // the next test starts a window of its own
  await app.waitForLoadAfter(0, '/play.html');
  await waitInPage(app, `document.getElementById('char-sub').textContent.includes('Эльф')`);

  // 300 saves in flight, and the sheet is left at once for another page of the program.
  let since = app.lines.length;
  await app.evaluate(`
    window.__leftBehind = 'the page as it was left';
    window.__failed = [];
    for (let i = 0; i < 300; i++) {
      window.__NYMRA__.invoke('save_character', { id: 'flight', data: { n: i } }).catch((e) => window.__failed.push(String(e)));
    }
    location.href = '/__test__/blank.html';
    return null;`).catch(() => {});
  await app.waitForLoadAfter(since, '/__test__/blank.html');
  // Meanwhile the character changes (a level-up elsewhere), and every save left behind is stored.
  assert.deepEqual(await app.evaluate(`
    await window.__NYMRA__.invoke('save_character', { id: 'default', data: ${JSON.stringify(named('Вторая'))} });
    return await window.__NYMRA__.invoke('load_character', { id: 'flight' });`), { n: 299 });

  since = app.lines.length;
  await app.evaluate(`history.back(); return null`).catch(() => {});
  await app.waitForLoadAfter(since, '/play.html');
  await waitInPage(app, `document.getElementById('char-sub').textContent.includes('Эльф')`);
  assert.deepEqual(await app.evaluate(`return {
    name: document.getElementById('char-name').textContent,
    leftBehind: window.__leftBehind ?? null,
    failed: window.__failed ?? null,
  }`), { name: 'Вторая', leftBehind: null, failed: null }, 'the page came back as it was left');

  // Forward again, and back once more: the same.
  since = app.lines.length;
  await app.evaluate(`window.__leftBehind = 'again'; history.forward(); return null`).catch(() => {});
  await app.waitForLoadAfter(since, '/__test__/blank.html');
  since = app.lines.length;
  await app.evaluate(`history.back(); return null`).catch(() => {});
  await app.waitForLoadAfter(since, '/play.html');
  await waitInPage(app, `document.getElementById('char-sub').textContent.includes('Эльф')`);
  assert.equal(await app.evaluate(`return window.__leftBehind ?? null`), null);
});

test('calls a page posted as it was left are dropped with it, not counted against the next page', async (t) => {
  const app = start();
  t.after(() => app.stop());
  await app.gotoBlank();
  // 5,000 calls whose answers nobody fetches, and the page goes at once, posting more as it
  // goes (its pagehide, unload and beforeunload handlers).
  const since = app.lines.length;
  await app.evaluate(`
    const channel = window.webkit.messageHandlers.nymra;
    for (let i = 0; i < 5000; i++) channel.postMessage('{"cmd":"test_echo","args":{"text":"x","extra":' + i + '}}').catch(() => {});
    const leaving = (e) => { for (let i = 0; i < 200; i++) channel.postMessage('{"cmd":"test_echo","args":{"text":"' + e.type + '","extra":' + i + '}}').catch(() => {}); };
    window.addEventListener('pagehide', leaving);
    window.addEventListener('unload', leaving);
    window.addEventListener('beforeunload', leaving);
    location.href = '/__test__/blank.html?next';
    return null;`).catch(() => {});
  await app.waitForLoadAfter(since, '/__test__/blank.html?next');
  // The next page has the whole bound of calls waiting for their answers to itself.
  const taken = await app.evaluate(`
    const channel = window.webkit.messageHandlers.nymra;
    const tickets = [];
    for (let i = 0; i < 10000; i++) tickets.push(channel.postMessage('{"cmd":"test_echo","args":{"text":"y","extra":' + i + '}}'));
    const settled = await Promise.allSettled(tickets);
    return settled.filter((s) => s.status === 'fulfilled').length;`);
  assert.equal(taken, 10000, 'calls of the page before were counted against this one');
  await app.gotoBlank();
});
