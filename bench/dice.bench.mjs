// Prints how long the dice grammar takes to evaluate 10,000 formulas and how long the roll
// log takes to draw a full list of 30 records. Figures only; nothing is asserted.
import { performance } from 'node:perf_hooks';
import { loadPublic } from '../tests/support/load_public.mjs';

loadPublic('nymra_dice.js');
const Dice = loadPublic('dice_tray.js');
const Log = loadPublic('roll_log.js');

const FORMULAS = ['1d20+5', '2d20kh1+3', '2d20kl1-1', '8d6', '4d6kh3', '1d8+1d6+2', '2d8+-1d4+3', '1d12+1d10+1d4-2', '10d10', '1d100'];
const formulas = Array.from({ length: 10000 }, (_, i) => FORMULAS[i % FORMULAS.length]);

function time(fn, repeat) {
  fn(); // warm-up
  const runs = [];
  for (let i = 0; i < repeat; i++) {
    const t0 = performance.now();
    fn();
    runs.push(performance.now() - t0);
  }
  runs.sort((a, b) => a - b);
  return { median: runs[Math.floor(runs.length / 2)], best: runs[0] };
}

let sink = 0;
const evalTime = time(() => { for (const f of formulas) sink += Dice.evaluateFormula(f).total; }, 20);

const now = Date.now();
const records = Array.from({ length: 30 }, (_, i) => {
  const result = Dice.evaluateFormula(i % 3 ? '2d20kh1+5' : '4d6kh3+1d8');
  return Log.recordFromResult({ ...result, label: 'Бросок ' + (i + 1) }, now - (30 - i) * 4000);
});
const renderTime = time(() => { sink += Log.renderList(records, now).length; }, 200);

console.log(`evaluate 10000 formulas: median ${evalTime.median.toFixed(2)} ms, best ${evalTime.best.toFixed(2)} ms`);
console.log(`render a log of 30 entries: median ${(renderTime.median * 1000).toFixed(0)} µs, best ${(renderTime.best * 1000).toFixed(0)} µs`);
if (sink === -1) console.log('');

// The throw in the real desktop window under Xvfb (scripts/bench.sh runs this under a
// display): from the roll button to the record in the roll log, 3D dice when the page has
// WebGL. Measured only: without a GPU the page renders slowly and the kit's physics
// advances per frame up to its settle time-out.
const { existsSync } = await import('node:fs');
const path = await import('node:path');
const { execFileSync } = await import('node:child_process');
const { startNymra, NYMRA_BIN, NYMRA_TEST_PROGRAM, ORIGIN } = await import('../tests/support/nymra_process.mjs');
const SEALER = path.join(path.dirname(NYMRA_BIN), 'sheet_sealer');
if (!process.env.DISPLAY || !existsSync(NYMRA_TEST_PROGRAM) || !existsSync(SEALER)) {
  console.log('throw in the desktop window: n/a (needs a display and the built program)');
} else {
  const plain = new URL('../tests/support/sample_character.json', import.meta.url).pathname;
  execFileSync(SEALER, [plain, 'default']);
  const app = startNymra();
  try {
    await app.waitForLine((l) => l === `nymra-test: load-finished ${ORIGIN}/play.html`, 60000);
    const throws = await app.evaluate(`
      const started = Date.now();
      while (!(window.NymraDiceTray && document.querySelector('#dice-picker .ndice'))) {
        if (Date.now() - started > 30000) throw new Error('the tray never appeared');
        await new Promise((r) => setTimeout(r, 50));
      }
      await NymraDiceTray.DiceTray.init();
      const out = [];
      for (let i = 0; i < 3; i++) {
        const before = NymraRollLog.RollLog.getAll().length;
        document.querySelector('#dice-picker [data-sides="20"]').click();
        const t0 = performance.now();
        document.querySelector('#dt-btn-roll').click();
        while (NymraRollLog.RollLog.getAll().length === before) await new Promise((r) => setTimeout(r, 10));
        out.push(performance.now() - t0);
      }
      return { mode: NymraDiceTray.DiceTray.getState().mode, times: out };`, 180000);
    const sorted = [...throws.times].sort((a, b) => a - b);
    console.log(`throw of 1d20 in the desktop window (${throws.mode}, ${sorted.length} throws): median ${sorted[1].toFixed(0)} ms, min ${sorted[0].toFixed(0)} ms, max ${sorted[2].toFixed(0)} ms`);
  } finally {
    await app.evaluate(`window.__NYMRA__.process.exit(0); return null`).catch(() => {});
    await app.stop();
  }
}
