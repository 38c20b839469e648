// The play sheet in the real desktop window: a character sealed with sheet_sealer opens with
// its name in the header, an edit is saved through the store, the theme choice survives a
// restart, and without a character the window goes to the creation wizard.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { ORIGIN } from '../support/nymra_process.mjs';
import { desktopSession, sealCharacter, waitInPage, closeWindow } from '../support/desktop_page.mjs';

const SAMPLE = JSON.parse(fs.readFileSync(new URL('../support/sample_character.json', import.meta.url), 'utf8'));
const { work, start } = desktopSession('nymra-sheet-');
const seal = (doc) => sealCharacter(doc, work);

const SAVED_RE = /^✓ Лист сохранён в \d\d:\d\d$/;
const loadedUrl = (line) => line.slice('nymra-test: load-finished '.length);

test('the sheet in the desktop window: sealed character, autosave, theme across a restart, reset', async () => {
  seal({ ...SAMPLE, identity: { ...SAMPLE.identity, name: 'Печать <b>Нымра</b>' } });
  let app = start();
  assert.equal(loadedUrl(await app.waitForLoad()), `${ORIGIN}/play.html`);
  await waitInPage(app, `document.getElementById('char-sub').textContent.includes('Эльф')`);
  assert.deepEqual(await app.evaluate(`return {
    name: document.getElementById('char-name').textContent,
    markup: document.querySelectorAll('#char-name b').length,
    title: document.title,
    sub: document.getElementById('char-sub').textContent }`), {
    name: 'Печать <b>Нымра</b>',
    markup: 0,
    title: 'Печать <b>Нымра</b> · Лист персонажа',
    sub: 'Эльф · 3 уровень · Волшебник · Мудрец · БМ +2',
  });

  // An edit of the name: nothing is written at once, the store has it 800 ms later. Times are
  // taken in the page (the edit, and the status line's first change after it, which comes once
  // the store has answered), so a slow machine cannot blur them.
  const editedAt = await app.evaluate(`
    const line = document.getElementById('save-status');
    new MutationObserver((changes, observer) => {
      window.__savedAt = performance.now();
      observer.disconnect();
    }).observe(line, { childList: true, characterData: true, subtree: true, attributes: true });
    const el = document.getElementById('char-name');
    el.focus();
    el.textContent = 'Ария';
    el.blur();
    return performance.now();`);
  const status = await waitInPage(app, `/^✓ Лист сохранён в/.test(document.getElementById('save-status').textContent) && document.getElementById('save-status').textContent`);
  assert.match(status, SAVED_RE);
  const savedAt = await app.evaluate(`return window.__savedAt`);
  assert.ok(savedAt - editedAt >= 750, `nothing is written before 800 ms (the status changed after ${savedAt - editedAt} ms)`);
  const stored = await app.evaluate(`return await window.__NYMRA__.invoke('load_character', { id: 'default' })`);
  assert.equal(stored.identity.name, 'Ария');
  assert.deepEqual(stored.sealed_extra, { kept: true }, 'members the sheet does not know survive');

  // The theme picker: choose "Пергамент"; then an edit, and the window is closed at once:
  // the page writes the pending save before the window goes.
  await app.evaluate(`
    document.getElementById('theme-picker-btn').click();
    document.querySelector('.theme-card[data-theme-id="parchment"]').click();
    const el = document.getElementById('char-name');
    el.focus();
    el.textContent = 'Ария Закрывающая';
    el.blur();
    return null;`);
  assert.equal(await app.evaluate(`return document.documentElement.getAttribute('data-theme')`), 'parchment');
  await closeWindow(app);

  app = start();
  assert.equal(loadedUrl(await app.waitForLoad()), `${ORIGIN}/play.html`);
  await waitInPage(app, `document.querySelector('#char-sub b')`);
  assert.deepEqual(await app.evaluate(`return [document.documentElement.getAttribute('data-theme'), document.getElementById('char-name').textContent]`),
    ['parchment', 'Ария Закрывающая']);

  // An edit, and the page is left at once for another of the program's pages: the pending
  // save still reaches the store.
  const leaving = app.lines.length;
  await app.evaluate(`
    const el = document.getElementById('char-name');
    el.focus();
    el.textContent = 'Ария Уходящая';
    el.blur();
    location.href = '/__test__/blank.html';
    return null;`).catch(() => {});
  await app.waitForLoadAfter(leaving, '/__test__/blank.html');
  const left = await app.evaluate(`return await window.__NYMRA__.invoke('load_character', { id: 'default' })`);
  assert.equal(left.identity.name, 'Ария Уходящая');
  const back = app.lines.length;
  await app.evaluate(`location.href = '/play.html'; return null`).catch(() => {});
  await app.waitForLoadAfter(back, '/play.html');
  await waitInPage(app, `document.getElementById('char-name')?.textContent === 'Ария Уходящая'`);

  // "Создать нового персонажа": the store forgets the character and the wizard opens.
  await app.evaluate(`
    document.getElementById('char-menu-btn').click();
    document.getElementById('char-menu-reset').click();
    document.getElementById('reset-confirm-yes').click();
    return null;`).catch(() => {});
  const wizard = await app.waitForLine((l) => l.startsWith('nymra-test: load-finished ') && l.includes('/wizard'));
  assert.equal(loadedUrl(wizard), `${ORIGIN}/wizard?mode=create`);
  await app.gotoBlank();
  const missing = await app.evaluate(`return await window.__NYMRA__.invoke('load_character', { id: 'default' }).then(() => 'found', (e) => String(e))`);
  assert.match(missing, /not found/i);
  await app.stop();
});

test('without a usable character the window goes to the creation wizard; a damaged one is kept and the player told first', async () => {
  for (const doc of [null, { identity: SAMPLE.identity, stats: SAMPLE.stats }]) {
    if (doc) seal(doc);
    const app = start();
    assert.equal(loadedUrl(await app.waitForLoad()), `${ORIGIN}/play.html`);
    if (doc) {
      const told = await waitInPage(app, `document.querySelector('.nymra-modal.show .modal__title')?.textContent`);
      assert.equal(told, 'Персонаж повреждён');
      const message = await app.evaluate(`return document.querySelector('.nymra-modal.show .modal__body').textContent`);
      const id = /«(default-damaged-\d{8}-\d{6})»/.exec(message)[1];
      const copy = await app.evaluate(`return await window.__NYMRA__.invoke('load_character', { id: ${JSON.stringify(id)} })`);
      assert.deepEqual(copy, doc, 'the damaged document is kept beside it in the store');
      await app.evaluate(`document.querySelector('.nymra-modal.show .modal__foot button').click(); return null;`).catch(() => {});
    }
    const next = await app.waitForLine((l) => l.startsWith('nymra-test: load-finished ') && !l.endsWith('/play.html'));
    assert.equal(loadedUrl(next), `${ORIGIN}/wizard?mode=create`);
    await app.stop();
  }
});
