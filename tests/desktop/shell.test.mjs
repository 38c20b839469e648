// The real desktop program in a real window under Xvfb: the first page, the page bridge,
// a second start with a deep link, and closing the window.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { startNymra, runNymra, ORIGIN } from '../support/nymra_process.mjs';
import { waitInPage } from '../support/desktop_page.mjs';

const app = startNymra();
after(() => app.stop());

// A page script that posts a text by hand, as any page could, and fetches the answer by the
// ticket the handler answers with (the answer's text, inflated when it came deflated).
const POST_RAW = `const postRaw = async (text) => {
  const ticket = await window.webkit.messageHandlers.nymra.postMessage(text);
  if (typeof ticket !== 'number') throw new Error('the handler answered ' + typeof ticket + ', not a ticket');
  const response = await fetch('/__bridge__?reply=' + ticket);
  if (response.headers.get('X-Nymra-Body') !== 'deflate') return response.text();
  return new Response(response.body.pipeThrough(new DecompressionStream('deflate'))).text();
};`;

function windowsNamedNymra() {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Nymra$'], { encoding: 'utf8' }).trim().split('\n').filter(Boolean);
  } catch {
    return [];  // xdotool exits 1 when nothing matches
  }
}

test('the window "main" opens on /play.html with the bridge in place', async () => {
  const first = await app.waitForLoad();
  assert.equal(first, `nymra-test: load-finished ${ORIGIN}/play.html`);
  // The rest runs on an empty page of the same origin, out of the front end's way.
  await app.gotoBlank();
  const page = await app.evaluate(`return { bridge: typeof window.__NYMRA__.invoke + typeof window.__NYMRA__.listen,
    writable: Object.getOwnPropertyDescriptor(window, '__NYMRA__').writable }`);
  assert.deepEqual(page, { bridge: 'functionfunction', writable: false });
  const ids = windowsNamedNymra();
  assert.equal(ids.length, 1);
  const geometry = execFileSync('xdotool', ['getwindowgeometry', ids[0]], { encoding: 'utf8' });
  assert.match(geometry, /Geometry: 1280x800/);
});

test('invoke reaches the command handler and its answers come back', async () => {
  assert.deepEqual(
    await app.evaluate(`return await window.__NYMRA__.invoke('test_echo', { text: 'Привет', extra: { a: [1, null] } })`),
    { text: 'Привет', extra: { a: [1, null] } });
  // A task command answers from the runtime, and its event reaches the page's listener.
  assert.deepEqual(await app.evaluate(`
    const seen = new Promise((resolve) => window.__NYMRA__.listen('test:echoed', (e) => resolve(e.payload)));
    const answer = await window.__NYMRA__.invoke('test_echo_task', { text: 'из задачи' });
    return [answer, await seen];`), ['из задачи', 'из задачи']);

  const rejections = await app.evaluate(`
    const reason = (p) => p.then(() => 'resolved', (e) => e);
    return [
      await reason(window.__NYMRA__.invoke('no_such_command', {})),
      await reason(window.__NYMRA__.invoke('Test_echo', { text: 'x', extra: 1 })),
      await reason(window.__NYMRA__.invoke('test_echo', { extra: 1 })),
      await reason(window.__NYMRA__.invoke('test_echo', { text: 7, extra: 1 })),
      await reason(window.__NYMRA__.invoke('test_echo', new Uint8Array([1, 2]))),
      await reason(window.__NYMRA__.invoke('plugin:window|set_title', { title: 'x' })),
      await reason(window.__NYMRA__.opener.openUrl('https://example.org/')),
      await reason(window.__NYMRA__.updater.check()),
    ];`);
  assert.deepEqual(rejections, [
    'Command no_such_command not found',
    'Command Test_echo not found',
    'invalid args `text` for command `test_echo`: command test_echo missing required key text',
    'invalid args `text` for command `test_echo`: invalid type: integer `7`, expected a string',
    'invalid args `text` for command `test_echo`: command test_echo expected a value for key text but the IPC call used a bytes payload',
    'plugin:window|set_title not allowed on window "main": the command is not granted',
    'Not allowed to open url https://example.org/: it is outside the scope of plugin:opener|open_url',
    'updates are off in this build: it carries no update key',
  ]);
});

