// The dice tray panel and the roll history on the play sheet in chromium: text mode with
// WebGL switched off, the real 3D kit on software WebGL, and stand-in kits whose faces are
// fixed or whose throw fails.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pauseClock, NO_WEBGL, useServer, useServerAndBrowser } from '../support/browser.mjs';
import { withSheet } from '../support/sheet_browser.mjs';

const KIT_PATH = '/vendor/dice-box/dice-box.es.min.js';

// A character in browser mode; `inspiration` held or not.
function character(inspiration) {
  return JSON.stringify({
    schema_version: 1,
    identity: { name: 'Тарн', race: 'human', classes: [{ name: 'fighter', level: 1, subclass: '' }], background: 'soldier', xp: 0 },
    stats: { STR: 16, DEX: 14, CON: 14, INT: 10, WIS: 12, CHA: 8 },
    saves: { STR: true, CON: true },
    skills: {},
    combat: {
      hp: { current: 12, max: 12, temp: 0 }, hit_dice: { type: 'd10', max: 1, current: 1 },
      death_saves: { successes: 0, failures: 0 }, conditions: [], exhaustion: 0, inspiration,
    },
    attacks: [],
    inventory: { items: [], coins: {} },
  });
}

const WEB_MODE = () => { window.__NYMRA_MODE_OVERRIDE__ = { isPWA: true }; };
const TEXT_DICE = [WEB_MODE, NO_WEBGL];

// Stand-in kits: every throw shows the faces given in `window.__faces` (sides:value), or
// fails; `window.__kitCalls` records what the kit was asked to throw.
const STAND_IN = `
export default class StandIn {
  constructor(config) { window.__kitConfig = config; window.__kitCalls = []; }
  async init() { return this; }
  roll(groups) {
    window.__kitCalls.push(groups);
    if (window.__kitFails) return Promise.reject(new Error('the kit fell over'));
    return new Promise((ok) => setTimeout(() => ok((window.__faces || []).map(([sides, value]) => ({ sides, value }))), 300));
  }
  clear() { window.__kitCleared = (window.__kitCleared || 0) + 1; }
}`;

const ctx = useServerAndBrowser({}, { webgl: true });
const standInServer = useServer({
  routes: { [KIT_PATH]: (req, res) => { res.writeHead(200, { 'Content-Type': 'text/javascript' }); res.end(STAND_IN); } },
});

// The sheet with the dice panel drawn, on chromium `on` (the plain one unless given) from the
// server `at` (the usual one unless given).
function withTray({ on = ctx.browser, at = ctx.server, inspiration = false, beforeLoad = TEXT_DICE }, body) {
  return withSheet(on, at.url, character(inspiration), {
    beforeLoad,
    afterLoad: (page) => page.waitForFunction(() => window.NymraDicePanel && document.querySelector('#dice-picker .ndice')),
  }, body);
}

// Text-mode rolls take their faces from here: r = (face − 0.5) / sides.
const seedFaces = (page, ...faces) => page.evaluate((list) => {
  let i = 0;
  NymraDiceTray.DiceTray._setRng((sides) => (list[i++] - 0.5) / sides);
}, faces);
const logRecords = (page) => page.evaluate(() => NymraRollLog.RollLog.getAll());
// A press starts its throw at once and marks the roll button busy until the throw ends.
const throwEnded = (page) => page.waitForFunction(() => !document.getElementById('dt-btn-roll').hasAttribute('aria-busy'));
const pressed = (page, id) => page.getAttribute('#' + id, 'aria-pressed');

