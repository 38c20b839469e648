import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useServerAndBrowser, withPage } from '../support/browser.mjs';
import { missingAreas } from '../support/wizard_node.mjs';
import { BROWSER_MODE, atStep, next, clickCard, nameRu } from '../support/wizard_browser.mjs';

const ctx = useServerAndBrowser();

const skip = missingAreas('races', 'classes', 'backgrounds', 'skills', 'srd_equipment', 'class_progression');

// The draft is written at most once per 500 ms; an edit made right after another is held back,
// and a reload that comes before its turn must not lose it.
test('an edit followed by a reload at 0 ms and at 50 ms is kept in the resumed wizard, 10 times of 10', { skip }, async () => {
  await withPage(ctx.browser, ctx.server.url + '/wizard?mode=create', { beforeLoad: BROWSER_MODE }, async ({ page }) => {
    await atStep(page, 'Раса');
    await clickCard(page, nameRu('races', 'human'));
    await next(page, 'Класс');
    const lost = [];
    for (const delay of [0, 50]) {
      for (let round = 1; round <= 10; round++) {
        // Another class and another level each round, so that the kept values are the new ones.
        const cls = round % 2 ? 'wizard' : 'fighter';
        const level = String(round + 2);
        await clickCard(page, nameRu('classes', cls));
        await page.fill('#wz-starting-level', level);
        await page.evaluate((ms) => { setTimeout(() => location.reload(), ms); }, delay);
        await page.click('#wz-resume-continue');
        await atStep(page, 'Класс');
        // Read without waiting: a lost class leaves no chosen card and no level field.
        const kept = await page.evaluate(() => ({
          cls: document.querySelector('.wz-card.selected .wz-card-title')?.textContent ?? null,
          level: document.getElementById('wz-starting-level')?.value ?? null,
        }));
        const wanted = { cls: nameRu('classes', cls), level };
        if (kept.cls !== wanted.cls || kept.level !== wanted.level) lost.push(`reload at ${delay} ms, round ${round}: wanted ${JSON.stringify(wanted)}, resumed ${JSON.stringify(kept)}`);
      }
    }
    assert.deepEqual(lost, [], 'every edit survives the reload that follows it');
  });
});