const NOT_A_TICKET = { err: 'refused: the bridge\'s address only hands over answers by their ticket' };

test('a request to the bridge is read from its address only: no body a page can post ends the program', async () => {
  // WebKit ends the program when asked for a body with a Blob in it, whatever its type says.
  const answers = await app.evaluate(`
    const message = JSON.stringify({ cmd: 'test_echo', args: { text: 'x', extra: 1 } });
    const post = (body, headers = {}) => fetch('/__bridge__', { method: 'POST', body, headers }).then((r) => r.json());
    const form = new FormData();
    form.append('file', new Blob([message], { type: 'text/plain' }));
    return [
      await post(new Blob([message], { type: 'text/plain' })),
      await post(new Blob([message]), { 'Content-Type': 'text/plain' }),
      await post(form),
      await post(new TextEncoder().encode(message).buffer, { 'Content-Type': 'text/plain' }),
      await post(message),
      await post('x'.repeat(128 * 1024 * 1024)),
      await fetch('/__bridge__').then((r) => r.json()),
      await window.__NYMRA__.invoke('test_echo', { text: 'после', extra: 2 }),
    ];`);
  assert.deepEqual(answers, [...Array(7).fill(NOT_A_TICKET), { text: 'после', extra: 2 }]);
  assert.equal(app.child.exitCode, null, 'the program is still running');
});

test('the bridge\'s address runs no command: markup alone, or a script, cannot reach one through it', async () => {
  // Any page can make the window fetch an address without a script: an image, a style sheet
  // (a theme pack's CSS is one). Such a fetch of the bridge's address must change nothing.
  const kept = { identity: { name: 'Хранимый' } };
  const address = (message) => '/__bridge__?' + encodeURIComponent(JSON.stringify(message));
  const save = address({ cmd: 'save_character', args: { id: 'kept', data: { identity: { name: 'Чужой' } } } });
  const remove = address({ cmd: 'delete_character', args: { id: 'kept' } });
  // The style's image is asked for as the element is laid out; a later image of the same
  // address comes after it.
  const answers = await app.evaluate(`
    await window.__NYMRA__.invoke('save_character', { id: 'kept', data: ${JSON.stringify(kept)} });
    const image = new Image();
    const imageDone = new Promise((resolve) => { image.onload = image.onerror = resolve; });
    image.src = ${JSON.stringify(save)};
    document.body.appendChild(image);
    const styled = document.createElement('div');
    styled.style.cssText = 'width: 10px; height: 10px; background-image: url("${remove}")';
    document.body.appendChild(styled);
    const shown = getComputedStyle(styled).backgroundImage + styled.offsetWidth;
    await imageDone;
    const after = new Image();
    await new Promise((resolve) => { after.onload = after.onerror = resolve; after.src = ${JSON.stringify(remove)} + '&after'; });
    const ask = (message) => fetch(${JSON.stringify('/__bridge__?')} + encodeURIComponent(JSON.stringify(message))).then((r) => r.json());
    return {
      styled: shown.includes('delete_character'),
      back: await window.__NYMRA__.invoke('load_character', { id: 'kept' }),
      list: await window.__NYMRA__.invoke('list_characters', {}),
      refusals: [await fetch(${JSON.stringify(save)}).then((r) => r.json()), await fetch(${JSON.stringify(remove)}).then((r) => r.json()),
        await ask({ cmd: 'plugin:process|exit', args: {} }), await ask({ cmd: 'load_character', args: { id: 'kept' } }),
        await ask({ cmd: 'test_echo', args: { text: 'x', extra: 1 } })],
    };`);
  await app.evaluate(`return await window.__NYMRA__.invoke('delete_character', { id: 'kept' })`);
  assert.ok(answers.styled, 'the style names the delete address');
  assert.deepEqual(answers.back, kept, 'the stored character is as it was');
  assert.ok(answers.list.some((entry) => JSON.stringify(entry).includes('kept')), JSON.stringify(answers.list));
  // The same addresses asked by a script, a load and an echo among them: the refusal's text.
  assert.deepEqual(answers.refusals, Array(5).fill(NOT_A_TICKET));
  assert.equal(app.child.exitCode, null);
});

