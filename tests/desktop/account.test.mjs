// The account in the real window, against the loopback stand-in of the web service: sign-in
// through the (fake) system browser and a deep link, then a theme pack installed and applied.
// The program is the test-only build that takes the stand-in's addresses, its manifest key and
// the test CA from the environment.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { startNymra, runNymra, ORIGIN, WAIT_MS } from '../support/nymra_process.mjs';
import { startWebServiceStandin, packContent, sha256Hex } from '../support/web_service_standin.mjs';

const BIN = process.env.NYMRA_TEST_PROGRAM || path.resolve('build/tests/nymra_test_program');
const DATA_HOME = process.env.XDG_DATA_HOME;
const CONFIG_HOME = process.env.XDG_CONFIG_HOME;
const OPENED = path.join(DATA_HOME, 'fake-browser-opened.txt');
const SEALER = path.join(process.env.NYMRA_BINARY_DIR || path.resolve('build'), 'sheet_sealer');

// A character in the store, so that the window stays on the sheet (and its banner).
function sealSampleCharacter() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'nymra-account-'));
  fs.copyFileSync(new URL('../support/sample_character.json', import.meta.url), path.join(dir, 'character.json'));
  execFileSync(SEALER, [path.join(dir, 'character.json')], { stdio: 'pipe' });
  fs.rmSync(dir, { recursive: true, force: true });
}

