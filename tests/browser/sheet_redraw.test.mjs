// An edit redraws what it changed, in chromium through the score editor: a list whose rows
// did not change keeps its very elements (nothing is rebuilt or laid out again), a list whose
// numbers changed is drawn anew with them, and the line under the item list follows the edit.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useServerAndBrowser } from '../support/browser.mjs';
import { character, editScore, withSheet, text } from '../support/sheet_browser.mjs';

const ctx = useServerAndBrowser();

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
    assert.equal(await firstHit(), '+0', 'STR 10 and no proficiency: the attacks hit at +0 before the edit');
    assert.equal(await text(page, '#carry-text'), '200.0 / 150 фунтов', 'the 200 items weigh 200 lb; STR 10 carries 150');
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

// One element of each block a Wisdom edit does not change (the sample is an Intelligence
// caster, so the spell slots do not read Wisdom either).
const UNCHANGED_BY_WISDOM = [
  '#char-sub .topbar__sub-part', '#topbar-ac', '#speeds-grid .speed-val', '#conditions-list .chip',
  '#exhaustion-levels .exh', '#luck-dots .dot', '#hit-dice-dots .dot', '#languages-chips .chip',
  '#armor-chips .chip', '#spell-slots .spell-slots__row', '#coin-gp',
];

test('an edit leaves the elements of every block whose numbers it did not change', async () => {
  const doc = character((d) => { d.proficiencies.armor = ['light']; });
  await withSheet(ctx.browser, ctx.server.url, doc, async ({ page }) => {
    await page.waitForSelector('#spell-slots .spell-slots__row');
    const missing = await page.evaluate((sels) => sels.filter((sel) => !document.querySelector(sel)), UNCHANGED_BY_WISDOM);
    assert.deepEqual(missing, [], 'the sample draws every block checked');
    // Each element, and its text node, is marked; a block drawn again loses the marks.
    const mark = () => page.evaluate((sels) => {
      for (const sel of sels.concat(['#saves-list .prof-row'])) {
        const node = document.querySelector(sel);
        node.__kept = true;
        if (node.firstChild) node.firstChild.__kept = true;
      }
    }, UNCHANGED_BY_WISDOM);
    const rebuilt = () => page.evaluate((sels) => sels.filter((sel) => {
      const node = document.querySelector(sel);
      return !node.__kept || (node.firstChild && !node.firstChild.__kept);
    }), UNCHANGED_BY_WISDOM);
    await mark();

    await editScore(page, 'wis', '17');
    await page.waitForFunction(() => document.querySelector('[data-ability="wis"] .stat__score').textContent === '17');
    assert.deepEqual(await rebuilt(), [], 'no block that does not read Wisdom is drawn again');
    assert.equal(await kept(page, '#saves-list .prof-row'), false, 'the saves, which read it, are drawn anew');

    // A condition and a Dexterity edit are drawn where they show, and only there.
    await page.click('#conditions-list [data-cond="Отравленный"]');
    await page.waitForSelector('#conditions-list [data-cond="Отравленный"].active');
    assert.deepEqual(await rebuilt(), ['#conditions-list .chip'], 'a condition redraws the conditions alone');
    const ac = await text(page, '#topbar-ac');
    await editScore(page, 'dex', '20');
    await page.waitForFunction((before) => document.querySelector('#topbar-ac').textContent !== before, ac);
    assert.deepEqual((await rebuilt()).filter((sel) => sel !== '#conditions-list .chip'), ['#topbar-ac'],
      'Dexterity changes the armour class and nothing else of these');
  });
});

test('a score or speed editor closed without a change gives its block back as drawn', async () => {
  await withSheet(ctx.browser, ctx.server.url, character(), async ({ page }) => {
    await page.waitForSelector('[data-score="con"]');
    const score = await text(page, '[data-score="con"]');
    await page.click('[data-score="con"]');
    await page.waitForSelector('#stats-grid input.inline-edit');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.querySelector('#stats-grid input'));
    assert.equal(await text(page, '[data-score="con"]'), score, 'Escape gives the score button back');

    const walk = await text(page, '[data-speed-edit="walk"]');
    await page.click('[data-speed-edit="walk"]');
    await page.waitForSelector('#speeds-grid input.inline-edit');
    await page.keyboard.press('Enter'); // the same value
    await page.waitForSelector('#speeds-grid [data-speed-edit="walk"]');
    assert.equal(await text(page, '[data-speed-edit="walk"]'), walk, 'the same speed gives the button back');
    assert.equal(await page.$$eval('#speeds-grid input', (n) => n.length), 0, 'no field is left');
  });
});
