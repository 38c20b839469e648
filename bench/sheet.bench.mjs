// Prints, in chromium: how long the sheet takes to compute the derived character and to draw
// every block from it (layout included) for a level-20 wizard with 40 features and all 319
// spells known, and how long an edit of one ability score takes to reach the screen. Figures
// only; nothing is asserted. The goal is one frame (16 ms) for the full computation and draw.
import fs from 'node:fs';
import { SAMPLE, withSheetPage } from './sheet_page.mjs';

const spellData = JSON.parse(fs.readFileSync(new URL('../data/srd/spells.json', import.meta.url), 'utf8'));
const spells = Array.isArray(spellData) ? spellData : Object.values(spellData);

const doc = structuredClone(SAMPLE);
doc.identity.classes = [{ name: 'wizard', level: 20, subclass: 'evocation' }];
doc.identity.xp = 355000;
doc.stats.INT = 20;
doc.combat.hp = { current: 100, max: 122, temp: 5 };
doc.combat.hit_dice = { type: 'd6', max: 20, current: 12 };
doc.combat.conditions = ['Отравленный', 'Лежащий'];
doc.spells.slots = [4, 3, 3, 3, 3, 2, 2, 1, 1].map((max, i) => ({ level: i + 1, max, current: max - (i % 2) }));
doc.spells.cantrips_known = spells.filter((s) => !(s.level > 0)).map((s) => s.id);
doc.spells.spells_known = spells.filter((s) => s.level > 0).map((s) => s.id);
doc.spells.spells_prepared = doc.spells.spells_known.slice(0, 25);
doc.features = Array.from({ length: 40 }, (_, i) => ({
  source: ['class', 'race', 'background', 'feat'][i % 4],
  name: 'Особенность ' + (i + 1),
  description: 'Первая строка описания.\nВторая строка, чуть длиннее первой, с подробностями правила.',
  uses: i % 3 === 0 ? { max: 3, current: i % 4, recovery: 'short_rest' } : null,
}));
doc.optional_features = [{ id: 'opt', name_ru: 'Опция', description_ru: 'Описание.' }];
doc.attacks = [{ name: 'Посох', ability: 'STR', proficient: true, damage_dice: '1d6', damage_type: 'дроб' }];
doc.inventory.items = Array.from({ length: 20 }, (_, i) => ({ id: 'it_bench' + String(i).padStart(3, '0'), name: 'Предмет ' + (i + 1), qty: 1 + (i % 3), weight_lb: 1 }));

const RUNS = 31;
const stats = (runs) => {
  const sorted = runs.slice().sort((a, b) => a - b);
  return { median: sorted[RUNS >> 1], best: sorted[0], worst: sorted[RUNS - 1] };
};
const line = (what, s) => `${what}: median ${s.median.toFixed(1)} ms, best ${s.best.toFixed(1)} ms, worst ${s.worst.toFixed(1)} ms`;

await withSheetPage(doc, async (page) => {
  await page.waitForFunction(() => document.querySelectorAll('#features-list .feature').length === 40
    && document.querySelectorAll('#spells-known .spell-row').length > 300, null, { timeout: 30000 });
  await page.waitForTimeout(500); // the background loads settle
  const figures = await page.evaluate((runs) => {
    const sheet = window.NymraSheet;
    const refs = { spells: window.NymraSpellsBlock.allSpells(), infusions: null, xpTable: null };
    const compute = [];
    const full = [];
    const edit = [];
    const spellEdit = [];
    for (let i = 0; i < runs; i++) {
      let t0 = performance.now();
      window.NymraComputedCharacter.compute(sheet.state, sheet.base, refs);
      compute.push(performance.now() - t0);

      t0 = performance.now();
      sheet.redraw();
      void document.body.offsetHeight; // layout included
      full.push(performance.now() - t0);

      // An edit of one ability score, as the score editor makes it.
      sheet.state.abilities.str.score = 8 + (i % 2) * 10;
      t0 = performance.now();
      sheet.redraw();
      void document.body.offsetHeight;
      edit.push(performance.now() - t0);

      // An edit of the spellcasting score: every spell row's numbers change and the list of
      // 319 spells is drawn anew.
      sheet.state.abilities.int.score = 20 - (i % 2) * 6;
      t0 = performance.now();
      sheet.redraw();
      void document.body.offsetHeight;
      spellEdit.push(performance.now() - t0);
    }
    return { compute, full, edit, spellEdit };
  }, RUNS);
  const compute = stats(figures.compute);
  const full = stats(figures.full);
  // The draw is the full redraw less the computation, median against median (single runs
  // of a loaded machine are too noisy to subtract one by one).
  const draw = { median: full.median - compute.median, best: Math.max(0, full.best - compute.best), worst: full.worst };
  console.log('sheet, level-20 wizard, 40 features, 319 known spells (goal: full under 16 ms, one frame)');
  console.log('  ' + line('compute the derived character', compute));
  console.log('  ' + line('draw every block, layout included', draw));
  console.log('  ' + line('full: compute and draw', full));
  console.log('  ' + line('an edit of one ability score (STR), redrawn', stats(figures.edit)));
  console.log('  ' + line('an edit of the spellcasting score (INT): all 319 spell rows drawn anew', stats(figures.spellEdit)));
});
