// The network's limits in the real window, against loopback stand-ins of the web service: a
// server that accepts and never answers ends every call with a time-out the page reads in
// Russian, while a burst of calls holds a few threads and sockets, not one each; and a plain
// http service never gets a request, so no token crosses it. The test program takes shortened
// time-outs from the environment (the program's own are 15 s, 30 s and 60 s).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { ORIGIN, WAIT_MS } from '../support/nymra_process.mjs';
import { desktopSession, sealCharacter, waitInPage } from '../support/desktop_page.mjs';
import { startWebServiceStandin } from '../support/web_service_standin.mjs';

const SAMPLE = JSON.parse(fs.readFileSync(new URL('../support/sample_character.json', import.meta.url), 'utf8'));
const DATA_HOME = process.env.XDG_DATA_HOME;
const session = desktopSession('nymra-network-');

let standin;
before(async () => {
  standin = await startWebServiceStandin({ plainHttp: true });
  sealCharacter(SAMPLE, session.work);
});
after(async () => { await standin?.close(); });

const TURN_WAIT_MS = 1500;
const SHORT = { NYMRA_TEST_CONNECT_TIMEOUT_MS: '300', NYMRA_TEST_STALL_SECONDS: '1', NYMRA_TEST_TURN_WAIT_MS: String(TURN_WAIT_MS) };
const BUSY = `network busy: no turn among the 4 network calls that run at once came within ${TURN_WAIT_MS} ms`;

// Runs `body` with a program whose API base is `apiBase`, and stops it whatever happens (the
// next test's program must be the first instance, not hand over to this one).
async function withProgram(apiBase, body) {
  const app = await startWith(apiBase);
  try {
    await body(app);
  } finally {
    await app.stop();
  }
}

async function startWith(apiBase) {
  const app = session.start([], {
    env: {
      NYMRA_TEST_API_BASE_URL: apiBase, NYMRA_TEST_WEB_BASE_URL: standin.url, NYMRA_TEST_DLC_MANIFEST_KEY: standin.publicKey,
      NYMRA_TEST_TRUST_FILE: standin.caFile, NYMRA_TEST_UPDATE_PUBKEY: standin.updateKey, ...SHORT,
    },
  });
  await app.waitForLine((line) => line === `nymra-test: load-finished ${ORIGIN}/play.html`);
  return app;
}

// Threads and open files of a running process.
const countOf = (pid, what) => fs.readdirSync(`/proc/${pid}/${what}`).length;

