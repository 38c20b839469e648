// The updater in the real window: a copy of the program in an install folder of its own is
// offered a signed update by the loopback stand-in of the web service. A tampered download
// shows "Повторить" and leaves the installed file byte-identical; the sound one replaces it,
// and the relaunch runs the new file while an edit made just before is kept in the store.
// Before that, a relaunch right after an edit keeps the edit too (the page's close handlers
// run first).
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startNymra, ORIGIN } from '../support/nymra_process.mjs';
import { BINARY_DIR, sealCharacter, waitInPage } from '../support/desktop_page.mjs';
import { startWebServiceStandin } from '../support/web_service_standin.mjs';

const TEST_PROGRAM = process.env.NYMRA_TEST_PROGRAM || path.join(BINARY_DIR, 'tests', 'nymra_test_program');
const SAMPLE = JSON.parse(fs.readFileSync(new URL('../support/sample_character.json', import.meta.url), 'utf8'));

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'nymra-update-'));
const cleanups = [];
after(async () => {
  for (const cleanup of cleanups.reverse()) await cleanup();
  fs.rmSync(work, { recursive: true, force: true });
});

const isPlayLoad = (line) => line === `nymra-test: load-finished ${ORIGIN}/play.html`;
const playLoads = (app) => app.lines.filter(isPlayLoad).length;
async function waitForPlayLoad(app, count) {
  await app.waitForLine((line) => isPlayLoad(line) && playLoads(app) >= count);
  await waitInPage(app, `document.getElementById('char-sub').textContent.includes('Эльф')`);
}

// Edits the character's name; the sheet saves it 800 ms later unless something writes it first.
const editName = (name) => `
  const el = document.getElementById('char-name');
  el.focus();
  el.textContent = ${JSON.stringify(name)};
  el.blur();`;
const storedName = (app) => app.evaluate(`return (await window.__NYMRA__.invoke('load_character', { id: 'default' })).identity.name`);

test('a signed update replaces the installed program and the relaunch keeps the pending save', async () => {
  const standin = await startWebServiceStandin();
  cleanups.push(() => standin.close());

  // The install folder: a copy of the program; the update is that program with a few more
  // bytes, so that it runs and yet differs from the installed file.
  const folder = path.join(work, 'install', 'bin');
  fs.mkdirSync(folder, { recursive: true });
  const installed = path.join(folder, 'nymra');
  fs.copyFileSync(TEST_PROGRAM, installed);
  fs.chmodSync(installed, 0o755);
  const original = fs.readFileSync(installed);
  const artefact = Buffer.concat([original, Buffer.from('\nnymra 0.4.0 test build\n')]);

  sealCharacter(SAMPLE, work);

  standin.offerUpdate({ version: '0.4.0', notes: 'Проверка обновления', artefact, tamper: true });
  const app = startNymra([], {
    bin: installed,
    env: {
      NYMRA_TEST_API_BASE_URL: standin.url,
      NYMRA_TEST_UPDATE_PUBKEY: standin.updateKey,
      NYMRA_TEST_TRUST_FILE: standin.caFile,
      NO_PROXY: '127.0.0.1,localhost',
    },
  });
  cleanups.push(() => app.stop());
  await waitForPlayLoad(app, 1);

  // A relaunch right after an edit: the close handlers write it before the program goes.
  await app.evaluate(`${editName('Ария до перезапуска')} window.__NYMRA__.process.relaunch(); return null;`);
  await waitForPlayLoad(app, 2);
  assert.equal(await storedName(app), 'Ария до перезапуска');

  // The banner offers the checked version; the tampered download fails and changes nothing.
  const offered = await waitInPage(app, `document.getElementById('nymra-update-banner') && document.getElementById('nymra-update-banner').textContent`);
  assert.equal(offered, 'Доступно обновление 0.4.0Обновить сейчасПозже');
  await app.evaluate(`document.querySelector('#nymra-update-banner button').click(); return null;`);
  assert.equal(await waitInPage(app, `(() => { const b = document.querySelector('#nymra-update-banner button'); return b.textContent === 'Повторить' && !b.disabled && b.textContent; })()`), 'Повторить');
  assert.ok(fs.readFileSync(installed).equals(original), 'the installed file is byte-identical');
  assert.deepEqual(fs.readdirSync(folder), ['nymra'], 'no temporary file is left');

  // The sound download: an edit, then "Повторить" at once.
  standin.offerUpdate({ version: '0.4.0', notes: 'Проверка обновления', artefact });
  await app.evaluate(`${editName('Ария после обновления')} document.querySelector('#nymra-update-banner button').click(); return null;`);
  await waitForPlayLoad(app, 3);
  assert.equal(await storedName(app), 'Ария после обновления');
  assert.ok(fs.readFileSync(installed).equals(artefact), 'the file at the install path is the update');
  assert.equal(fs.readlinkSync(`/proc/${app.child.pid}/exe`), installed, 'the relaunch runs the new file, not the old one');
  assert.deepEqual(fs.readdirSync(folder), ['nymra']);
  assert.equal((fs.statSync(installed).mode & 0o777), 0o755);
  const artefactRequests = standin.requests.filter((r) => r.pathname === '/api/update/artefact');
  assert.equal(artefactRequests.length, 2);
  assert.ok(standin.requests.every((r) => r.tls), 'every request went over TLS');
});
