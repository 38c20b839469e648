// The page bridge (src/context/bridge.js) in node, over a fake script message handler that
// records what the page posts and answers as the program would.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const BRIDGE = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'src', 'context', 'bridge.js');
const code = fs.readFileSync(BRIDGE, 'utf8');

// A window with the handler "nymra"; `answer(message)` gives the program's reply text (or
// throws to make postMessage reject, as the handler's refusal of a call does). As the program
// does, the handler answers a ticket and keeps the answer until the page fetches it by that
// ticket; the bridge's address hands over nothing else.
function loadBridge(answer = () => JSON.stringify({ ok: null })) {
  const posted = [];
  const errors = [];
  const pageEvents = new Map();
  const parked = new Map();
  let nextTicket = 9007199254740991; // the largest ticket the program draws
  const window = {
    addEventListener(type, handler) { pageEvents.set(type, [...(pageEvents.get(type) || []), handler]); },
    dispatch(type, fields = {}) { for (const handler of pageEvents.get(type) || []) handler({ type, ...fields }); },
    webkit: {
      messageHandlers: {
        nymra: {
          postMessage(text) {
            const message = JSON.parse(text);
            posted.push(message);
            try {
              const reply = answer(message);
              const ticket = nextTicket--;
              parked.set(String(ticket), reply);
              return Promise.resolve(ticket);
            } catch (e) {
              return Promise.reject(e);
            }
          },
        },
      },
    },
  };
  // The fetches of a posted message's answer, by its ticket; anything else asked of the
  // bridge's address is recorded and refused.
  const fetched = [];
  const replyFetches = [];
  // A reply of 16 KiB or more comes deflated, as the program sends it.
  const respond = (reply) => (reply.length < 16384
    ? Promise.resolve(new Response(reply))
    : Promise.resolve(new Response(zlib.deflateSync(reply), { headers: { 'X-Nymra-Body': 'deflate' } })));
  const fetch = (url, init) => {
    const [where, query] = url.split('?');
    if (query.startsWith('reply=')) {
      const ticket = query.slice('reply='.length);
      replyFetches.push(ticket);
      const reply = parked.get(ticket);
      parked.delete(ticket);
      return respond(reply === undefined ? '{"err":"unknown reply ticket"}' : reply);
    }
    fetched.push({ url: where, query });
    return respond('{"err":"refused: the bridge\'s address only hands over answers by their ticket"}');
  };
  const context = vm.createContext({ window, fetch, Response, DecompressionStream, console: { error: (e) => errors.push(e) } });
  vm.runInContext(code, context, { filename: 'bridge.js' });
  return { window, bridge: window.__NYMRA__, posted, errors, fetched, replyFetches, parked };
}

test('without the message handler the page gets no bridge, and a second injection keeps the first', () => {
  const context = vm.createContext({ window: { addEventListener() {} } });
  vm.runInContext(code, context);
  assert.equal(context.window.__NYMRA__, undefined);

  const { window, bridge } = loadBridge();
  vm.runInContext(code, vm.createContext({ window }));
  assert.equal(window.__NYMRA__, bridge);
  assert.throws(() => { window.__NYMRA__ = {}; });
});

test('a page the window comes back to from the page cache loads anew; a page shown as it loads does not', () => {
  const { window } = loadBridge();
  let reloads = 0;
  window.location = { reload() { reloads++; } };
  window.dispatch('pageshow', { persisted: false });
  assert.equal(reloads, 0, 'a page shown as it loads is read already');
  window.dispatch('pageshow', { persisted: true });
  assert.equal(reloads, 1, 'a page kept since it was left would show the document it had then');
});