test('text mode: picker, modifiers, roll, repeat, two-step clear, reset and a reload', async () => {
  await withTray({}, async ({ page }) => {
    await page.waitForFunction(() => NymraDiceTray.DiceTray.getState().mode === 'text');
    assert.equal(await page.isVisible('#dt-text-result'), true);
    assert.equal(await page.isVisible('#dice-box'), false);
    assert.equal(await page.isVisible('#dt-pool'), false);
    assert.equal(await page.isDisabled('#dt-btn-reroll'), true);

    // An empty queue throws nothing at all.
    await page.click('#dt-btn-roll');
    assert.deepEqual(await logRecords(page), []);

    for (let i = 0; i < 3; i++) await page.click('#dice-picker [data-sides="6"]');
    await page.click('#dice-picker [data-sides="20"]');
    assert.equal(await page.textContent('#dt-pool-formula'), '3d6+1d20');
    assert.equal(await page.textContent('#dice-picker [data-sides="6"] [data-counter]'), '3');
    await page.click('#dt-tgl-adv');
    assert.equal(await pressed(page, 'dt-tgl-adv'), 'true');
    assert.equal(await page.textContent('#dt-pool-formula'), '3d6+2d20↑');
    assert.deepEqual(JSON.parse(await page.evaluate(() => sessionStorage.getItem('nymra.diceTray.modifiers'))),
      { advantage: true, disadvantage: false, crit: false });

    await seedFaces(page, 6, 1, 2, 20, 9);
    await page.click('#dt-btn-roll');
    await page.waitForFunction(() => NymraRollLog.RollLog.getAll().length === 1);
    assert.equal(await page.textContent('#dt-text-result'), '29 (3d6+2d20kh1)');
    const [record] = await logRecords(page);
    assert.deepEqual([record.formula, record.result, record.dice, record.crit, record.advantage], ['3d6+2d20kh1', 29, [6, 1, 2, 20, 9], true, 'adv']);
    assert.equal(await page.isVisible('#dt-pool'), false);
    assert.equal(await page.textContent('#dice-picker [data-sides="6"] [data-counter]'), '0');
    assert.equal(await page.isDisabled('#dt-btn-reroll'), false);
    assert.equal(await page.textContent('#roll-log-list .roll-log__label'), '—');
    assert.equal(await page.textContent('#roll-log-list .roll-log__badge'), '★ Крит');
    assert.equal(await page.textContent('#roll-log-list .roll-log__cluster-head'), 'только что');

    // The repeat throws the same entries again, under the flags of the moment.
    await page.click('#dt-tgl-adv');
    await seedFaces(page, 1, 1, 1, 4);
    await page.click('#dt-btn-reroll');
    await page.waitForFunction(() => NymraRollLog.RollLog.getAll().length === 2);
    assert.equal(await page.textContent('#dt-text-result'), '7 (повтор)');
    assert.equal((await logRecords(page))[1].formula, '3d6+1d20');

    // A labelled entry: "Label → total (formula)", with markup kept as text everywhere.
    await page.evaluate(() => NymraDiceTray.DiceTray.add({ formula: '1d20', mod: 5, label: '<img src=x onerror="window.__owned=1">Скрытность', kind: 'd20' }));
    await seedFaces(page, 12);
    await page.click('#dt-btn-roll');
    await page.waitForFunction(() => NymraRollLog.RollLog.getAll().length === 3);
    assert.equal(await page.textContent('#dt-text-result'), '<img src=x onerror="window.__owned=1">Скрытность → 17 (1d20+5)');
    assert.equal(await page.$$eval('#dice-tray-section img, #roll-log-section img', (els) => els.length), 0);
    assert.equal(await page.evaluate(() => window.__owned), undefined);

    // The queue's "×" clears in two steps; the timer and Escape call it off. The paused clock
    // holds the asking state until the test has read it.
    await page.clock.install();
    await pauseClock(page);
    await page.click('#dice-picker [data-sides="8"]');
    await page.click('#dt-pool-clear');
    assert.equal(await page.textContent('#dt-pool-clear'), '× Точно?');
    assert.equal(await page.getAttribute('#dt-pool-clear', 'aria-label'), '× Точно? Подтвердить сброс очереди');
    await page.keyboard.press('Escape');
    assert.equal(await page.textContent('#dt-pool-clear'), '×');
    await page.click('#dt-pool-clear');
    assert.equal(await page.textContent('#dt-pool-clear'), '× Точно?');
    await page.clock.fastForward(3200); // past the confirmation's time
    assert.equal(await page.textContent('#dt-pool-clear'), '×');
    await page.clock.resume();
    assert.equal(await page.textContent('#dt-pool-formula'), '1d8');
    await page.click('#dt-pool-clear');
    await page.click('#dt-pool-clear');
    assert.equal(await page.isVisible('#dt-pool'), false);
    assert.equal(await page.isDisabled('#dt-btn-reroll'), false, 'the queue clear leaves the repeat button');
    assert.notEqual(await page.textContent('#dt-text-result'), '');

    // "× Сброс" empties the queue, the result line, and disables the repeat.
    await page.click('#dice-picker [data-sides="4"]');
    await page.click('#dt-btn-clear');
    assert.equal(await page.isVisible('#dt-pool'), false);
    assert.equal(await page.isDisabled('#dt-btn-reroll'), true);
    assert.equal(await page.textContent('#dt-text-result'), '');

    // After a reload the history, the stored flags and the repeat come back.
    await page.click('#dt-tgl-crit');
    await page.reload();
    await page.waitForFunction(() => window.NymraDicePanel && NymraRollLog.RollLog.getAll().length === 3);
    assert.equal(await pressed(page, 'dt-tgl-crit'), 'true');
    assert.equal(await page.$$eval('#roll-log-list .roll-log__item', (els) => els.length), 3);
    assert.equal(await page.isDisabled('#dt-btn-reroll'), false);
    await seedFaces(page, 3);
    await page.click('#dt-btn-reroll');
    await page.waitForFunction(() => NymraRollLog.RollLog.getAll().length === 4);
    assert.equal(await page.textContent('#dt-text-result'), '<img src=x onerror="window.__owned=1">Скрытность → 8 (повтор)');
    assert.equal(await pressed(page, 'dt-tgl-crit'), 'true', 'a raw repeat is no damage roll: crit stays');

    // The log's own clear.
    await page.click('#rl-btn-clear');
    assert.equal(await page.textContent('#roll-log-list'), 'Пока пусто');
    // Nothing left to repeat: no record, and the last line stays.
    await page.click('#dt-btn-reroll');
    await throwEnded(page);
    assert.deepEqual(await logRecords(page), []);
    assert.equal(await page.textContent('#dt-text-result'), '<img src=x onerror="window.__owned=1">Скрытность → 8 (повтор)');
  });
});

