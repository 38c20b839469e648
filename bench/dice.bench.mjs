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
