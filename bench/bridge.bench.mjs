// The page bridge with a large character, in the real desktop program under Xvfb: the round
// trip of "save_character" and "load_character" from the page, next to the store's own calls
// in the same process, and the longest time the main loop was busy at a stretch while the
// page saved and loaded. Prints figures; asserts nothing. NYMRA_TEST_PROGRAM picks another
// build (one without the benchmark's test commands prints n/a for what it cannot tell).
import { performance } from 'node:perf_hooks';
import { startNymra } from '../tests/support/nymra_process.mjs';

// A document of about `bytes` of JSON text, Cyrillic like a real sheet's.
function documentOfAbout(bytes) {
  const doc = { schema_version: 1, identity: { name: 'Бенчмарк' }, inventory: [] };
  for (let i = 0; i % 100 !== 0 || Buffer.byteLength(JSON.stringify(doc)) < bytes; i++) {
    doc.inventory.push({ id: 'it_' + (1000000 + i), name: 'Верёвка шёлковая, 50 футов', weight: 5, qty: i % 7,
      notes: 'Лёгкая и прочная; хранится в рюкзаке.', tags: ['снаряжение', 'верёвка'], price: { gp: 1, sp: i % 10 } });
  }
  return doc;
}

const app = startNymra();
await app.waitForLoad();
await app.gotoBlank();

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
for (const size of [144 * 1024, 1024 * 1024]) {
  const doc = documentOfAbout(size);
  const bytes = Buffer.byteLength(JSON.stringify(doc));
  const rounds = 9;
  const page = await app.evaluate(`
    const doc = ${JSON.stringify(doc)};
    const invoke = window.__NYMRA__.invoke;
    const watch = (ms) => invoke('test_main_loop_watch', { ms }).catch(() => null);
    await invoke('save_character', { id: 'bench-bridge', data: doc });
    await invoke('load_character', { id: 'bench-bridge' });
    const out = { save: [], load: [] };
    const saving = watch(${rounds} * 400);
    for (let i = 0; i < ${rounds}; i++) {
      const t0 = performance.now();
      await invoke('save_character', { id: 'bench-bridge', data: doc });
      out.save.push(performance.now() - t0);
    }
    out.saveStall = await saving;
    const loading = watch(${rounds} * 300);
    for (let i = 0; i < ${rounds}; i++) {
      const t0 = performance.now();
      const back = await invoke('load_character', { id: 'bench-bridge' });
      out.load.push(performance.now() - t0);
      out.items = back.inventory.length;
    }
    out.loadStall = await loading;
    out.store = await invoke('test_store_timing', { id: 'bench-bridge' }).catch(() => null);
    await invoke('delete_character', { id: 'bench-bridge' });
    return out;`, 600000);
  const save = median(page.save);
  const load = median(page.load);
  const fmt = (ms) => (ms === null || ms === undefined ? 'n/a' : `${ms.toFixed(1)} ms`);
  const ratio = (a, b) => (b ? ` (${(a / b).toFixed(2)}x the store's own call; goal within 1.5x)` : '');
  console.log(`character of ${bytes} bytes of JSON text, ${rounds} rounds each (median)`);
  console.log(`  save from the page:  ${fmt(save)}${ratio(save, page.store && page.store.save_ms)}`);
  console.log(`  load from the page:  ${fmt(load)}${ratio(load, page.store && page.store.load_ms)}`);
  console.log(`  the store's own save ${fmt(page.store && page.store.save_ms)}, load ${fmt(page.store && page.store.load_ms)}`);
  console.log(`  main loop busy at a stretch, longest: while saving ${fmt(page.saveStall)}, while loading ${fmt(page.loadStall)}`);
}
const t0 = performance.now();
await app.evaluate(`window.__NYMRA__.process.exit(0); return null`).catch(() => {});
await app.exited;
console.log(`exit: ${(performance.now() - t0).toFixed(0)} ms`);