test('inspiration grants advantage to the next d20 throw once and is spent', async () => {
  await withTray({ inspiration: true }, async ({ page }) => {
    // What a skill row does on a click: the arming step, then the entry.
    const skillClick = () => page.evaluate(() => {
      const entry = NymraCombatDice.buildSkillTrayEntry('Атлетика', 3, 1, 2);
      maybeApplyInspiration(entry);
      NymraDiceTray.DiceTray.add(entry);
    });
    await page.click('#dice-picker [data-sides="6"]');
    assert.equal(await pressed(page, 'dt-tgl-adv'), 'false', 'the picker never arms');
    await skillClick();
    await skillClick();
    assert.equal(await pressed(page, 'dt-tgl-adv'), 'true');
    assert.equal(await page.textContent('#dt-pool-formula'), '1d6+2d20↑+5+2d20↑+5');
    assert.equal(await page.evaluate(() => sessionStorage.getItem('nymra.diceTray.modifiers')), null, 'the loan is not stored');

    await seedFaces(page, 2, 4, 15, 19, 3);
    await page.click('#dt-btn-roll');
    await page.waitForFunction(() => NymraRollLog.RollLog.getAll().length === 1);
    assert.equal((await logRecords(page))[0].formula, '1d6+2d20kh1+5+2d20kh1+5');
    assert.equal(await pressed(page, 'dt-tgl-adv'), 'false');
    assert.equal(await page.evaluate(() => NymraSheet.base.combat.inspiration), false);
    await page.waitForFunction(() => JSON.parse(localStorage.getItem('nymra.character')).combat.inspiration === false);

    // Spent: the next skill click throws a plain d20.
    await skillClick();
    assert.equal(await page.textContent('#dt-pool-formula'), '1d20+5');

    // Inspiration again, armed by a click, then spent by the repeat: the skill still queued
    // goes back to a plain d20, on the queue line and in the throw.
    await page.evaluate(() => { NymraSheet.base.combat.inspiration = true; });
    await skillClick();
    assert.equal(await page.textContent('#dt-pool-formula'), '2d20↑+5+2d20↑+5');
    await seedFaces(page, 2, 4, 15, 19, 3);
    await page.click('#dt-btn-reroll');
    await page.waitForFunction(() => NymraRollLog.RollLog.getAll().length === 2);
    assert.equal(await pressed(page, 'dt-tgl-adv'), 'false');
    assert.equal(await page.textContent('#dt-pool-formula'), '1d20+5+1d20+5');
    await seedFaces(page, 10, 11);
    await page.click('#dt-btn-roll');
    await page.waitForFunction(() => NymraRollLog.RollLog.getAll().length === 3);
    assert.equal((await logRecords(page))[2].formula, '1d20+5+1d20+5');
  });
});

