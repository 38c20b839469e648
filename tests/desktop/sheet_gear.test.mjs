// Attacks, the item editor, the purse and the chips in the real desktop window: a worn
// weapon's row queues its roll, an item edit (with a comma decimal) and a coin change reach
// the store and are there after a restart, and an inline chip field removed by Escape adds
// nothing, as in chromium.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startNymra, ORIGIN, WAIT_MS } from '../support/nymra_process.mjs';
import { sealCharacter, waitInPage } from '../support/desktop_page.mjs';

const SAMPLE = JSON.parse(fs.readFileSync(new URL('../support/sample_character.json', import.meta.url), 'utf8'));
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'nymra-gear-'));
const running = [];
after(async () => {
  for (const app of running) await app.stop();
  fs.rmSync(work, { recursive: true, force: true });
});

function start() {
  const app = startNymra();
  running.push(app);
  return app;
}

// Polls the store until the stored document passes the check (an expression over `doc`).
function waitStored(app, check, timeoutMs = WAIT_MS) {
  return app.evaluate(`
    const end = Date.now() + ${timeoutMs};
    for (;;) {
      const doc = await window.__NYMRA__.invoke('load_character', { id: 'default' });
      if (${check}) return doc;
      if (Date.now() > end) throw new Error('store never had: ' + ${JSON.stringify(check)});
      await new Promise((r) => setTimeout(r, 100));
    }`, timeoutMs + WAIT_MS);
}

const loadedUrl = (line) => line.slice('nymra-test: load-finished '.length);

// A longsword as the creation wizard writes it from the reference equipment.
const SWORD = {
  name: 'Длинный меч', qty: 1, weight_lb: 3, worn: false, magic: false, attuned: false, notes: '', slot: 'weapon',
  weapon: { ability: 'STR', proficient: true, damage_dice: '1d8', damage_type: 'руб.', range: '5 фт', properties: ['versatile'],
    damage_uses_ability: true, attack_bonus_misc: 0, damage_bonus_misc: 0 },
};

test('attacks, the item editor, the purse and chips in the desktop window, kept across a restart', async () => {
  sealCharacter({ ...SAMPLE, stats: { ...SAMPLE.stats, STR: 16 }, inventory: { items: [SWORD], coins: { cp: 0, sp: 0, ep: 0, gp: 25, pp: 0 } } }, work);
  let app = start();
  assert.equal(loadedUrl(await app.waitForLoad()), `${ORIGIN}/play.html`);
  await waitInPage(app, `document.querySelector('#inv-list .inv-wear')`);

  // Wearing the sword gives its attack row; its cells queue the shown numbers.
  const row = await app.evaluate(`
    document.querySelector('#inv-list .inv-wear').click();
    const row = document.querySelector('#attacks-tbody .atk-row');
    row.querySelector('.atk-bonus').click();
    row.querySelector('.atk-dmg').click();
    return { name: row.querySelector('.atk-name').textContent, bonus: row.querySelector('.atk-bonus').textContent,
      damage: row.querySelector('.atk-dmg').textContent, queue: NymraDiceTray.DiceTray.getState().queue };`);
  assert.deepEqual(row, {
    name: 'Длинный меч (надето)', bonus: '+5', damage: '1d8+3 руб.',
    queue: [
      { formula: '1d20', mod: 5, label: 'Длинный меч (надето) — попадание', kind: 'd20' },
      { formula: '1d8', mod: 3, label: 'Длинный меч (надето) — урон', kind: 'damage' },
    ],
  });

  // The item editor: a new name and a weight typed with a comma; the purse: "15зм 3см" added.
  const shown = await app.evaluate(`
    document.querySelector('#inv-list .inv-edit').click();
    const name = document.getElementById('it-name');
    name.value = 'Фамильный меч';
    name.dispatchEvent(new Event('input', { bubbles: true }));
    document.getElementById('it-weight').value = '3,5';
    document.getElementById('item-modal-save').click();
    const coins = document.getElementById('coins-input');
    coins.value = '15зм 3см';
    document.getElementById('coins-add').click();
    return { item: document.querySelector('#inv-list .inv-item__name').textContent, carry: document.getElementById('carry-text').textContent,
      status: document.getElementById('coins-status').textContent, gp: document.getElementById('coin-gp').textContent,
      open: document.getElementById('item-modal').classList.contains('show') };`);
  assert.deepEqual(shown, { item: 'Фамильный меч (оружие)', carry: '3.5 / 240 фунтов', status: '✓ +3см 15зм', gp: '40', open: false });

  // A chip field: Escape removes it and adds nothing; Enter adds.
  const chips = await app.evaluate(`
    const box = document.getElementById('tools-chips');
    const open = (text) => {
      box.querySelector('.chip-add').click();
      const field = box.querySelector('.chips__input');
      field.value = text;
      return field;
    };
    open('Драконий').dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
    const afterEscape = box.querySelectorAll('.chips__input, .chip').length;
    open('thieves_tools').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
    return { afterEscape, chips: [...box.querySelectorAll('.chip__text')].map((c) => c.textContent), fields: box.querySelectorAll('.chips__input').length };`);
  assert.deepEqual(chips, { afterEscape: 0, chips: ['Воровские инструменты'], fields: 0 });

  const doc = await waitStored(app, `doc.inventory.items[0].name === 'Фамильный меч' && doc.inventory.coins.gp === 40 && doc.proficiencies.tools.length === 1`);
  assert.deepEqual([doc.inventory.items[0].weight_lb, doc.inventory.items[0].worn, doc.inventory.coins.sp, doc.proficiencies.tools],
    [3.5, true, 3, ['thieves_tools']]);
  await app.stop();

  app = start();
  assert.equal(loadedUrl(await app.waitForLoad()), `${ORIGIN}/play.html`);
  const again = await waitInPage(app, `document.querySelector('#attacks-tbody .atk-row') && {
    row: document.querySelector('#attacks-tbody .atk-name').textContent, gp: document.getElementById('coin-gp').textContent,
    tools: document.querySelector('#tools-chips .chip__text').textContent }`);
  assert.deepEqual(again, { row: 'Фамильный меч (надето)', gp: '40', tools: 'Воровские инструменты' });
  await app.stop();
});