test('a burst of a thousand calls with a save among them: every call gets its own answer', async () => {
  const answers = await app.evaluate(`
    const invoke = window.__NYMRA__.invoke;
    const calls = [];
    for (let i = 0; i < 1000; i++) {
      if (i === 500) calls.push(invoke('save_character', { id: 'burst', data: { identity: { name: 'Посреди' } } }));
      else if (i % 2) calls.push(invoke('list_characters', {}));
      else calls.push(invoke('test_echo', { text: 'вызов ' + i, extra: i }));
    }
    const settled = await Promise.allSettled(calls);
    const wrong = [];
    settled.forEach((outcome, i) => {
      const expected = i === 500 ? null : i % 2 ? undefined : { extra: i, text: 'вызов ' + i };
      const ok = outcome.status === 'fulfilled' &&
        (expected === undefined ? Array.isArray(outcome.value) : JSON.stringify(outcome.value) === JSON.stringify(expected));
      if (!ok) wrong.push(i + ': ' + JSON.stringify(outcome));
    });
    const back = await invoke('load_character', { id: 'burst' });
    await invoke('delete_character', { id: 'burst' });
    return { wrong: wrong.slice(0, 10), count: wrong.length, back };`);
  assert.deepEqual(answers, { wrong: [], count: 0, back: { identity: { name: 'Посреди' } } });
});

test('a page that posts past the bound of calls waiting is refused at once; its answers go with the page', async () => {
  // Ten thousand calls whose answers this page never fetches: the next is refused before it
  // runs, with the refusal's text. Another page can call again.
  await app.gotoBlank();
  const answers = await app.evaluate(`
    const channel = window.webkit.messageHandlers.nymra;
    const tickets = [];
    for (let i = 0; i < 10000; i++) tickets.push(channel.postMessage('{"cmd":"test_echo","args":{"text":"x","extra":' + i + '}}'));
    const settled = await Promise.allSettled(tickets);
    const refusedEarly = settled.filter((s) => s.status !== 'fulfilled').length;
    const refusal = await window.__NYMRA__.invoke('save_character', { id: 'refused', data: {} }).then(() => 'resolved', (e) => e);
    const firstAnswer = await fetch('/__bridge__?reply=' + settled[0].value).then((r) => r.json());
    return { refusedEarly, refusal, firstAnswer };`);
  assert.deepEqual(answers, {
    refusedEarly: 0,
    refusal: 'refused: too many calls wait for their answers; try again once they are answered',
    firstAnswer: { ok: { text: 'x', extra: 0 } },
  });
  await app.gotoBlank();
  assert.deepEqual(await app.evaluate(`return [await window.__NYMRA__.invoke('list_characters', {}),
    await window.__NYMRA__.invoke('test_echo', { text: 'снова', extra: 1 })]`), [[], { text: 'снова', extra: 1 }]);
});

test('a posted text is read with its length: a NUL inside it makes it malformed', async () => {
  const answers = await app.evaluate(`
    ${POST_RAW}
    const post = async (text) => JSON.parse(await postRaw(text));
    return [
      await post('{"cmd":"list_characters","args":{}}\\u0000junk'),
      await post('{"cmd":"list_characters","args":{}}\\u0000'),
      await post('{"cmd":"test_echo","args":{"text":"a\\u0000b","extra":1}}'),
      await post('{"cmd":"list_characters","args":{}} x'),
      await post('{"cmd":"test_echo","args":{"text":"a\\\\u0000b","extra":1}}'),
    ];`);
  const malformed = { err: 'malformed bridge message' };
  assert.deepEqual(answers, [malformed, malformed, malformed, malformed, { ok: { text: 'a\u0000b', extra: 1 } }]);
  // The test program's own script input reads on after a line with a raw NUL byte in it.
  app.child.stdin.write("window.__beforeNul = 'seen'; //\0 the rest of a comment\n");
  assert.equal(await app.evaluate(`return window.__beforeNul`), 'seen');
});