test('3D dice with the real kit: the total follows the thrown faces; a second press is ignored', async () => {
  await withTray({ on: ctx.glBrowser, beforeLoad: WEB_MODE }, async ({ page }) => {
    await page.waitForFunction(() => NymraDiceTray.DiceTray.getState().mode !== 'init');
    const mode = await page.evaluate(() => NymraDiceTray.DiceTray.getState().mode);
    assert.equal(mode, 'webgl', 'software WebGL runs the kit in chromium');
    assert.equal(await page.isVisible('#dice-box canvas'), true);
    assert.equal(await page.isVisible('#dt-text-result'), false);
    // Record the faces the kit reports.
    await page.evaluate(async () => {
      const box = await NymraDiceTray.DiceTray.init();
      const roll = box.roll.bind(box);
      window.__thrown = [];
      window.__asked = [];
      box.roll = (groups) => {
        window.__asked.push(groups);
        return roll(groups).then((items) => { window.__thrown.push(items.map((d) => [d.sides, d.value])); return items; });
      };
    });
    await page.click('#dt-tgl-adv');
    await page.evaluate(() => NymraDiceTray.DiceTray.add({ formula: '1d20', mod: 4, label: 'Атлетика', kind: 'd20' }));
    await page.click('#dice-picker [data-sides="6"]');
    await page.click('#dice-picker [data-sides="6"]');
    await page.click('#dt-btn-roll');
    await page.click('#dt-btn-roll');
    await page.click('#dice-picker [data-sides="8"]');
    await page.waitForFunction(() => NymraRollLog.RollLog.getAll().length === 1);
    await throwEnded(page);
    assert.deepEqual(await page.evaluate(() => window.__asked), [['2d20', '2d6']], 'one throw for two presses');
    const thrown = await page.evaluate(() => window.__thrown);
    const [faces] = thrown;
    assert.deepEqual(faces.map(([sides]) => sides), [20, 20, 6, 6]);
    const [record] = await logRecords(page);
    assert.deepEqual(record.dice, faces.map(([, value]) => value));
    assert.equal(record.result, Math.max(faces[0][1], faces[1][1]) + 4 + faces[2][1] + faces[3][1]);
    assert.equal(await page.textContent('#dt-pool-formula'), '1d8', 'the die added during the throw waits');
  });
});

test('3D dice with a stand-in kit: fixed faces make the total, a failed throw falls back to text', async () => {
  await withTray({ on: ctx.glBrowser, at: standInServer, beforeLoad: WEB_MODE }, async ({ page }) => {
    await page.waitForFunction(() => NymraDiceTray.DiceTray.getState().mode === 'webgl');
    assert.equal(await page.evaluate(() => window.__kitConfig.offscreen), false);
    await page.evaluate(() => { window.__faces = [[20, 3], [20, 17], [4, 2]]; });
    await page.click('#dt-tgl-adv');
    await page.evaluate(() => {
      NymraDiceTray.DiceTray.add({ formula: '1d20', mod: 5, label: 'Атака — попадание', kind: 'd20' });
      NymraDiceTray.DiceTray.add({ formula: '1d3+-1d4', label: 'Сглаз', kind: 'raw' });
    });
    await page.click('#dt-btn-roll');
    await page.waitForFunction(() => NymraRollLog.RollLog.getAll().length === 1);
    assert.deepEqual(await page.evaluate(() => window.__kitCalls), [['2d20', '1d4']]);
    const [record] = await logRecords(page);
    assert.deepEqual(record.dice.filter((v, i) => i !== 2), [3, 17, 2], 'the d3 is rolled apart and takes no kit face');
    assert.equal(record.result, 17 + 5 + record.dice[2] - 2);

    // The kit fails: the roll still lands, as text, and the panel says so.
    await page.evaluate(() => { window.__kitFails = true; });
    await page.click('#dice-picker [data-sides="12"]');
    await seedFaces(page, 7);
    await page.click('#dt-btn-roll');
    await page.waitForFunction(() => NymraRollLog.RollLog.getAll().length === 2);
    assert.equal(await page.textContent('#dt-text-result'), '7 (1d12)');
    assert.equal(await page.isVisible('#dt-notice'), true);
    assert.match(await page.textContent('#dt-notice'), /текстом/);
    assert.equal(await page.isVisible('#dice-box'), false);
    await page.click('#dice-picker [data-sides="12"]');
    await seedFaces(page, 5);
    await page.click('#dt-btn-roll');
    await page.waitForFunction(() => NymraRollLog.RollLog.getAll().length === 3);
    assert.equal(await page.evaluate(() => window.__kitCalls.length), 2, 'a broken kit is not asked again');
  });
});