test('a posted message is answered by a ticket, and the answer is fetched by that ticket as written', async () => {
  const { bridge, replyFetches, parked, fetched } = loadBridge((m) => JSON.stringify({ ok: { echoed: m.args.text } }));
  const text = 'ж'.repeat(20000); // an answer of more than 16 KiB comes deflated
  assert.equal((await bridge.invoke('test_echo', { text })).echoed, text);
  assert.deepEqual(replyFetches, ['9007199254740991'], 'the largest ticket must be fetched digit for digit');
  assert.equal(parked.size, 0);
  assert.deepEqual(fetched, [], 'a posted command is never sent as a query');
});

test('invoke posts the command and its arguments and settles as the program answers', async () => {
  const { bridge, posted, fetched } = loadBridge((m) => {
    if (m.cmd === 'load_character') return JSON.stringify({ ok: { id: m.args.id } });
    if (m.cmd === 'nothing') return JSON.stringify({});
    return JSON.stringify({ err: `Command ${m.cmd} not found` });
  });

  // The answer is parsed inside the page's realm: compared by its JSON text.
  assert.equal(JSON.stringify(await bridge.invoke('load_character', { id: 'default' })), '{"id":"default"}');
  assert.equal(await bridge.invoke('nothing'), null);
  await assert.rejects(bridge.invoke('nope'), (e) => e === 'Command nope not found');
  await bridge.invoke('nothing', new Uint8Array([1, 2]));

  assert.deepEqual(posted, [
    { cmd: 'load_character', args: { id: 'default' } },
    { cmd: 'nothing', args: {} },
    { cmd: 'nope', args: {} },
    { cmd: 'nothing', bytes: true },
  ]);
  assert.deepEqual(fetched, [], 'every command is posted, loads too');
});

test('a call the program refuses as it comes rejects with the refusal as a plain text, and fetches nothing', async () => {
  const refusal = 'refused: too many calls wait for their answers; try again once they are answered';
  const { bridge, replyFetches, fetched } = loadBridge((m) => {
    if (m.cmd === 'refused') throw new Error(refusal);  // WebKit rejects postMessage with an error of that message
    if (m.cmd === 'refused text') throw refusal;
    return JSON.stringify({ ok: 1 });
  });
  await assert.rejects(bridge.invoke('refused', {}), (e) => e === refusal);
  await assert.rejects(bridge.invoke('refused text', {}), (e) => e === refusal);
  assert.deepEqual([replyFetches, fetched], [[], []]);
  assert.equal(await bridge.invoke('after', {}), 1);
});

test('a page that is leaving posts and fetches as any page: there is one way in', async () => {
  const { window, bridge, posted, fetched } = loadBridge(() => JSON.stringify({ ok: {} }));
  window.dispatch('beforeunload');
  window.dispatch('pagehide');
  await bridge.invoke('load_character', { id: 'while leaving' });
  await bridge.invoke('save_character', { id: 'a', data: { name: 'last' } });
  assert.deepEqual(posted.map((m) => m.cmd), ['load_character', 'save_character']);
  assert.deepEqual(fetched, []);
});

test('a large reply arrives deflated and is read whole, every character intact', async () => {
  const doc = { name: 'Ёжик «😀»', notes: 'строка\n'.repeat(5000) };
  const { bridge, replyFetches } = loadBridge(() => JSON.stringify({ ok: doc }));
  assert.equal(JSON.stringify(await bridge.invoke('load_character', { id: 'a' })), JSON.stringify(doc));
  assert.equal(replyFetches.length, 1);
});

test('arguments that cannot become JSON reject with the reason and post nothing', async () => {
  const { bridge, posted } = loadBridge();
  const loop = {};
  loop.self = loop;
  await assert.rejects(bridge.invoke('save_character', loop), (e) => typeof e === 'string' && /circular/i.test(e));
  assert.equal(posted.length, 0);
});

