// An edit redraws what it changed, in chromium through the score editor: a list whose rows
// did not change keeps its very elements (nothing is rebuilt or laid out again), a list whose
// numbers changed is drawn anew with them, and the line under the item list follows the edit.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useServerAndBrowser } from '../support/browser.mjs';
import { character, withSheet, text } from '../support/sheet_browser.mjs';

const ctx = useServerAndBrowser();

async function editScore(page, key, typed) {
  await page.click(`[data-score="${key}"]`);
  await page.waitForSelector('#stats-grid input.inline-edit');
  await page.keyboard.press('Control+A');
  await page.keyboard.type(typed);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => !document.querySelector('#stats-grid input'));
}

// Marks the first element of each list, so that a rebuilt list is told from a kept one.
const markFirstRows = (page) => page.evaluate(() => {
  for (const sel of ['#attacks-tbody .atk-row', '#inv-list .inv-item', '#features-list .feature']) document.querySelector(sel).__kept = true;
});
const kept = (page, sel) => page.$eval(sel, (n) => n.__kept === true);

test('an ability edit rebuilds only the lists whose rows it changed', async () => {
  const doc = character((d) => {
    d.stats.STR = 10;
    d.stats.WIS = 12;
    d.attacks = Array.from({ length: 200 }, (_, i) => ({ name: 'Удар ' + i, ability: 'STR', proficient: false, damage_dice: '1d6' }));
    d.inventory.items = Array.from({ length: 200 }, (_, i) => ({ name: 'Вещь ' + i, qty: 1, weight_lb: 1 }));
    d.features = Array.from({ length: 50 }, (_, i) => ({ name: 'Черта ' + i, source: 'class' }));
  });
  await withSheet(ctx.browser, ctx.server.url, doc, async ({ page }) => {
    await page.waitForFunction(() => document.querySelectorAll('#attacks-tbody .atk-row').length === 200);
    const firstHit = () => text(page, '#attacks-tbody .atk-row .atk-bonus');
    assert.equal(await firstHit(), '+0');
    assert.equal(await text(page, '#carry-text'), '200.0 / 150 фунтов');
    await markFirstRows(page);

    // Wisdom: no attack, item or feature reads it.
    await editScore(page, 'wis', '18');
    await page.waitForFunction(() => document.querySelector('[data-ability="wis"] .stat__score').textContent === '18');
    assert.ok(await kept(page, '#attacks-tbody .atk-row'), 'the attack table is not rebuilt by a Wisdom edit');
    assert.ok(await kept(page, '#inv-list .inv-item'), 'the item list is not rebuilt by a Wisdom edit');
    assert.ok(await kept(page, '#features-list .feature'), 'the features are not rebuilt by a Wisdom edit');

    // Strength: every attack row and the carrying capacity change; the items do not.
    await editScore(page, 'str', '16');
    await page.waitForFunction(() => document.querySelector('#attacks-tbody .atk-row .atk-bonus').textContent === '+3');
    assert.equal(await kept(page, '#attacks-tbody .atk-row'), false, 'the attack rows are drawn anew with their numbers');
    assert.equal(await text(page, '#carry-text'), '200.0 / 240 фунтов', 'the capacity under the list follows the edit');
    assert.ok(await kept(page, '#inv-list .inv-item'), 'the item rows are kept: none of them changed');
    assert.ok(await kept(page, '#features-list .feature'), 'the features are kept');
  });
});
