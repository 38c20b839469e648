// Prints, in chromium: how long a full draw of every sheet block takes for a level-20
// character with 40 features (layout included). Figures only; nothing is asserted.
import { SAMPLE, withSheetPage } from './sheet_page.mjs';

const doc = structuredClone(SAMPLE);
doc.identity.classes = [{ name: 'fighter', level: 20, subclass: 'champion' }];
doc.identity.xp = 355000;
doc.combat.hp = { current: 180, max: 204, temp: 5 };
doc.combat.hit_dice = { type: 'd10', max: 20, current: 12 };
doc.combat.conditions = ['Отравленный', 'Лежащий'];
doc.features = Array.from({ length: 40 }, (_, i) => ({
  source: ['class', 'race', 'background', 'feat'][i % 4],
  name: 'Особенность ' + (i + 1),
  description: 'Первая строка описания.\nВторая строка, чуть длиннее первой, с подробностями правила.',
  uses: i % 3 === 0 ? { max: 3, current: i % 4, recovery: 'short_rest' } : null,
}));
doc.optional_features = [{ id: 'opt', name_ru: 'Опция', description_ru: 'Описание.' }];

// Every block the sheet draws, in its start-up order.
const BLOCKS = ['header', 'abilities', 'topWidgets', 'speeds', 'experience', 'coins', 'inventory', 'hitDiceType',
  'luck', 'saves', 'skills', 'passives', 'hitPoints', 'hitDice', 'deathSaves', 'conditions', 'exhaustion',
  'concentration', 'actions', 'attacks', 'classLevel', 'levelUpGlow', 'features', 'optionalFeatures',
  'spellbookButton', 'infusionsButton', 'knownSpells', 'spellSlots', 'languages', 'proficiencies'];

await withSheetPage(doc, async (page) => {
  await page.waitForFunction(() => document.querySelectorAll('#features-list .feature').length === 40, null, { timeout: 20000 });
  await page.waitForTimeout(500); // the background loads settle
  const draw = await page.evaluate((blocks) => {
    const runs = [];
    for (let i = 0; i < 31; i++) {
      const t0 = performance.now();
      window.NymraSheet.redraw(...blocks);
      void document.body.offsetHeight; // layout included
      runs.push(performance.now() - t0);
    }
    runs.sort((a, b) => a - b);
    return { median: runs[15], worst: runs[30], best: runs[0] };
  }, BLOCKS);
  console.log(`full sheet draw, level 20, 40 features: median ${draw.median.toFixed(1)} ms, best ${draw.best.toFixed(1)} ms, worst ${draw.worst.toFixed(1)} ms (goal under 16 ms, one frame)`);
});