test('an argument nested past the reader\'s 128 levels is refused, however deep: the program keeps running', async () => {
  const answers = await app.evaluate(`
    ${POST_RAW}
    const echo = (levels) => '{"cmd":"test_echo","args":{"text":"x","extra":' + '['.repeat(levels) + ']'.repeat(levels) + '}}';
    return [await postRaw(echo(100000)), await postRaw(echo(129)), await postRaw(echo(128))];`);
  const tooDeep = JSON.stringify({ err: 'nesting deeper than 128 levels at line 1 column 129' });
  assert.deepEqual(answers, [tooDeep, tooDeep, '{"ok":{"extra":' + '['.repeat(128) + ']'.repeat(128) + ',"text":"x"}}']);
  assert.equal(app.child.exitCode, null, 'the program is still running');
});

test('a message past 16 MiB is refused unread; one at the limit is read; the address takes none', async () => {
  const answers = await app.evaluate(`
    const limit = 16 * 1024 * 1024;
    const padded = (bytes) => '{"cmd":"test_echo","args":{"text":"' + 'x'.repeat(bytes) + '","extra":1}}';
    const room = limit - padded(0).length;
    ${POST_RAW}
    const post = async (text) => JSON.parse(await postRaw(text));
    return [
      (await post(padded(room))).ok.text.length === room,
      await post(padded(room + 1)),
      await fetch('/__bridge__?' + padded(room + 1)).then((r) => r.json()),
    ];`);
  const tooLarge = { err: 'bridge message too large: the limit is 16 MiB' };
  assert.deepEqual(answers, [true, tooLarge, NOT_A_TICKET]);
});

test('a posted message is answered by a ticket, and its answer is fetched by that ticket once', async () => {
  const answers = await app.evaluate(`
    const ticket = await window.webkit.messageHandlers.nymra.postMessage('{"cmd":"test_echo","args":{"text":"т","extra":1}}');
    const get = async (query) => (await fetch('/__bridge__?' + query)).json();
    const first = await get('reply=' + ticket);
    return [Number.isSafeInteger(ticket) && ticket > 0, first, await get('reply=' + ticket), await get('reply=' + (ticket + 1)),
      await get('reply=12ab'), await get('reply=')];`);
  const unknown = { err: 'unknown reply ticket' };
  assert.deepEqual(answers, [true, { ok: { text: 'т', extra: 1 } }, unknown, unknown, NOT_A_TICKET, NOT_A_TICKET]);
});

// The program's peak resident memory (kB).
const peakMemory = (pid) => Number(/VmHWM:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);

test('a posted message far past the limit is refused by its length, before the program copies it', async () => {
  const megabytes = 64;
  const before = peakMemory(app.child.pid);
  const answer = await app.evaluate(`
    ${POST_RAW}
    return JSON.parse(await postRaw('x'.repeat(${megabytes} * 1024 * 1024)));`);
  assert.deepEqual(answer, { err: 'bridge message too large: the limit is 16 MiB' });
  // WebKit itself holds the message as it arrives and as a script string (a copy each); the
  // program's own copies of it (its text, and that text's UTF-8 room) would come on top.
  const grown = (peakMemory(app.child.pid) - before) / 1024;
  assert.ok(grown < 2.5 * megabytes, `the peak grew by ${Math.round(grown)} MiB for a ${megabytes} MiB message`);
});

