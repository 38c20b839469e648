// The level-up reads a stored level as the sheet does (one reader): a fraction counts by its
// whole part, zero and below as level 1, a number kept as text as that number.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useServerAndBrowser, withPage } from '../support/browser.mjs';
import { loadWizard, missingAreas } from '../support/wizard_node.mjs';
import { BROWSER_MODE, atStep, stepLabel, storedCharacter } from '../support/wizard_browser.mjs';

const ctx = useServerAndBrowser();
const skip = missingAreas('races', 'classes', 'backgrounds', 'skills', 'srd_equipment', 'class_progression', 'xp_to_level');

async function fighterAt(level) {
  const doc = await loadWizard().Finalize.assemble({ mode: 'create', data: {
    race: 'human', class: 'fighter', background: 'soldier', startingLevel: 1,
    stats: { STR: 15, DEX: 14, CON: 13, INT: 8, WIS: 12, CHA: 10 }, skillProficiencies: ['perception', 'survival'],
    equipmentChoices: [], identity: { name: 'Брон', appearance: {} },
  } });
  doc.identity.classes[0].level = level;
  return doc;
}

const levelup = (doc, body) => withPage(ctx.browser, ctx.server.url + '/wizard?mode=levelup', {
  beforeLoad: BROWSER_MODE, localStorage: { 'nymra.character': JSON.stringify(doc) },
}, body);

// Walks on from the current step, with each step's own default, to the end and applies the
// level; gives the saved character once the sheet's address is open.
async function applyLevelup(page) {
  while ((await stepLabel(page)) !== 'Применить') {
    const before = await stepLabel(page);
    await page.click('#wz-next');
    await page.waitForFunction((l) => document.querySelector('#wz-progress li.active').textContent.replace(/^\d+\.\s*/, '') !== l, before);
  }
  await Promise.all([page.waitForURL(/\/play\?from=wizard&levelup=ok$/), page.click('#wz-next')]);
  return storedCharacter(page);
}

test('a stored level of 5.5, 0, −3 or "7" levels up from the level the sheet shows', { skip }, async () => {
  for (const [stored, from] of [[5.5, 5], [0, 1], [-3, 1], ['7', 7]]) {
    await levelup(await fighterAt(stored), async ({ page }) => {
      await atStep(page, 'Обзор');
      assert.match(await page.textContent('#wz-title'), new RegExp(` ${from} → ${from + 1}$`), JSON.stringify(stored));
    });
  }
});

test('a level-up from a stored level 0 saves level 2 and one more hit die', { skip }, async () => {
  const doc = await fighterAt(0);
  await levelup(doc, async ({ page }) => {
    await atStep(page, 'Обзор');
    const after = await applyLevelup(page);
    assert.equal(after.identity.classes[0].level, 2);
    assert.equal(after.combat.hit_dice.max, doc.combat.hit_dice.max + 1);
    await page.waitForFunction(() => document.getElementById('class-level-btn') && document.getElementById('class-level-btn').textContent === '2');
  });
});

test('«Обзор» and «Хиты» show stored hit points and hit dice as the sheet reads them, within its bounds', { skip }, async () => {
  // [stored combat, «Обзор»'s two lines, the «Хиты» preview]; a fighter's level 4 adds 6 + 2 (CON 14).
  const cases = [
    [{ hp: { current: 1e12, max: 1e12, temp: 0 }, hit_dice: { type: 'd10', max: 1e9, current: 1e9 } },
      ['9999 / 9999', '20 / 20 d10'], 'Новый максимум хитов: 9999 → 9999. Текущие: 9999 → 9999.'],
    [{ hp: { current: 'abc', max: 20, temp: 0 }, hit_dice: { type: 'd10', max: 3, current: -2 } },
      ['0 / 20', '0 / 3 d10'], 'Новый максимум хитов: 20 → 28. Текущие: 0 → 8.'],
  ];
  for (const [combat, overview, preview] of cases) {
    const doc = await fighterAt(3);
    Object.assign(doc.combat, combat);
    await levelup(doc, async ({ page }) => {
      await atStep(page, 'Обзор');
      const pairs = await page.$$eval('.wz-pairs dd', (dds) => dds.map((dd) => dd.textContent));
      assert.deepEqual(pairs.slice(-2), overview, JSON.stringify(combat) + ': «Обзор»');
      await page.click('#wz-next');
      await atStep(page, 'Хиты');
      assert.equal(await page.textContent('#wz-hp-preview'), preview, JSON.stringify(combat) + ': «Хиты»');
    });
  }
});

