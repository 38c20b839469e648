// The window's content policy in the real window: a theme pack from the stand-in of the web
// service (signed, downloaded, installed) still colours the sheet, but its @import, outside
// font, images and attribute-selector probe load nothing; page script reaches no other host
// and runs no inline script or eval; the sheet, the wizard, the spellbook and the dice kit
// work under the policy without one refusal. A loopback server records every hit it gets.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { startNymra, ORIGIN, WAIT_MS } from '../support/nymra_process.mjs';
import { startWebServiceStandin, packContent } from '../support/web_service_standin.mjs';
import { waitInPage } from '../support/desktop_page.mjs';

const BIN = process.env.NYMRA_TEST_PROGRAM || path.resolve('build/tests/nymra_test_program');
const SEALER = path.join(process.env.NYMRA_BINARY_DIR || path.resolve('build'), 'sheet_sealer');

// An outside host as far as the page can tell: it answers everything and records the path.
function startRecorder() {
  const hits = [];
  const server = http.createServer((req, res) => {
    hits.push(req.url);
    const css = req.url.endsWith('.css');
    res.writeHead(200, { 'Content-Type': css ? 'text/css' : 'application/octet-stream', 'Access-Control-Allow-Origin': '*' });
    res.end(css ? 'body { outline: 9px solid red; }' : '');
  });
  return new Promise((ok) => server.listen(0, '127.0.0.1', () => ok({
    url: `http://127.0.0.1:${server.address().port}`, hits, close: () => new Promise((done) => server.close(done)),
  })));
}

let recorder;
let standin;
let app;
// The program's console: the policy's refusals show there ("Refused to …").
const refusals = () => app.lines.filter((l) => /Refused to|Content Security Policy/.test(l));

before(async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'nymra-policy-'));
  fs.copyFileSync(new URL('../support/sample_character.json', import.meta.url), path.join(dir, 'character.json'));
  execFileSync(SEALER, [path.join(dir, 'character.json')], { stdio: 'pipe' });
  fs.rmSync(dir, { recursive: true, force: true });
  recorder = await startRecorder();
  standin = await startWebServiceStandin();
  app = startNymra([], {
    bin: BIN,
    env: {
      NYMRA_TEST_API_BASE_URL: standin.url, NYMRA_TEST_WEB_BASE_URL: standin.url,
      NYMRA_TEST_DLC_MANIFEST_KEY: standin.publicKey, NYMRA_TEST_TRUST_FILE: standin.caFile,
    },
  });
  assert.equal(await app.waitForLoad(), `nymra-test: load-finished ${ORIGIN}/play.html`);
});
after(async () => {
  await app?.stop();
  await standin?.close();
  await recorder?.close();
});

// Collects the page's policy violations from now on as [directive, blocked URL]. The page
// listens once: a second listener would count every violation twice.
const RECORD_VIOLATIONS = `window.__violations = [];
  if (!window.__recordingViolations) {
    window.__recordingViolations = true;
    document.addEventListener('securitypolicyviolation', (e) => window.__violations.push([e.effectiveDirective, e.blockedURI]));
  }`;

test('the pages, their scripts and the dice kit run under the policy without one refusal', async () => {
  const policy = await app.evaluate(`const r = await fetch('/play.html'); return r.headers.get('content-security-policy')`);
  assert.match(policy, /^default-src 'self'; script-src 'self' 'wasm-unsafe-eval';/);

  await waitInPage(app, `document.querySelector('#char-name') && document.querySelector('#char-name').textContent.trim()`);
  // The dice kit: its module, the physics worker (blob:) and WebAssembly, its textures.
  const dice = await app.evaluate(`
    const started = Date.now();
    while (!(window.NymraDiceTray && document.querySelector('#dice-picker .ndice'))) {
      if (Date.now() - started > ${WAIT_MS}) throw new Error('the tray never appeared');
      await new Promise((r) => setTimeout(r, 100));
    }
    await NymraDiceTray.DiceTray.init();
    document.querySelector('#dice-picker [data-sides="20"]').click();
    document.querySelector('#dt-btn-roll').click();
    while (NymraRollLog.RollLog.getAll().length < 1) {
      if (Date.now() - started > ${WAIT_MS}) throw new Error('the throw never landed');
      await new Promise((r) => setTimeout(r, 100));
    }
    return { mode: NymraDiceTray.DiceTray.getState().mode, webgl: NymraDiceTray.hasWebGL() };`);
  if (dice.webgl) assert.equal(dice.mode, 'webgl', 'with WebGL the kit throws 3D dice under the policy');

  for (const [page, ready] of [
    ['/wizard?mode=create', `document.querySelectorAll('#wz-progress > *').length > 0 && !/Загрузка/.test(document.querySelector('#wz-main').textContent)`],
    ['/spellbook', `document.querySelectorAll('#sb-list > *').length > 0`],
    ['/play', `document.querySelector('#char-name') && document.querySelector('#char-name').textContent.trim()`],
  ]) {
    const start = app.lines.length;
    app.child.stdin.write(`navigate ${page}\n`);
    await app.waitForLine((l) => app.lines.lastIndexOf(l) >= start && l.startsWith(`nymra-test: load-finished ${ORIGIN}${page.split('?')[0]}`));
    await waitInPage(app, ready);
  }
  assert.deepEqual(refusals(), []);
});