test('hostile page requests are answered with the landing page and nothing breaks', async () => {
  const landing = await app.evaluate(`return await (await fetch('/index.html')).text()`);
  const answers = await app.evaluate(`
    const out = [];
    for (const p of ['/wizard/..%2Fplay.html', '/%2e%2e/%2e%2e/etc/passwd', '/play.html%00.js', '/%00', '/%ZZ%', '/no/such/file.js']) {
      const r = await fetch(p);
      out.push([r.status, await r.text()]);
    }
    const play = await fetch('/play%2Ehtml');
    out.push([play.status, play.headers.get('content-type')]);
    return out;`);
  for (const [status, body] of answers.slice(0, -1)) {
    assert.equal(status, 200);
    assert.equal(body, landing);
  }
  assert.deepEqual(answers.at(-1), [200, 'text/html; charset=utf-8']);
  // The window never leaves the program's own origin.
  await app.evaluate(`location.href = 'https://example.org/'; return null`);
  await app.waitForLine((line) => line === 'nymra-test: navigation-asked https://example.org/');
  assert.equal(await app.evaluate(`return location.origin`), ORIGIN);
  assert.equal(app.child.exitCode, null);
});

test('a raw page message nested without bound is answered with the nesting error', async () => {
  // The page can post any text, not only what invoke() makes: a message nested far deeper
  // than any document gets the store's nesting error like one just past the limit.
  const answers = await app.evaluate(`
    ${POST_RAW}
    const post = (depth) => postRaw(
      '{"cmd":"save_character","args":{"id":"deep","data":{"a":' + '['.repeat(depth) + ']'.repeat(depth) + '}}}');
    return [JSON.parse(await post(200)), JSON.parse(await post(90000)), await window.__NYMRA__.invoke('list_characters', {})];`);
  assert.deepEqual(answers, [
    { err: 'json: nesting deeper than 128 levels' },
    { err: 'json: nesting deeper than 128 levels' },
    [],
  ]);
  assert.equal(app.child.exitCode, null);
});

test('the data folder and the web view storage are the user\'s alone', async () => {
  const dataHome = process.env.XDG_DATA_HOME;
  assert.ok(dataHome, 'the tests run with a data home of their own');
  await app.evaluate(`return await window.__NYMRA__.invoke('save_character', { id: 'modes', data: {} })`);
  for (const folder of ['nymra-desktop', 'nymra-desktop/webview', 'nymra-desktop/characters']) {
    assert.equal((fs.statSync(path.join(dataHome, folder)).mode & 0o777).toString(8), '700', folder);
  }
  await app.evaluate(`return await window.__NYMRA__.invoke('delete_character', { id: 'modes' })`);
});

// What the store gives back: keys in UTF-8 byte order at every level.
function sortedKeys(value) {
  if (Array.isArray(value)) return value.map(sortedKeys);
  if (value === null || typeof value !== 'object') return value;
  const keys = Object.keys(value).sort((a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)));
  return Object.fromEntries(keys.map((k) => [k, sortedKeys(value[k])]));
}

test('a character of a megabyte goes through the page both ways as the store keeps it, every character intact', async () => {
  const inventory = [];
  for (let i = 0; JSON.stringify(inventory).length < 1024 * 1024; i++) {
    inventory.push({ zeta: i, name: `Верёвка шёлковая «${i}»`, 'a"b': 'ключ с кавычкой', é: 'é',
      notes: 'строка\nвторая\t"кавычки" \\ \u2028 😀 \u0001 \u007f', weight: i / 4, alpha: null, big: 12345678901234 + i });
  }
  const doc = { schema_version: 1, identity: { name: 'Ёжик', tags: ['ǅ', '€', ''] }, inventory, tiny: 1.5e-7 };
  const back = await app.evaluate(`
    await window.__NYMRA__.invoke('save_character', { id: 'large', data: ${JSON.stringify(doc)} });
    const back = await window.__NYMRA__.invoke('load_character', { id: 'large' });
    await window.__NYMRA__.invoke('delete_character', { id: 'large' });
    return JSON.stringify(back);`);
  assert.equal(back, JSON.stringify(sortedKeys(doc)));

  // A message written by hand: repeated keys keep their last value, white space is no matter.
  const repeated = await app.evaluate(`
    ${POST_RAW}
    const post = postRaw;
    const saved = JSON.parse(await post('{ "cmd" : "save_character", "args" : { "id" : "dup", "data" : { "b" : 1, "a" : { "k" : 1, "k" : [ 2 ] }, "b" : "Б" } } }'));
    const back = await window.__NYMRA__.invoke('load_character', { id: 'dup' });
    await window.__NYMRA__.invoke('delete_character', { id: 'dup' });
    return [saved, JSON.stringify(back), JSON.parse(await post('{"cmd":"save_character","args":{"id":"x","data":[1,]}}'))];`);
  assert.deepEqual(repeated, [{ ok: null }, '{"a":{"k":[2]},"b":"Б"}', { err: 'malformed bridge message' }]);
});

