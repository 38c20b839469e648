// Stored documents the sheet never wrote (hand-made, sealed, from an older version), opened in
// chromium: each value is read as a typed one. The page opens and draws at once, shows no
// absurd number, marks what counts at a bound, queues from each rolling cell what the cell
// shows (its dice rolled), and leaves the stored text as it was.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useServerAndBrowser } from '../support/browser.mjs';
import { character, withSheet, text, storedDoc, trayQueue } from '../support/sheet_browser.mjs';

const ctx = useServerAndBrowser();

// Ten or more digits in a row, or a value that is no number, is never what a player expects.
const ABSURD = /\d{10,}|NaN|Infinity|undefined|\[object Object\]/;

// [name, patch, {marked: selectors carrying ⚠, texts: {selector: shown}, most: {selector: elements}}]
const HOSTILE = [
  ['huge slot and hit-dice counts', (d) => {
    d.spells.slots = [{ level: 1, max: 1e9, current: 1e9 }, ...Array.from({ length: 2e4 }, () => ({ level: 2, max: 1e6, current: 5 }))];
    d.combat.hit_dice = { type: 'd6', max: 1e9, current: 1e9 };
  }, {
    marked: ['#spell-slots .spell-slots__row[data-level="1"]', '#hit-dice-dots'],
    texts: { '#spell-slots .spell-slots__row[data-level="1"] .spell-slots__count': '4/4' },
    most: { '#spell-slots .slot-dot': 8, '#hit-dice-dots .dot': 20, '#spell-slots .spell-slots__row': 2 },
  }],
  ['numbers far outside the game', (d) => {
    d.combat.ac = { base: 1e11, armor: 1e11, other: 1e11 };
    d.combat.initiative_bonus = 1e12;
    d.stats.STR = 1e12;
    d.combat.speed = { walk: 1e12, fly: -5, swim: 0, climb: 0 };
    d.combat.hp = { current: 1e12, max: 1e12, temp: 1e12 };
    d.identity.xp = 1e12;
    d.inventory.coins = { cp: 1e15, sp: -5, gp: 25, pp: 0 };
    d.combat.death_saves = { successes: 1e9, failures: -1 };
    d.identity.age = 1e12;
  }, {
    marked: ['#topbar-ac', '#topbar-init', '#topbar-speed', '[data-score="str"]', '#hp-cur', '#xp-cur', '#coin-sp', '[data-md-path="identity.age"] .md-field__view'],
    texts: { '#topbar-ac': '72', '#topbar-init': '+22', '#topbar-speed': '999', '[data-score="str"]': '30', '#hp-cur': '9999', '#coin-cp': '1 000 000 000 000 000', '#coin-sp': '0', '[data-md-path="identity.age"] .md-field__view': '9999 лет' },
  }],
  ['values of the wrong kind', (d) => {
    d.stats.DEX = { score: 14 };
    d.combat.hp = { current: 'много', max: [17], temp: true };
    d.combat.speed = { walk: 'быстро' };
    d.inventory.coins = { cp: 'x', gp: '25' };
    d.spells.slots = [{ level: 'два', max: 2, current: 2 }, { level: '1', max: '3', current: 'x' }, 'x', null];
    d.combat.hit_dice = { type: 'D8', max: 'abc', current: 2 };
    d.identity.classes[0].level = 5.5;
  }, {
    marked: ['[data-score="dex"]', '#hp-cur', '#topbar-speed', '#coin-cp', '#spell-slots .spell-slots__row[data-level="1"]', '#hit-dice-dots', '#class-level-btn'],
    texts: { '[data-score="dex"]': '10', '#coin-gp': '25', '#spell-slots .spell-slots__row[data-level="1"] .spell-slots__count': '0/3', '#hit-die-type': '(1d8)', '#class-level-btn': '5' },
    most: { '#spell-slots .spell-slots__row': 1, '#hit-dice-dots .dot': 0 },
  }],
  ['missing sections', (d) => {
    delete d.spells;
    delete d.inventory;
    delete d.combat.speed;
    delete d.combat.ac;
    delete d.stats_bonuses;
    d.identity.classes = [{ name: 'wizard' }];
  }, { texts: { '#topbar-speed': '30', '#coin-gp': '0' }, most: { '#spell-slots .slot-dot': 0 } }],
];

