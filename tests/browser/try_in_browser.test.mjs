// The README's way to try the front end: the static server in its browser mode gives the
// pages the browser mode (not the development back end), and /api/ answers 404, never the
// landing page.
import { test } from 'node:test';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';
import { useServerAndBrowser, withPage } from '../support/browser.mjs';
import { character } from '../support/sheet_browser.mjs';

const ctx = useServerAndBrowser({ browserMode: true });

test('the sheet runs in browser mode without a development server, and /api/ is not the landing page', async () => {
  const { server, browser } = ctx;
  for (const p of ['/api/character', '/api/settings/public', '/api']) assert.equal((await fetch(server.url + p)).status, 404, p);
  await withPage(browser, server.url + '/play.html', { localStorage: { 'nymra.character': JSON.stringify(character()) } }, async ({ page }) => {
    await page.waitForSelector('#skills-list .prof-row');
    assert.deepEqual(await page.evaluate(() => [NymraAPI.backend, document.getElementById('char-name').textContent]), ['pwa', 'Мира Тенистая']);
    await page.waitForFunction(() => document.getElementById('char-sub').textContent.includes('Эльф'));
  });
});

test('the server a person starts prints the address to open, and says so when its port is taken', async () => {
  // Started through a link to the checkout, as from a linked home folder: the server must still
  // know it was started as a program.
  const linkDir = fs.mkdtempSync(path.join(os.tmpdir(), 'nymra-link-'));
  fs.symlinkSync(fileURLToPath(new URL('../..', import.meta.url)), path.join(linkDir, 'checkout'));
  const script = path.join(linkDir, 'checkout', 'tests', 'support', 'static_server.mjs');
  const person = spawn(process.execPath, [script, '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
  try {
    const line = await new Promise((resolve, reject) => {
      let out = '';
      person.stdout.setEncoding('utf8');
      person.stdout.on('data', (chunk) => {
        out += chunk;
        if (out.includes('\n')) resolve(out.split('\n')[0]);
      });
      person.on('exit', (code) => reject(new Error(`the server ended with ${code} before printing an address`)));
    });
    const address = line.match(/open (http:\/\/127\.0\.0\.1:\d+\/play\.html)$/);
    assert.ok(address, `the printed line names the page to open: ${line}`);
    const page = await fetch(address[1]);
    assert.equal(page.status, 200);
    assert.match(await page.text(), /__NYMRA_MODE_OVERRIDE__/, 'the page is served in the browser mode');

    const port = new URL(address[1]).port;
    const second = spawn(process.execPath, [script, port], { stdio: ['ignore', 'pipe', 'pipe'] });
    let error = '';
    second.stderr.setEncoding('utf8');
    second.stderr.on('data', (chunk) => { error += chunk; });
    const code = await new Promise((resolve) => second.on('exit', resolve));
    assert.equal(code, 1);
    assert.match(error, new RegExp(`^cannot serve on port ${port}: .*EADDRINUSE`));
  } finally {
    person.kill();
    fs.rmSync(linkDir, { recursive: true, force: true });
  }
});
