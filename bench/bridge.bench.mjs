// The page bridge with a large character, in the real desktop program under Xvfb: the round
// trip of "save_character" and "load_character" from the page, next to the store's own calls
// in the same process and to the channel alone (WebKit's posted message, and the response that
// hands over its answer by ticket, carrying the same bytes, with the page's own JSON work, and
// no store), and the longest time the main
// loop was busy at a stretch while the page saved and loaded. Prints figures; asserts nothing. NYMRA_TEST_PROGRAM picks another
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

// The page's clock may be coarse (whole milliseconds), and the page's heap makes whatever
// runs first slower: each figure is a mean over rounds, and a call and the channel alone take
// turns round by round. The channel alone is the same message that invoke() posts, and the same
// fetch of its answer, to a test command that only takes the document, or gives back the same
// text as the load.
const rounds = 16;
for (const size of [144 * 1024, 1024 * 1024]) {
  const doc = documentOfAbout(size);
  const bytes = Buffer.byteLength(JSON.stringify(doc));
  const page = await app.evaluate(`
    const doc = ${JSON.stringify(doc)};
    const invoke = window.__NYMRA__.invoke;
    const watch = (ms) => invoke('test_main_loop_watch', { ms }).catch(() => null);
    const mean = async (step) => (await inTurns(step, async () => null))[0];
    const inTurns = async (...steps) => {
      const total = steps.map(() => 0);
      for (const step of steps) await step();
      for (let i = 0; i < ${rounds}; i++) {
        for (let k = 0; k < steps.length; k++) {
          const t0 = performance.now();
          await steps[k]();
          total[k] += performance.now() - t0;
        }
      }
      return total.map((t) => t / ${rounds});
    };
    /* As invoke() sends them: a message posted, its answer fetched by the ticket the handler
       answers, as the response of a GET. */
    const fetchReply = (query) => fetch('/__bridge__?' + query, { cache: 'no-store' })
      .then((response) => response.headers.get('X-Nymra-Body') !== 'deflate' ? response.text()
        : new Response(response.body.pipeThrough(new DecompressionStream('deflate'))).text())
      .then((text) => JSON.parse(text).ok);
    const channel = (message) => window.webkit.messageHandlers.nymra.postMessage(JSON.stringify(message))
      .then((ticket) => fetchReply('reply=' + ticket));
    const out = {};
    out.idleStall = await watch(2000);
    await invoke('save_character', { id: 'bench-bridge', data: doc });
    const saving = watch(${rounds} * 500);
    [out.save, out.channelIn] = await inTurns(() => invoke('save_character', { id: 'bench-bridge', data: doc }),
      () => channel({ cmd: 'test_channel_in', args: { data: doc } }));
    out.saveStall = await saving;
    await invoke('test_channel_in', { data: await invoke('load_character', { id: 'bench-bridge' }) });
    const loading = watch(${rounds} * 500);
    [out.load, out.channelOut] = await inTurns(() => invoke('load_character', { id: 'bench-bridge' }),
      () => channel({ cmd: 'test_channel_out', args: {} }));
    out.loadStall = await loading;
    out.stringify = await mean(async () => JSON.stringify({ cmd: 'save_character', args: { id: 'bench-bridge', data: doc } }));
    const text = JSON.stringify({ ok: doc });
    out.parse = await mean(async () => JSON.parse(text));
    out.store = await invoke('test_store_timing', { id: 'bench-bridge' }).catch(() => null);
    await invoke('delete_character', { id: 'bench-bridge' });
    return out;`, 60000).catch((e) => { console.log(String(e).slice(-3000)); process.exit(1); });
  const fmt = (ms) => (ms === null || ms === undefined ? 'n/a' : `${ms.toFixed(2)} ms`);
  const ratio = (a, b) => (a !== null && b ? ` (${(a / b).toFixed(2)}x the store's own call)` : '');
  const ofChannel = (a, b) => (a !== null && b ? `${(a / b).toFixed(2)}x the channel alone` : 'n/a');
  const store = page.store || {};
  const above = (total, floor) => (floor === null ? null : total - floor);
  console.log(`character of ${bytes} bytes of JSON text, mean of ${rounds} rounds`);
  console.log(`  save from the page:  ${fmt(page.save)}${ratio(page.save, store.save_ms)}; goal within 1.5x; ${ofChannel(page.save, page.channelIn)}`);
  console.log(`    the channel alone (the same message, no store): ${fmt(page.channelIn)}, of which the page's JSON.stringify ${fmt(page.stringify)}`);
  console.log(`    the call above the channel:  ${fmt(above(page.save, page.channelIn))}${ratio(above(page.save, page.channelIn), store.save_ms)}`);
  console.log(`  load from the page:  ${fmt(page.load)}${ratio(page.load, store.load_ms)}; goal within 1.5x; ${ofChannel(page.load, page.channelOut)} (goal within 1.5x)`);
  console.log(`    the channel alone (the same bytes back, no store): ${fmt(page.channelOut)}, of which the page's JSON.parse ${fmt(page.parse)}`);
  console.log(`    the call above the channel:  ${fmt(above(page.load, page.channelOut))}${ratio(above(page.load, page.channelOut), store.load_ms)}`);
  console.log(`  the store's own save ${fmt(store.save_ms)}, load ${fmt(store.load_ms)} (a value, in the same process)`);
  console.log(`  main loop busy at a stretch, longest: while saving ${fmt(page.saveStall)}, while loading ${fmt(page.loadStall)} (the channel alone taking turns), idle ${fmt(page.idleStall)}`);
}
const t0 = performance.now();
await app.evaluate(`window.__NYMRA__.process.exit(0); return null`).catch(() => {});
await app.exited;
console.log(`exit: ${(performance.now() - t0).toFixed(0)} ms`);
