// Prints, in chromium: what an edit of one ability score costs on a sheet that holds a long
// list, as a ratio to its floor, rebuilding the markup of the blocks whose numbers the edit
// changes (layout included both times). The goal is 1.5× at most: an edit's cost must not
// grow with lists it did not touch. Figures only; nothing is asserted.
//   - 1,000 attacks on Strength: a Strength edit changes every row of the attack table.
//   - 1,000 items: a Strength edit changes the carrying capacity under the item list, not
//     the item rows (the floor does not rebuild them either).
//   - A Wisdom edit changes the scores, saves, skills and passives only; the sample character
//     (no long list) shows the same edit's ratio without them.
import { SAMPLE, withSheetPage } from './sheet_page.mjs';

const RUNS = 101;

function withAttacks(count) {
  const doc = structuredClone(SAMPLE);
  doc.attacks = Array.from({ length: count }, (_, i) => ({
    name: 'Клинок ' + (i + 1), ability: 'STR', proficient: true, damage_dice: '1d8', damage_type: 'рубящий',
    range: '5 фт', properties: ['Легкое'], attack_bonus_misc: i % 3, damage_bonus_misc: 0, damage_uses_ability: true,
  }));
  return doc;
}

function withItems(count) {
  const doc = structuredClone(SAMPLE);
  doc.inventory.items = Array.from({ length: count }, (_, i) => ({
    id: 'it_bench' + String(i).padStart(4, '0'), name: 'Предмет ' + (i + 1), qty: 1 + (i % 3), weight_lb: 1, slot: '', notes: '',
  }));
  return doc;
}

// The blocks each edit changes: Wisdom its score, the saves, the skills and the passives;
// Strength its score, the saves, the skills and the carrying capacity (and the attack rows
// on Strength).
const WISDOM_BLOCKS = ['abilities', 'saves', 'skills', 'passives'];
const STRENGTH_BLOCKS = ['abilities', 'saves', 'skills', 'carry'];
const attacksReady = () => document.querySelectorAll('#attacks-tbody .atk-row').length >= 1000;
const itemsReady = () => document.querySelectorAll('#inv-list .inv-item').length >= 1000;
const CASES = [
  // The same edit on a character without long lists, for comparison.
  { title: 'the sample character, a Wisdom edit', doc: structuredClone(SAMPLE), ready: () => !!(window.NymraSheet && window.NymraSheet.computed), ability: 'wis', floor: WISDOM_BLOCKS },
  { title: '1,000 attacks, a Strength edit', doc: withAttacks(1000), ready: attacksReady, ability: 'str', floor: [...STRENGTH_BLOCKS, 'attacks'] },
  { title: '1,000 attacks, a Wisdom edit', doc: withAttacks(1000), ready: attacksReady, ability: 'wis', floor: WISDOM_BLOCKS },
  { title: '1,000 items, a Strength edit', doc: withItems(1000), ready: itemsReady, ability: 'str', floor: STRENGTH_BLOCKS },
  { title: '1,000 items, a Wisdom edit', doc: withItems(1000), ready: itemsReady, ability: 'wis', floor: WISDOM_BLOCKS },
];

const median = (runs) => runs.slice().sort((a, b) => a - b)[runs.length >> 1];

for (const c of CASES) {
  await withSheetPage(c.doc, async (page) => {
    await page.waitForFunction(c.ready, null, { timeout: 120000 });
    // The background loads (reference names, the spell list) have landed and drawn.
    await page.waitForFunction(() => window.NymraSheet.srdNames.classes.length > 0
      && !!window.NymraSpellsBlock.allSpells(), null, { timeout: 120000 });
    const figures = await page.evaluate(({ runs, ability, floorBlocks }) => {
      const sheet = window.NymraSheet;
      const blocks = (window.NymraSheetBlocks || []).filter((b) => floorBlocks.includes(b.name));
      const edit = [];
      const floor = [];
      for (let i = 0; i < runs; i++) {
        // The edit as the score editor makes it: the state changes, the sheet redraws.
        sheet.state.abilities[ability].score = 8 + (i % 2) * 10;
        let t0 = performance.now();
        sheet.redraw();
        void document.body.offsetHeight; // layout included
        edit.push(performance.now() - t0);
        // The floor: the changed block's markup built anew from the computed character.
        t0 = performance.now();
        for (const block of blocks) block.draw(sheet);
        void document.body.offsetHeight;
        floor.push(performance.now() - t0);
      }
      return { edit, floor };
    }, { runs: RUNS, ability: c.ability, floorBlocks: c.floor });
    const edit = median(figures.edit);
    const floor = median(figures.floor);
    console.log(`${c.title}: edit median ${edit.toFixed(1)} ms, floor (${c.floor.join(', ')} rebuilt) ${floor.toFixed(1)} ms,`
      + ` ratio ${(edit / floor).toFixed(2)}× (goal at most 1.5×)`);
  });
}
