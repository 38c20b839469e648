// The sheet's blocks in the real desktop window: edits through the blocks reach the sealed
// store, the name typed but not yet committed is saved when the window closes, and folded
// sections and column widths survive a clean restart.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { ORIGIN } from '../support/nymra_process.mjs';
import { desktopSession, sealCharacter, waitInPage, closeWindow } from '../support/desktop_page.mjs';

const SAMPLE = JSON.parse(fs.readFileSync(new URL('../support/sample_character.json', import.meta.url), 'utf8'));
const { work, start } = desktopSession('nymra-blocks-');

const stored = (app) => app.evaluate(`return await window.__NYMRA__.invoke('load_character', { id: 'default' })`);

test('block edits reach the sealed store; folds and column widths survive a clean restart', async () => {
  const doc = JSON.parse(JSON.stringify(SAMPLE));
  delete doc.child_specifics;
  sealCharacter(doc, work);

  let app = start();
  assert.equal((await app.waitForLoad()).endsWith(`${ORIGIN}/play.html`), true);
  await waitInPage(app, `document.querySelectorAll('#skills-list .prof-row').length === 18`);
  const shown = await app.evaluate(`return {
    ac: document.getElementById('topbar-ac').textContent,
    tip: document.getElementById('topbar-ac').getAttribute('data-tip'),
    hp: document.getElementById('topbar-hp').textContent,
    speeds: [...document.querySelectorAll('#speeds-grid .speed-val')].map((n) => n.textContent),
    passives: document.getElementById('passives-list').textContent,
    xp: document.getElementById('xp-to-next').textContent,
  }`);
  assert.deepEqual(shown, {
    ac: '14', tip: '12 (База) +2 (ЛОВ) = 14', hp: '14/17', speeds: ['30', '0', '15', '15'],
    passives: '11Восприятие13Расследование11Проницательность', xp: '1800 до уровня 4',
  });

  // Edits through the blocks' own controls, then a drag of the left handle and two folds.
  await app.evaluate(`
    document.querySelector('[data-skill="athletics"] [data-mark]').click();
    document.querySelector('#luck-dots [data-luck="0"]').click();
    document.querySelector('[data-exh="2"]').click();
    document.querySelector('[data-hp-delta="-5"]').click();
    document.querySelector('[data-bonus="ac"] [data-op="up"]').click();
    document.querySelector('#journal-section > .card__title').click();
    document.querySelector('#abilities-section > .card__title').click();
    const handle = document.getElementById('col-handle-left');
    const r = handle.getBoundingClientRect();
    const at = (type, x) => handle.dispatchEvent(new PointerEvent(type, { bubbles: true, pointerId: 1, clientX: x, clientY: r.top + 50 }));
    at('pointerdown', r.left + 3);
    at('pointermove', r.left + 103);
    at('pointerup', r.left + 103);
    return null;`);
  await waitInPage(app, `/^✓ Лист сохранён в/.test(document.getElementById('save-status').textContent)`);
  const saved = await stored(app);
  assert.deepEqual(saved.skills.athletics, { ability: 'STR', proficiency: 'proficiency' });
  assert.equal(saved.child_specifics.luck_points.current, 2);
  assert.deepEqual([saved.combat.exhaustion, saved.combat.hp.current, saved.combat.ac.other], [2, 9, 1]);
  const widths = await app.evaluate(`return JSON.parse(localStorage.getItem('nymra.layout.cols'))`);
  assert.ok(widths && widths.left > 0, JSON.stringify(widths));

  // A name typed but not committed when the window closes is written before it goes.
  await app.evaluate(`
    const el = document.getElementById('char-name');
    el.click();
    el.textContent = 'Ария Без Энтера';
    return null;`);
  await closeWindow(app);

  app = start();
  await app.waitForLoad();
  await waitInPage(app, `document.querySelectorAll('#skills-list .prof-row').length === 18`);
  const after = await app.evaluate(`return {
    name: document.getElementById('char-name').textContent,
    folded: [...document.querySelectorAll('section.folded')].map((s) => s.id),
    left: document.documentElement.style.getPropertyValue('--col-left-w'),
    luck: document.querySelectorAll('#luck-dots .dot.on').length,
    athletics: document.querySelector('[data-skill="athletics"] .prof-mark').className,
    ac: document.getElementById('topbar-ac').textContent,
  }`);
  assert.deepEqual(after, {
    name: 'Ария Без Энтера', folded: ['journal-section'], left: widths.left + 'px', luck: 2,
    athletics: 'prof-mark full', ac: '15',
  });
  await app.stop();
});