test('hostile stored documents: the sheet opens at once, counts each value at its bound and says so, rewrites nothing', async () => {
  for (const [name, patch, expect] of HOSTILE) {
    const doc = character(patch);
    const stored = JSON.stringify(doc);
    await withSheet(ctx.browser, ctx.server.url, stored, async ({ page }) => {
      const shown = await page.evaluate(() => document.body.innerText);
      assert.doesNotMatch(shown, ABSURD, name + ': the page shows no absurd number');
      for (const selector of expect.marked || []) {
        assert.equal(await page.$eval(selector, (n) => n.classList.contains('stored-bound')), true, name + ': ' + selector + ' is marked');
        assert.match(await page.getAttribute(selector, 'data-stored-warning'), /записано «.*» — .*; считается/, name + ': ' + selector + ' says why');
      }
      for (const [selector, value] of Object.entries(expect.texts || {})) {
        const got = await page.$eval(selector, (n) => ('value' in n && n.tagName === 'INPUT' ? n.value : n.textContent));
        assert.equal(got, value, name + ': ' + selector);
      }
      for (const [selector, most] of Object.entries(expect.most || {})) {
        assert.ok((await page.locator(selector).count()) <= most, name + ': at most ' + most + ' of ' + selector);
      }
      assert.equal(await page.evaluate(() => localStorage.getItem('nymra.character')), stored, name + ': the stored text is unchanged on open');
    });
  }
});

test('stored dice in any case, with blanks, «д» or the Unicode minus: each cell queues what it shows and its dice roll', async () => {
  const forms = ['1D8', '2D6', '1 d8', '1д8', '1d8−1'];
  const doc = character((d) => {
    d.stats.STR = 12;
    d.stats_bonuses.STR = 0;
    d.attacks = [
      ...forms.map((dice, i) => ({ name: 'Удар ' + i, ability: 'STR', proficient: false, attack_bonus_misc: 0, damage_dice: dice, damage_uses_ability: true, damage_bonus_misc: 0, damage_type: 'руб' })),
      { name: 'Старый', attack_bonus: 5, damage_formula: '1D8+3' },
    ];
    d.inventory.items = [
      { name: 'Секира', qty: 1, worn: true, slot: 'weapon', weapon: { ability: 'STR', damage_dice: '1D12', damage_type: 'руб' } },
      { name: 'Меч +∞', qty: 1, worn: true, slot: 'weapon', magic: true, weapon: { ability: 'STR', damage_dice: '1d8', magic_bonus: 1e12 } },
    ];
  });
  await withSheet(ctx.browser, ctx.server.url, doc, async ({ page }) => {
    const cells = page.locator('#attacks-tbody .atk-row [data-roll="dmg"]');
    const expected = ['1d8+1 руб', '2d6+1 руб', '1d8+1 руб', '1d8+1 руб', '1d8-1+1 руб', '1d8+3', '1d12+1 руб'];
    for (let i = 0; i < expected.length; i += 1) {
      assert.equal(await cells.nth(i).textContent(), expected[i], 'row ' + i);
      await page.evaluate(() => NymraDiceTray.DiceTray.clear());
      await cells.nth(i).click();
      const [entry] = await trayQueue(page);
      const queued = await page.evaluate((e) => NymraDiceTray.buildFormula([e], {}), entry);
      assert.equal(queued, expected[i].replace(/ руб$/, ''), 'row ' + i + ': the click queues what the cell shows');
      const rolled = await page.evaluate((f) => NymraDiceTray.evaluateFormula(f).dice.length, queued);
      assert.ok(rolled >= 1, 'row ' + i + ': the dice roll, not the bonus alone');
    }
    // A magic bonus past any roll is marked like any other bonus, and neither roll is queued.
    const magic = '#attacks-tbody .atk-row[data-kind="weapon"][data-index="1"] [data-roll="hit"]';
    assert.match(await text(page, magic), /^⚠ /);
    assert.doesNotMatch(await text(page, magic), ABSURD, 'the marked cell cuts the stored number');
    await page.evaluate(() => NymraDiceTray.DiceTray.clear());
    await page.click(magic);
    assert.deepEqual(await trayQueue(page), []);
  });
});

test('a slot row stored past its maximum shows and spends what it counts; hit dice too', async () => {
  const doc = character((d) => {
    d.spells.slots = [{ level: 1, max: 4, current: 4 }, { level: 2, max: 2, current: 9 }];
    d.combat.hit_dice = { type: 'd6', max: 3, current: 7 };
  });
  await withSheet(ctx.browser, ctx.server.url, doc, async ({ page }) => {
    const row = '#spell-slots .spell-slots__row[data-level="2"]';
    assert.equal(await text(page, row + ' .spell-slots__count'), '2/2');
    assert.equal(await page.$eval(row, (n) => n.classList.contains('stored-bound')), true);
    await page.click(row + ' .slot-dot[data-filled="1"]');
    assert.equal(await text(page, row + ' .spell-slots__count'), '1/2', 'the first click spends one of the two shown');
    assert.equal((await page.evaluate(() => window.NymraSheet.base)).spells.slots[1].current, 1);
    assert.equal(await page.locator('#hit-dice-dots .dot.on').count(), 3);
    await page.click('#hit-dice-dots .dot[data-hd="0"]');
    assert.equal(await page.locator('#hit-dice-dots .dot.on').count(), 2, 'the first hit-die click spends one');
  });
});
