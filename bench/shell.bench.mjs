// The real desktop program under Xvfb: process start to the first page's load event, the
// round trip of a trivial page command, and fetching the largest embedded file in the page.
// Prints figures; asserts nothing.
import { performance } from 'node:perf_hooks';
import { startNymra } from '../tests/support/nymra_process.mjs';

const STARTS = 5;
const startTimes = [];
let app;
for (let i = 0; i < STARTS; i++) {
  const t0 = performance.now();
  app = startNymra();
  await app.waitForLoad();
  startTimes.push(performance.now() - t0);
  if (i < STARTS - 1) {
    await app.evaluate(`window.__NYMRA__.process.exit(0); return null`).catch(() => {});
    await app.exited;
  }
}
const stats = (xs) => {
  const sorted = [...xs].sort((a, b) => a - b);
  return `median ${sorted[Math.floor(sorted.length / 2)].toFixed(1)} ms, min ${sorted[0].toFixed(1)} ms, max ${sorted.at(-1).toFixed(1)} ms`;
};
console.log(`process start -> load event of /play.html (${STARTS} starts): ${stats(startTimes)}`);

await app.gotoBlank();
const rounds = await app.evaluate(`
  const n = 2000, out = {};
  for (const [name, cmd, args] of [['at once', 'test_echo', { text: 'x', extra: null }], ['as task', 'test_echo_task', { text: 'x' }]]) {
    for (let i = 0; i < 50; i++) await window.__NYMRA__.invoke(cmd, args);
    const t0 = performance.now();
    for (let i = 0; i < n; i++) await window.__NYMRA__.invoke(cmd, args);
    out[name] = (performance.now() - t0) / n;
  }
  return out;`, 120000);
for (const [name, ms] of Object.entries(rounds)) {
  console.log(`invoke round trip, trivial command ${name}: ${(ms * 1000).toFixed(0)} us`);
}

const fetches = await app.evaluate(`
  const out = [];
  for (const path of ['/vendor/dice-box/Dice.min.js', '/vendor/dice-box/world.offscreen.min.js', '/play.html']) {
    const times = [];
    let size = 0;
    for (let i = 0; i < 10; i++) {
      const t0 = performance.now();
      size = (await (await fetch(path, { cache: 'no-store' })).arrayBuffer()).byteLength;
      times.push(performance.now() - t0);
    }
    times.sort((a, b) => a - b);
    out.push({ path, size, median: times[5] });
  }
  return out;`, 120000);
for (const { path, size, median } of fetches) {
  console.log(`fetch ${path} (${size} bytes) in the page: median ${median.toFixed(1)} ms`);
}
await app.evaluate(`window.__NYMRA__.process.exit(0); return null`).catch(() => {});
await app.exited;