test('a stored CON of 99 and experience of 10^15: «Обзор», «Хиты» and the saved level read them as the sheet does', { skip }, async () => {
  const doc = await fighterAt(3);
  doc.stats.CON = 99;
  doc.identity.xp = 1e15;
  Object.assign(doc.combat, { hp: { current: 20, max: 30, temp: 0 }, hit_dice: { type: 'd10', max: 3, current: 3 } });
  await levelup(doc, async ({ page }) => {
    await atStep(page, 'Обзор');
    const pairs = await page.$$eval('.wz-pairs dt', (dts) => dts.map((dt) => [dt.textContent, dt.nextElementSibling.textContent]));
    assert.deepEqual(pairs.find(([name]) => name === 'Опыт'), ['Опыт', '355000'], '«Обзор»: experience within the last level\'s 355 000');
    await page.click('#wz-next');
    await atStep(page, 'Хиты');
    // The fighter's level 4 adds 6 + the modifier of CON 30, the score the sheet counts for 99.
    assert.match(await page.textContent('#wz-main .wz-hint'), /\(\+10\)/, '«Хиты»: the modifier of CON 30');
    assert.equal(await page.textContent('#wz-hp-preview'), 'Новый максимум хитов: 30 → 46. Текущие: 20 → 36.', '«Хиты»: the preview');
    await page.click('#wz-next');
    await atStep(page, 'Характеристики');
    const con = page.locator('.wz-asi-card[data-ability="CON"]');
    assert.equal(await con.locator('.wz-asi-score').textContent(), '30', 'the ability step: CON 99 counts as 30');
    assert.match(await con.getAttribute('class'), /\bbad\b/, 'the ability step: CON 30 cannot rise');
    const after = await applyLevelup(page);
    assert.deepEqual([after.combat.hp.max, after.combat.hp.current], [46, 36], 'the saved hit points: 30 + 16, 20 + 16');
    assert.equal(after.stats.CON, 99, 'the stored score stays as stored');
    assert.equal(after.identity.xp, 1e15, 'experience above the level\'s stays as stored');
    // The sheet shows the same reading: CON's modifier +10, the saved maximum, the experience.
    await page.waitForFunction(() => document.getElementById('class-level-btn') && document.getElementById('class-level-btn').textContent === '4');
    assert.equal(await page.textContent('.stat[data-ability="con"] .stat__mod'), '+10', 'the sheet: CON 99 counts as 30');
    assert.equal(await page.textContent('#hp-max'), '46', 'the sheet: the saved maximum');
    assert.equal((await page.inputValue('#xp-cur')).replace(/\D/g, ''), '355000', 'the sheet: the experience as «Обзор» showed it');
  });
});

test('the ability step shows the base it raises and the modifier of the score the sheet counts, its bonus included', { skip }, async () => {
  const doc = await fighterAt(3);
  doc.stats.STR = 15;
  doc.stats_bonuses = Object.assign({}, doc.stats_bonuses, { STR: 2 });
  await levelup(doc, async ({ page }) => {
    await atStep(page, 'Обзор');
    await page.click('#wz-next');
    await atStep(page, 'Хиты');
    await page.click('#wz-next');
    await atStep(page, 'Характеристики');
    const str = page.locator('.wz-asi-card[data-ability="STR"]');
    assert.equal(await str.locator('.wz-asi-score').textContent(), '15 → 17', 'the base and the base raised');
    assert.equal(await str.locator('.wz-muted').textContent(), 'мод. +4', 'STR 17 + 2 counts 19 after the increase');
    assert.equal(await page.textContent('#wz-asi-message'), 'Сила 15 → 17 (мод +3→+4)', 'the modifiers of 17 and 19, as the sheet counts them');
  });
});
