// Spells in the real desktop window: a sealed wizard casts a spell from its row and adds one
// from the catalogue dialog; after a restart both are in the store and on the sheet.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startNymra, ORIGIN } from '../support/nymra_process.mjs';
import { sealCharacter, waitInPage } from '../support/desktop_page.mjs';

const SAMPLE = JSON.parse(fs.readFileSync(new URL('../support/sample_character.json', import.meta.url), 'utf8'));
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'nymra-spells-'));
const running = [];
after(async () => {
  for (const app of running) await app.stop();
  fs.rmSync(work, { recursive: true, force: true });
});

const seal = (doc) => sealCharacter(doc, work);

const stored = (app) => app.evaluate(`return await window.__NYMRA__.invoke('load_character', { id: 'default' })`);

test('a cast and a spell added from the catalogue are in the store after a restart', async () => {
  const doc = structuredClone(SAMPLE);
  Object.assign(doc.spells, {
    cantrips_known: ['fire_bolt'], spells_known: ['magic_missile', 'hold_person'], spells_prepared: ['magic_missile', 'hold_person'],
  });
  seal(doc);
  let app = startNymra();
  running.push(app);
  assert.equal((await app.waitForLoad()).endsWith(`${ORIGIN}/play.html`), true);
  await waitInPage(app, `document.querySelector('.spell-row[data-id="hold_person"] [data-action="cast"]')`);
  assert.deepEqual(await app.evaluate(`return Array.from(document.querySelectorAll('.spell-group__head'), (h) => h.textContent)`),
    ['Заговоры', '1 уровень', '2 уровень']);

  // Hold person with the second-level slot: concentration, one slot fewer.
  await app.evaluate(`document.querySelector('.spell-row[data-id="hold_person"] [data-action="cast"][data-slot="2"]').click(); return null;`);
  assert.deepEqual(await app.evaluate(`return [document.getElementById('topbar-conc').textContent,
    Array.from(document.querySelectorAll('.spell-slots__count'), (c) => c.textContent)]`), ['Удержание личности', ['4/4', '1/2']]);

  // The catalogue, once the cast is written: fireball is saved at once.
  await waitInPage(app, `/^✓ Лист сохранён в/.test(document.getElementById('save-status').textContent)`);
  await app.evaluate(`document.getElementById('open-spellbook').click(); return null;`);
  await waitInPage(app, `document.querySelector('.sb-card[data-id="fireball"]')`);
  await app.evaluate(`document.querySelector('.sb-card[data-id="fireball"] .sb-card__add').click(); return null;`);
  await waitInPage(app, `document.querySelector('.sb-card[data-id="fireball"] .sb-card__add').textContent === '✓ Добавлено · Убрать'`);
  const afterAdd = await stored(app);
  assert.ok(afterAdd.spells.spells_known.includes('fireball'), JSON.stringify(afterAdd.spells));
  await app.evaluate(`document.querySelector('.sb-popup .modal__close').click(); return null;`);
  await waitInPage(app, `/^✓ Лист сохранён в/.test(document.getElementById('save-status').textContent)`);
  await app.stop();

  const saved = await (async () => {
    app = startNymra();
    running.push(app);
    await app.waitForLoad();
    await waitInPage(app, `document.querySelector('.spell-row[data-id="fireball"]')`);
    return stored(app);
  })();
  assert.deepEqual(saved.spells.slots.map((s) => s.current), [4, 1]);
  assert.equal(saved.combat.concentration, 'Удержание личности');
  assert.deepEqual(saved.spells.spells_known, ['magic_missile', 'hold_person', 'fireball']);
  assert.deepEqual(await app.evaluate(`return [document.getElementById('topbar-conc').textContent,
    Array.from(document.querySelectorAll('.spell-slots__count'), (c) => c.textContent)]`), ['Удержание личности', ['4/4', '1/2']]);
  await app.stop();
});

test('an artificer keeps its slots, learns an infusion and infuses a new item; all of it is stored across a restart', async () => {
  const doc = structuredClone(SAMPLE);
  doc.identity.classes = [{ name: 'artificer', level: 6, subclass: '' }];
  doc.spells = { ability: 'INT', save_dc_override: null, attack_bonus_override: null,
    slots: [{ level: 1, max: 4, current: 1 }, { level: 2, max: 2, current: 0 }], cantrips_known: [], spells_known: [], spells_prepared: [] };
  doc.inventory = { items: [{ name: 'Посох', qty: 1, slot: '' }] };
  doc.artificer = null;
  seal(doc);
  let app = startNymra();
  running.push(app);
  await app.waitForLoad();
  await waitInPage(app, `!document.getElementById('open-infusions').hidden && document.querySelector('.spell-slots__row')`);
  await app.evaluate(`document.getElementById('open-infusions').click(); return null;`);
  await waitInPage(app, `document.querySelector('.inf-card[data-id="resistant_armor"] [data-action="learn"]')`);
  await app.evaluate(`document.querySelector('.inf-card[data-id="resistant_armor"] [data-action="learn"]').click();
    document.querySelector('.inf-card[data-id="resistant_armor"] [data-action="open-picker"]').click();
    document.querySelector('.inf-picker__name').value = 'Кольчуга мастера';
    document.querySelector('[data-action="infuse"]').click();
    return null;`);
  assert.deepEqual(await app.evaluate(`return Array.from(document.querySelectorAll('.inf-count__value'), (v) => v.textContent)`), ['1/6', '1/3', '1/3']);
  await app.evaluate(`return await window.NymraInfusionsPopup.settled()`);
  await app.evaluate(`document.querySelector('.sb-popup .modal__close').click(); return null;`);
  await waitInPage(app, `/^✓ Лист сохранён в/.test(document.getElementById('save-status').textContent)`);
  await app.stop();

  app = startNymra();
  running.push(app);
  await app.waitForLoad();
  await waitInPage(app, `document.querySelector('.spell-slots__row')`);
  const saved = await stored(app);
  assert.deepEqual(saved.spells.slots, [{ level: 1, max: 4, current: 1 }, { level: 2, max: 2, current: 0 }]);
  assert.deepEqual(saved.artificer.infusions_known, ['resistant_armor']);
  const armour = saved.inventory.items.find((i) => i.name === 'Кольчуга мастера');
  assert.equal(armour.slot, 'armor');
  assert.deepEqual(saved.artificer.infused_items.map((e) => [e.infusion_id, e.item_id]), [['resistant_armor', armour.id]]);
  assert.ok(saved.inventory.items.every((i) => /^it_[0-9a-z]{7}$/.test(i.id)));
  await app.stop();
});
