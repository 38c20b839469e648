// The loopback stand-in of the web service that the native and desktop tests talk to: its
// certificate chains to the test CA and nothing else, its manifests verify under the test
// key, and it behaves like the service (one-time codes, refresh tokens that turn over).
import test from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import https from 'node:https';
import { startWebServiceStandin, TEST_MANIFEST_PUBLIC_KEY, sha256Hex, packContent } from '../support/web_service_standin.mjs';

const ca = fs.readFileSync(new URL('../fixtures/tls/ca.pem', import.meta.url));

// `systemTrust`: check against the system's authorities instead of the test CA.
function request(url, { method = 'GET', headers = {}, body, systemTrust = false } = {}) {
  return new Promise((resolve, reject) => {
    const req = https.request(url, { method, headers, agent: false, ...(systemTrust ? {} : { ca }) }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, body: Buffer.concat(chunks) }));
    });
    req.on('error', reject);
    req.end(body);
  });
}

const json = (value) => ({ headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(value) });

test('stand-in: TLS chains to the test CA only; the untrusted listener and the closed port fail', async () => {
  const s = await startWebServiceStandin();
  try {
    assert.equal((await request(`${s.url}/nowhere`)).status, 404);
    assert.equal((await request(`${s.localhostUrl}/nowhere`)).status, 404);
    await assert.rejects(request(`${s.untrustedUrl}/nowhere`), /self-signed|self signed/);
    await assert.rejects(request(`${s.url}/nowhere`, { systemTrust: true }), /unable to verify|self-signed|local issuer/);
    await assert.rejects(request(`${s.closedUrl}/nowhere`), /ECONNREFUSED/);
  } finally { await s.close(); }
});

test('stand-in: a code redeems once, a refresh turns the pair over, the manifest verifies under the test key', async () => {
  const s = await startWebServiceStandin();
  try {
    s.addCode('C1', { displayName: 'Арвен' });
    const redeemed = await request(`${s.url}/api/auth/desktop-exchange/redeem`, { method: 'POST', ...json({ code: 'C1' }) });
    assert.equal(redeemed.status, 200);
    const pair = JSON.parse(redeemed.body);
    assert.deepEqual(pair.user, { displayName: 'Арвен' });
    assert.equal((await request(`${s.url}/api/auth/desktop-exchange/redeem`, { method: 'POST', ...json({ code: 'C1' }) })).status, 400);

    const refreshed = await request(`${s.url}/api/auth/refresh`, { method: 'POST', ...json({ refresh: pair.refresh }) });
    assert.equal(refreshed.status, 200);
    assert.equal((await request(`${s.url}/api/auth/refresh`, { method: 'POST', ...json({ refresh: pair.refresh }) })).status, 401);
    const next = JSON.parse(refreshed.body);

    s.setPacks([{ id: 'theme-forest', title: 'Forest', category: 'theme', css: ':root{}' }]);
    const manifest = await request(`${s.url}/api/dlc/manifest`, { headers: { Authorization: `Bearer ${next.access}` } });
    assert.equal(manifest.status, 200);
    const { manifestJson, sig } = JSON.parse(manifest.body);
    const key = crypto.createPublicKey({ key: Buffer.concat([Buffer.from('302a300506032b6570032100', 'hex'), Buffer.from(TEST_MANIFEST_PUBLIC_KEY, 'base64')]), format: 'der', type: 'spki' });
    assert.ok(crypto.verify(null, Buffer.from(manifestJson, 'utf8'), key, Buffer.from(sig, 'base64')));
    const [pack] = JSON.parse(manifestJson).packs;
    assert.equal(pack.sha256, sha256Hex(packContent('theme-forest', ':root{}')));

    const download = await request(`${s.url}/api/dlc/download/theme-forest`, { method: 'POST', headers: { Authorization: `Bearer ${next.access}` } });
    assert.equal(download.status, 200);
    assert.equal(sha256Hex(download.body), pack.sha256);
    s.expireAccessTokens();
    assert.equal((await request(`${s.url}/api/dlc/manifest`, { headers: { Authorization: `Bearer ${next.access}` } })).status, 401);
    assert.deepEqual(s.requests.map((r) => r.pathname).slice(0, 2), ['/api/auth/desktop-exchange/redeem', '/api/auth/desktop-exchange/redeem']);
  } finally { await s.close(); }
});

test('stand-in: scripted answers go first, in order, then the service answers again', async () => {
  const s = await startWebServiceStandin();
  try {
    s.script('GET', '/api/dlc/manifest', { status: 503 }, { raw: 'HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}' });
    assert.equal((await request(`${s.url}/api/dlc/manifest`)).status, 503);
    assert.equal(String((await request(`${s.url}/api/dlc/manifest`)).body), '{}');
    assert.equal((await request(`${s.url}/api/dlc/manifest`)).status, 401);
  } finally { await s.close(); }
});