test('listeners get {event, id, payload} until they unlisten; one that throws does not stop the others', async () => {
  const { window, bridge, errors } = loadBridge();
  const seen = [];
  const unlisten = await bridge.listen('auth:logged-in', (m) => seen.push(['first', m.event, m.payload]));
  await bridge.listen('auth:logged-in', () => { throw new Error('broken listener'); });
  await bridge.listen('auth:logged-in', (m) => seen.push(['third', m.event, m.payload]));

  window.__NYMRA_EMIT__('auth:logged-in', { user: 'a' });
  window.__NYMRA_EMIT__('auth:error', { message: 'nobody listens' });
  unlisten();
  window.__NYMRA_EMIT__('auth:logged-in', { user: 'b' });

  assert.deepEqual(seen, [
    ['first', 'auth:logged-in', { user: 'a' }],
    ['third', 'auth:logged-in', { user: 'a' }],
    ['third', 'auth:logged-in', { user: 'b' }],
  ]);
  assert.equal(errors.length, 2);
  await assert.rejects(bridge.listen('x', 'not a function'), (e) => e === 'listen: handler must be a function');
});

test('closing awaits every close handler, also slow and failing ones, and skips removed ones', async () => {
  const { window, bridge } = loadBridge();
  const done = [];
  let release;
  bridge.onCloseRequested(() => new Promise((resolve) => { release = resolve; }).then(() => done.push('slow save')));
  bridge.onCloseRequested(() => { throw new Error('handler failed'); });
  bridge.onCloseRequested(() => Promise.reject(new Error('save failed')));
  const remove = bridge.onCloseRequested(() => done.push('removed'));
  remove();
  assert.equal(typeof bridge.onCloseRequested('not a function'), 'function');

  let closed = false;
  const closing = window.__NYMRA_BEFORE_CLOSE__().then((value) => { closed = value; });
  await new Promise((resolve) => setImmediate(resolve));
  assert.equal(closed, false, 'the window waits for the slow handler');
  release();
  await closing;
  assert.equal(closed, true);
  assert.deepEqual(done, ['slow save']);
});

test('an update offer downloads with progress on a channel of its own, which is dropped afterwards', async () => {
  let emitProgress;
  const { window, bridge, posted } = loadBridge((m) => {
    if (m.cmd === 'plugin:updater|check') return JSON.stringify({ ok: { version: '0.4.0', currentVersion: '0.3.0' } });
    if (m.cmd === 'plugin:updater|download') {
      emitProgress(m.args.channel);
      return JSON.stringify({ ok: null });
    }
    return JSON.stringify({ err: 'download failed' });
  });
  emitProgress = (channel) => window.__NYMRA_EMIT__(channel, { event: 'Started' });

  const offer = await bridge.updater.check();
  assert.equal(offer.version, '0.4.0');
  const events = [];
  await offer.download((e) => events.push(e));
  assert.deepEqual(events, [{ event: 'Started' }]);
  window.__NYMRA_EMIT__('updater://progress/1', { event: 'Finished' });
  assert.equal(events.length, 1, 'the channel is no longer listened to');

  await assert.rejects(offer.downloadAndInstall(() => {}), (e) => e === 'download failed');
  await offer.install().catch(() => {});
  assert.deepEqual(posted.map((m) => [m.cmd, m.args]), [
    ['plugin:updater|check', {}],
    ['plugin:updater|download', { channel: 'updater://progress/1' }],
    ['plugin:updater|download_and_install', { channel: 'updater://progress/2' }],
    ['plugin:updater|install', {}],
  ]);
});

test('the facility bridges post the platform commands the program grants', async () => {
  const { bridge, posted } = loadBridge();
  await bridge.deepLink.getCurrent();
  await bridge.process.exit();
  await bridge.process.exit(3);
  await bridge.process.relaunch();
  await bridge.opener.openUrl('https://nymra.app/x');
  assert.deepEqual(posted, [
    { cmd: 'plugin:deep-link|get_current', args: {} },
    { cmd: 'plugin:process|exit', args: { code: 0 } },
    { cmd: 'plugin:process|exit', args: { code: 3 } },
    { cmd: 'plugin:process|restart', args: {} },
    { cmd: 'plugin:opener|open_url', args: { url: 'https://nymra.app/x' } },
  ]);
});