test('a silent server: every call ends with a time-out the page reads in Russian; 1,500 calls hold a few threads and files', () => withProgram(standin.silentUrl, async (app) => {
  // A pack installed before, so that the sheet offers it and loads it from the (silent) service.
  const themes = path.join(DATA_HOME, 'nymra-desktop', 'dlc', 'themes');
  fs.mkdirSync(themes, { recursive: true });
  fs.writeFileSync(path.join(themes, 'theme-forest.css'), '[data-theme="theme-forest"]{--bg:#102030}');
  await app.evaluate(`await window.__NYMRA__.invoke('save_session', { access: 'A-1', refresh: 'R-1' }); return null`);
  // The sheet asks for its packs as it starts: start it again, signed in.
  const start = app.lines.length;
  await app.evaluate(`location.reload(); return null`);
  await app.waitForLoadAfter(start, '/play.html');
  await waitInPage(app, `window.NymraTheme && window.NymraTheme.list().some((t) => t.id === 'theme-forest')`);

  // The pack chosen in the sheet: the manifest's fetch times out and the dialog says so.
  await app.evaluate(`window.NymraTheme.set('theme-forest'); return null`);
  const told = await waitInPage(app, `(() => { const m = document.querySelector('.nymra-modal .modal__body'); return m && m.textContent; })()`);
  assert.equal(told, 'Пакет темы «Волшебный лес» отклонён: сервер не ответил вовремя. Оставлена прежняя тема.', 'the dialog says the service did not answer in time');

  // The update check (the banner reads "timed out" as "сервер обновлений не ответил вовремя").
  const check = await app.evaluate(`return await window.__NYMRA__.updater.check().then(() => 'offered', (e) => String(e && e.message !== undefined ? e.message : e))`);
  assert.ok(check.startsWith(`update check: error sending request for url (${standin.silentUrl}/api/update/manifest.json): timed out: `), check);

  await app.gotoBlank();
  const pid = app.child.pid;
  const before = { threads: countOf(pid, 'task'), files: countOf(pid, 'fd') };
  const calls = 1500;
  await app.evaluate(`
    window.__ended = [];
    for (let i = 0; i < ${calls}; i++) {
      window.__NYMRA__.invoke('fetch_dlc_manifest', {}).then(() => window.__ended.push('answered'), (e) => window.__ended.push(String(e)));
    }
    return null;`);
  // Watches the program's threads and open files every 50 ms (the peaks) until every call has
  // ended, within the bound of every wait on the program.
  const most = { ...before };
  const deadline = Date.now() + WAIT_MS;
  for (;;) {
    most.threads = Math.max(most.threads, countOf(pid, 'task'));
    most.files = Math.max(most.files, countOf(pid, 'fd'));
    const endedCount = await app.evaluate(`return window.__ended.length`);
    if (endedCount === calls) break;
    if (Date.now() > deadline) throw new Error(`only ${endedCount} of ${calls} calls ended within ${WAIT_MS} ms`);
    await new Promise((r) => setTimeout(r, 50));
  }
  const ended = await app.evaluate(`return window.__ended`);
  const timedOut = `manifest req: error sending request for url (${standin.silentUrl}/api/dlc/manifest): timed out: `;
  console.log(`${calls} calls: threads ${before.threads} -> at most ${most.threads}, open files ${before.files} -> at most ${most.files}; ` +
    `${ended.filter((e) => e === BUSY).length} got no turn, ${standin.silentConnections()} connections reached the silent server`);
  const odd = ended.filter((e) => !e.startsWith(timedOut) && e !== BUSY);
  assert.deepEqual(odd.slice(0, 5), [], `every call ends with the time-out or the busy refusal (${odd.length} others)`);
  // Four calls at a time, each on a thread of its own with one socket, and the thread that tells
  // the late ones; the rest of the growth is WebKit's and GLib's own (about ten of each seen),
  // where a thread and a socket for each call would add a thousand.
  assert.ok(most.threads - before.threads <= 48, `threads grew from ${before.threads} to ${most.threads}`);
  assert.ok(most.files - before.files <= 96, `open files grew from ${before.files} to ${most.files}`);
  assert.ok(ended.some((e) => e.startsWith(timedOut)), 'the calls that got a turn timed out');
  assert.ok(ended.some((e) => e === BUSY), 'the calls that got no turn were told so');
  assert.ok(standin.silentConnections() < calls / 4, `${standin.silentConnections()} connections reached the silent server`);
  // The window lives on and answers.
  assert.deepEqual(await app.evaluate(`return await window.__NYMRA__.invoke('test_echo', { text: 'жив', extra: 1 })`), { text: 'жив', extra: 1 },
    'the window still answers after the burst');
}));

test('a server that takes the request and stays silent: the call ends once nothing has come for the stall time', () => withProgram(standin.url, async (app) => {
  standin.reset();
  const pair = standin.issuePair();
  await app.gotoBlank();
  await app.evaluate(`await window.__NYMRA__.invoke('save_session', ${JSON.stringify(pair)}); return null`);
  standin.script('GET', '/api/dlc/manifest', { hang: true });
  const failure = await app.evaluate(`return await window.__NYMRA__.invoke('fetch_dlc_manifest', {}).then(() => 'answered', (e) => String(e))`);
  assert.ok(failure.startsWith(`manifest req: error sending request for url (${standin.url}/api/dlc/manifest): timed out: `), failure);
  const asked = standin.requests.filter((r) => r.pathname === '/api/dlc/manifest' && r.headers.authorization === `Bearer ${pair.access}`);
  assert.equal(asked.length, 1, 'the call reached the server once');
}));

test('a plain http service gets no request: no token and no code cross it', () => withProgram(standin.plainUrl, async (app) => {
  standin.reset();
  const pair = standin.issuePair();
  standin.setPacks([{ id: 'theme-forest', title: 'Forest', category: 'theme', css: ':root{}' }]);
  await app.gotoBlank();
  const answers = await app.evaluate(`
    const invoke = (command, args) => window.__NYMRA__.invoke(command, args).then(() => 'answered', (e) => String(e));
    await window.__NYMRA__.invoke('save_session', ${JSON.stringify(pair)});
    return [await invoke('fetch_dlc_manifest', {}), await invoke('load_dlc_theme', { packId: 'theme-forest' })];`);
  const refused = (route) => `manifest req: error sending request for url (${standin.plainUrl}${route}): refused: the service's address is not https, and no secret goes over plain http`;
  assert.deepEqual(answers, [refused('/api/dlc/manifest'), refused('/api/dlc/manifest')], 'the list and the pack are both refused at the manifest: its address is not https');
  assert.deepEqual(standin.requests, [], 'no request reached the plain http service');
}));