test('a theme pack still colours the sheet, but its @import, outside font and images load nothing', async () => {
  const css = [
    `@import url("${recorder.url}/import.css");`,
    `@font-face { font-family: "Outside"; src: url("${recorder.url}/font.woff2"); }`,
    '[data-theme="theme-leak"] { --bg: #203040; --accent: #40a060; }',
    `[data-theme="theme-leak"] body { font-family: "Outside", serif; background-image: url("${recorder.url}/bg.png"); }`,
    `[data-theme="theme-leak"] input[value^="s"] { background-image: url("${recorder.url}/leak-s"); }`,
  ].join('\n');
  standin.setPacks([{ id: 'theme-leak', title: 'Leak', category: 'theme', content: packContent('theme-leak', css) }]);
  const pair = standin.issuePair();
  await app.evaluate(`await window.__NYMRA__.invoke('save_session', ${JSON.stringify(pair)}); return null`);
  // The theme module asks for the packs on offer when the sheet starts: start it again.
  const start = app.lines.length;
  app.child.stdin.write('navigate /play.html\n');
  await app.waitForLoadAfter(start, '/play.html');
  await waitInPage(app, `window.NymraTheme && window.NymraTheme.list().some((t) => t.id === 'theme-leak')`);
  await app.evaluate(`${RECORD_VIOLATIONS}
    const probe = document.createElement('input');
    probe.setAttribute('value', 'secret');
    document.body.append(probe);
    window.NymraTheme.set('theme-leak');
    return null;`);
  await waitInPage(app, `document.documentElement.getAttribute('data-theme') === 'theme-leak'`);
  const look = await app.evaluate(`const s = getComputedStyle(document.documentElement);
    return [s.getPropertyValue('--bg').trim(), s.getPropertyValue('--accent').trim()]`);
  assert.deepEqual(look, ['#203040', '#40a060'], 'the pack\'s colours apply');

  // Each outside address is refused by the policy (and so never asked for).
  const refused = await waitInPage(app, `(() => {
    const urls = window.__violations.map(([, url]) => url);
    const wanted = ['/import.css', '/font.woff2', '/bg.png', '/leak-s'];
    return wanted.every((p) => urls.some((u) => u.endsWith(p))) && window.__violations;
  })()`);
  assert.ok(refused.some(([d, u]) => d.startsWith('style-src') && u.endsWith('/import.css')), JSON.stringify(refused));
  assert.ok(refused.some(([d, u]) => d === 'font-src' && u.endsWith('/font.woff2')), JSON.stringify(refused));
  assert.ok(refused.some(([d, u]) => d === 'img-src' && u.endsWith('/leak-s')), JSON.stringify(refused));
  assert.deepEqual(recorder.hits, []);
});

test('page script reaches no other host and runs no inline script or eval', async () => {
  // WebKit reports each refusal on its own time (the image's and the frame's after their loads
  // were asked for), and late ones of the pack before may come among them: the page waits for
  // the refusal of each of its own actions, not for a number of reports. WebKit names only the
  // origin of a refused frame. (The script is sent as one line: no comments in it.)
  const outcome = await app.evaluate(`${RECORD_VIOLATIONS}
    const out = {};
    out.fetch = await fetch('${recorder.url}/fetch').then(() => 'answered', () => 'refused');
    out.beacon = (() => { try { return navigator.sendBeacon('${recorder.url}/beacon', 'x'); } catch (e) { return 'threw'; } })();
    out.eval = (() => { try { return eval('1 + 1'); } catch (e) { return e.name; } })();
    out.fn = (() => { try { return new Function('return 2')(); } catch (e) { return e.name; } })();
    window.__inline = false;
    const script = document.createElement('script');
    script.textContent = 'window.__inline = true';
    document.head.append(script);
    const image = new Image();
    image.src = '${recorder.url}/pixel.png';
    const frame = document.createElement('iframe');
    frame.src = '${recorder.url}/frame.html';
    document.body.append(frame);
    const ours = [['connect-src', '${recorder.url}/fetch'], ['frame-src', '${recorder.url}'], ['img-src', '${recorder.url}/pixel.png'], ['script-src', '']];
    const reported = () => ours.every(([d, u]) => window.__violations.some(([vd, vu]) => vd.startsWith(d) && vu.startsWith(u)));
    const started = Date.now();
    while (!reported() && Date.now() - started < ${WAIT_MS}) await new Promise((r) => setTimeout(r, 50));
    out.inline = window.__inline;
    out.directives = [...new Set(window.__violations.map(([d]) => d))].sort();
    frame.remove();
    return out;`, 2 * WAIT_MS);
  assert.equal(outcome.fetch, 'refused');
  assert.equal(outcome.eval, 'EvalError');
  assert.equal(outcome.fn, 'EvalError');
  assert.equal(outcome.inline, false);
  for (const directive of ['connect-src', 'frame-src', 'img-src', 'script-src']) {
    assert.ok(outcome.directives.some((d) => d.startsWith(directive)), `${directive} in ${outcome.directives}`);
  }
  assert.deepEqual(recorder.hits, []);
  assert.ok(refusals().length > 0, 'the program\'s console names the refusals');
});