// The "system browser": a desktop entry in the private XDG folders that records each URL
// (GIO expands every %-code of the Exec line, so the line holds none but %u).
function installFakeBrowser() {
  fs.mkdirSync(path.join(DATA_HOME, 'applications'), { recursive: true });
  fs.writeFileSync(path.join(DATA_HOME, 'applications', 'fake-browser.desktop'), [
    '[Desktop Entry]', 'Type=Application', 'Name=Fake browser',
    `Exec=sh -c 'echo "$1" >> "${OPENED}"' fake-browser %u`,
    'MimeType=x-scheme-handler/http;x-scheme-handler/https;', '',
  ].join('\n'));
  fs.mkdirSync(CONFIG_HOME, { recursive: true });
  fs.writeFileSync(path.join(CONFIG_HOME, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/https=fake-browser.desktop\nx-scheme-handler/http=fake-browser.desktop\n');
}

async function waitFor(check, what, timeoutMs = WAIT_MS) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

const openedUrls = () => (fs.existsSync(OPENED) ? fs.readFileSync(OPENED, 'utf8').split('\n').filter(Boolean) : []);

let standin;
let app;
const env = () => ({
  NYMRA_TEST_API_BASE_URL: standin.url, NYMRA_TEST_WEB_BASE_URL: standin.url,
  NYMRA_TEST_DLC_MANIFEST_KEY: standin.publicKey, NYMRA_TEST_TRUST_FILE: standin.caFile,
});

before(async () => {
  installFakeBrowser();
  sealSampleCharacter();
  standin = await startWebServiceStandin();
  app = startNymra([], { bin: BIN, env: env() });
  assert.equal(await app.waitForLoad(), `nymra-test: load-finished ${ORIGIN}/play.html`);
});
after(async () => {
  await app?.stop();
  await standin?.close();
});

const bannerText = () => app.evaluate(`return document.getElementById('auth-banner').textContent.replace(/\\s+/g, ' ').trim()`);

async function pressSignIn() {
  const before = openedUrls().length;
  await app.evaluate(`document.querySelector('#auth-banner .auth-banner__login').click(); return null`);
  const url = await waitFor(() => openedUrls()[before], 'the browser to open');
  const match = /^(.*)\/\?desktop=1&state=([0-9a-f-]{36})$/.exec(url);
  assert.ok(match, url);
  assert.equal(match[1], standin.url);
  return match[2];
}

test('sign-in: the banner opens the browser with a fresh state; a wrong state fails and leaves the sign-in, the right link signs in', async () => {
  await waitFor(() => app.evaluate(`return !!document.querySelector('#auth-banner:not([hidden]) .auth-banner__login')`), 'the sign-in button');
  assert.match(await bannerText(), /^⚠ Вы не вошли в аккаунт\. Войти через Telegram\s*×$/);

  const firstState = await pressSignIn();
  const wrong = await runNymra([`nymra://auth?state=${firstState.replace(/^./, (c) => (c === 'a' ? 'b' : 'a'))}&code=C`], { bin: BIN, env: env() });
  assert.equal(wrong.code, 0);
  await waitFor(async () => (await bannerText()).includes('Ошибка входа: ссылка входа не от последней попытки'), 'the error note');
  assert.deepEqual(await app.evaluate(`return await window.__NYMRA__.invoke('load_session', {})`), null, 'nothing stored');

  // The stray link left the sign-in in progress: its own link still completes it.
  standin.addCode('C-1', { displayName: 'Арвен', username: 'arwen' });
  const right = await runNymra([`nymra://auth?state=${firstState}&code=C-1`], { bin: BIN, env: env() });
  assert.equal(right.code, 0);
  await waitFor(async () => (await bannerText()) === 'Вы вошли: Арвен', 'the signed-in line');

  const tokens = await app.evaluate(`return await window.__NYMRA__.invoke('load_session', {})`);
  assert.ok(standin.service.access.has(tokens.access), 'the keyring holds the pair the service issued');
  assert.ok(standin.service.refresh.has(tokens.refresh));
  const redeem = standin.requests.filter((r) => r.pathname === '/api/auth/desktop-exchange/redeem');
  assert.deepEqual(redeem.map((r) => r.body), ['{"code":"C-1"}'], 'the wrong link never reached the service');
});

test('theme packs: the signed manifest is offered, a chosen pack is installed and its colours apply; a changed byte writes nothing', async () => {
  const css = '[data-theme="theme-forest"]{--bg:#102030;--accent:#40a060}';
  const good = packContent('theme-forest', css);
  const bad = packContent('theme-marsh', '[data-theme="theme-marsh"]{--bg:#000000}');
  const changed = Buffer.from(bad);
  changed[changed.length - 4] ^= 1;
  standin.setPacks([
    { id: 'theme-forest', title: 'Forest', category: 'theme', content: good },
    { id: 'theme-marsh', title: 'Marsh', category: 'theme', content: changed, sha256: sha256Hex(bad) },
  ]);

  // The page's theme module asks for the lists when the sheet starts: start it again, and talk
  // to the new page only. Until its load has finished the old page still answers, and it may
  // offer the packs too (its own ask after the sign-in can be answered after they were set): a
  // pack chosen there would go with it.
  const start = app.lines.length;
  await app.evaluate(`location.reload(); return null`);
  await app.waitForLoadAfter(start, '/play.html');
  await waitFor(() => app.evaluate(`return !!(window.NymraTheme && window.NymraTheme.list().some((t) => t.id === 'theme-forest'))`).catch(() => false), 'the offered packs');
  assert.deepEqual(await app.evaluate(`return window.NymraTheme.list().slice(5).map((t) => [t.id, t.name_ru])`),
    [['theme-forest', 'Волшебный лес'], ['theme-marsh', 'theme-marsh']]);
  assert.ok(standin.requests.some((r) => r.pathname === '/api/dlc/manifest'));

  await app.evaluate(`window.NymraTheme.set('theme-forest'); return null`);
  // A refused pack ends the wait at once, with the player's note as the reason.
  const outcome = await waitFor(() => app.evaluate(`if (document.getElementById('dlc-style-theme-forest')) return 'the pack style';
    const m = document.querySelector('.nymra-modal .modal__body'); return m && m.textContent`), 'the pack style');
  assert.equal(outcome, 'the pack style');
  const look = await app.evaluate(`const s = getComputedStyle(document.documentElement);
    return [document.documentElement.getAttribute('data-theme'), s.getPropertyValue('--bg').trim(), s.getPropertyValue('--accent').trim()]`);
  assert.deepEqual(look, ['theme-forest', '#102030', '#40a060']);
  const themes = path.join(DATA_HOME, 'nymra-desktop', 'dlc', 'themes');
  assert.equal(fs.readFileSync(path.join(themes, 'theme-forest.css'), 'utf8'), css);
  assert.deepEqual(await app.evaluate(`return await window.__NYMRA__.invoke('list_installed_dlc_themes', {})`), ['theme-forest']);

  const refused = await app.evaluate(`return await window.__NYMRA__.invoke('load_dlc_theme', { packId: 'theme-marsh' }).then(() => 'loaded', (e) => e)`);
  assert.equal(refused, `sha256 mismatch: ${sha256Hex(changed)} != ${sha256Hex(bad)}`);
  assert.equal(fs.existsSync(path.join(themes, 'theme-marsh.css')), false);

  const downloads = standin.requests.filter((r) => r.pathname.startsWith('/api/dlc/download/')).map((r) => r.pathname);
  assert.deepEqual(downloads, ['/api/dlc/download/theme-forest', '/api/dlc/download/theme-marsh']);

  // Chosen in the page, the refused pack leaves the theme shown and stored as it was and says so.
  await app.evaluate(`window.NymraTheme.set('theme-marsh'); return null`);
  const told = await waitFor(() => app.evaluate(`const m = document.querySelector('.nymra-modal .modal__body'); return m && m.textContent`), 'the refusal');
  assert.equal(told, 'Пакет темы «theme-marsh» отклонён: пакет не прошёл проверку. Оставлена прежняя тема.');
  assert.deepEqual(await app.evaluate(`return [document.documentElement.getAttribute('data-theme'), localStorage.getItem('nymra-theme'), window.NymraTheme.current]`),
    ['theme-forest', 'theme-forest', 'theme-forest']);
});
