// Prints, in chromium: how long the sheet takes to draw the spells block for a character that
// knows all 319 spells (all prepared, slots of every level), and how long the spell catalogue
// takes to filter and draw for each keystroke of a typed name. Figures only; nothing is asserted.
import fs from 'node:fs';
import { SAMPLE, withSheetPage } from './sheet_page.mjs';

const SPELLS = JSON.parse(fs.readFileSync(new URL('../data/srd/spells.json', import.meta.url), 'utf8'));

const doc = structuredClone(SAMPLE);
doc.spells.cantrips_known = SPELLS.filter((s) => s.level === 0).map((s) => s.id);
doc.spells.spells_known = SPELLS.filter((s) => s.level > 0).map((s) => s.id);
doc.spells.spells_prepared = doc.spells.spells_known.slice();
doc.spells.slots = [1, 2, 3, 4, 5, 6, 7, 8, 9].map((level) => ({ level, max: 2, current: 2 }));

await withSheetPage(doc, async (page) => {
  await page.waitForFunction(() => document.querySelectorAll('.spell-row').length === 319, null, { timeout: 20000 });

  const draw = await page.evaluate(() => {
    const runs = [];
    for (let i = 0; i < 15; i++) {
      const t0 = performance.now();
      window.NymraSheet.redraw('knownSpells');
      void document.getElementById('spells-known').offsetHeight; // layout included
      runs.push(performance.now() - t0);
    }
    runs.sort((a, b) => a - b);
    return { median: runs[7], best: runs[0], rows: document.querySelectorAll('.spell-row').length };
  });
  console.log(`spells block, ${draw.rows} known spells: median ${draw.median.toFixed(1)} ms, best ${draw.best.toFixed(1)} ms (goal under 50 ms)`);

  await page.click('#open-spellbook');
  await page.waitForSelector('.sb-card');
  const typing = await page.evaluate(() => {
    const controller = window.NymraSpellbookPopup.controller();
    const search = document.getElementById('sb-search');
    document.querySelector('#sb-reset').click();
    const runs = [];
    for (const query of ['о', 'ог', 'огн', 'огне', 'огнен', 'огненн', 'огненны', 'огненный', 'огненны', 'огнен', 'ог', '', 'f', 'fi', 'fir', 'fire']) {
      search.value = query;
      const t0 = performance.now();
      controller.rerender();
      void document.getElementById('sb-list').offsetHeight;
      runs.push(performance.now() - t0);
    }
    runs.sort((a, b) => a - b);
    return { median: runs[Math.floor(runs.length / 2)], worst: runs[runs.length - 1], keystrokes: runs.length };
  });
  console.log(`catalogue filter per keystroke (${typing.keystrokes} keystrokes over 319 spells): median ${typing.median.toFixed(1)} ms, worst ${typing.worst.toFixed(1)} ms (goal under 16 ms)`);
});
