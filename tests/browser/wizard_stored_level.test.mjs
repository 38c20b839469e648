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
    while ((await stepLabel(page)) !== 'Применить') {
      const before = await stepLabel(page);
      await page.click('#wz-next');
      await page.waitForFunction((l) => document.querySelector('#wz-progress li.active').textContent.replace(/^\d+\.\s*/, '') !== l, before);
    }
    await Promise.all([page.waitForURL(/\/play\?from=wizard&levelup=ok$/), page.click('#wz-next')]);
    const after = await storedCharacter(page);
    assert.equal(after.identity.classes[0].level, 2);
    assert.equal(after.combat.hit_dice.max, doc.combat.hit_dice.max + 1);
    await page.waitForFunction(() => document.getElementById('class-level-btn') && document.getElementById('class-level-btn').textContent === '2');
  });
});