test('a text holding half a surrogate pair saves through the window and loads back with U+FFFD in its place', async () => {
  // JSON.stringify writes a lone surrogate as its escape; the page holds such a text when a
  // name is cut inside an emoji.
  const doc = { identity: { name: 'Ёжик \ud83d' }, notes: ['\ude00 хвост', 'целый 😀'], '\ud800': 1 };
  const answers = await app.evaluate(`
    const doc = ${JSON.stringify(doc)};
    const saved = await window.__NYMRA__.invoke('save_character', { id: 'half', data: doc });
    const echoed = await window.__NYMRA__.invoke('test_echo', { text: 'кусок \\ud83d', extra: ['\\udc00'] });
    return [saved, await window.__NYMRA__.invoke('load_character', { id: 'half' }), echoed];`);
  const mended = { '\ufffd': 1, identity: { name: 'Ёжик \ufffd' }, notes: ['\ufffd хвост', 'целый 😀'] };
  assert.deepEqual(answers, [null, mended, { text: 'кусок \ufffd', extra: ['\ufffd'] }]);
});

test('a second start hands its nymra: link to the running instance and exits with 0', async () => {
  await app.evaluate(`window.__links = []; await window.__NYMRA__.listen('deep-link://new-url', (e) => window.__links.push(e.payload)); return null`);
  const later = await runNymra(['NYMRA://auth?state=s1&code=c1']);
  assert.equal(later.code, 0, later.output);
  // The link comes once the running instance has handled the hand-over, which on a loaded
  // machine can be long after the later start has ended: wait for it, bounded by WAIT_MS.
  await waitInPage(app, `window.__links.length > 0`);
  const links = await app.evaluate(`return { links: window.__links, current: await window.__NYMRA__.deepLink.getCurrent() };`);
  assert.deepEqual(links, { links: [['nymra://auth?state=s1&code=c1']], current: ['nymra://auth?state=s1&code=c1'] });
  assert.equal(windowsNamedNymra().length, 1, 'no second window');
  // A later start without a link only hands over.
  assert.equal((await runNymra([])).code, 0);
});

test('closing the window ends the process with 0', async () => {
  const [id] = windowsNamedNymra();
  execFileSync(process.env.CLOSE_WINDOW_BIN || 'build/tests/close_window', [id]);
  const { code } = await app.exited;
  assert.equal(code, 0);
});

test('after a restart the text saved with half a surrogate pair loads as it was saved', async () => {
  const again = startNymra();
  try {
    await again.waitForLoad();
    await again.gotoBlank();
    const back = await again.evaluate(`
      const back = await window.__NYMRA__.invoke('load_character', { id: 'half' });
      await window.__NYMRA__.invoke('delete_character', { id: 'half' });
      return back;`);
    assert.deepEqual(back, { '\ufffd': 1, identity: { name: 'Ёжик \ufffd' }, notes: ['\ufffd хвост', 'целый 😀'] });
    await again.evaluate(`window.__NYMRA__.process.exit(0); return null`).catch(() => {});
    assert.equal((await again.exited).code, 0);
  } finally {
    await again.stop();
  }
});

test('a first start keeps its link as the current link; the page can end the process', async () => {
  const cold = startNymra(['nymra://auth?state=cold&code=c']);
  try {
    await cold.waitForLoad();
    await cold.gotoBlank();
    assert.deepEqual(await cold.evaluate(`return await window.__NYMRA__.deepLink.getCurrent()`),
      ['nymra://auth?state=cold&code=c']);
    await cold.evaluate(`window.__NYMRA__.process.exit(0); return null`).catch(() => {});
    assert.equal((await cold.exited).code, 0);
  } finally {
    await cold.stop();
  }
});
