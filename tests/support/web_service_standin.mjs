// A stand-in of the web service for tests, on loopback only, over TLS with the test CA of
// tests/fixtures/tls/. It behaves like the service by default (one-time sign-in codes, token
// pairs that turn over on refresh, a manifest signed with the test key, pack downloads) and
// any route can be scripted to answer otherwise (a status, raw bytes, a hang, a closed
// connection). Every request is recorded. `silentUrl` is a server that accepts connections and
// never says a word (a hung service, a captive portal): not even the TLS handshake answers.
//
// In node: `const s = await startWebServiceStandin(); … await s.close();`
// From other programs: `node tests/support/web_service_standin.mjs` prints one JSON line
// with the addresses, then answers each JSON line on standard input (see `control`) with one
// JSON line on standard output. It stops when standard input closes.
//
// More routes (other services of the same host) are added with `addRoute`; a route returns
// false to pass the request on.
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import net from 'node:net';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import { minisignSign, publicKeySetting } from './minisign_sign.mjs';
import { startedAsProgram } from '../../tools/started_as_program.mjs';

const TLS_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', 'fixtures', 'tls');
export const CA_FILE = path.join(TLS_DIR, 'ca.pem');

function tlsFiles(name) {
  return { cert: fs.readFileSync(path.join(TLS_DIR, `${name}.pem`)), key: fs.readFileSync(path.join(TLS_DIR, `${name}.key.pem`)) };
}

// The test key that signs manifests: a fixed seed, so that a test build can carry its
// public key (TEST_MANIFEST_PUBLIC_KEY) as a build setting.
const TEST_SEED = Buffer.from('6e796d72612d746573742d6d616e69666573742d7369676e696e672d6b657921', 'hex');
const PKCS8_ED25519_PREFIX = Buffer.from('302e020100300506032b657004220420', 'hex');

export function ed25519KeyFromSeed(seed) {
  const privateKey = crypto.createPrivateKey({ key: Buffer.concat([PKCS8_ED25519_PREFIX, seed]), format: 'der', type: 'pkcs8' });
  const spki = crypto.createPublicKey(privateKey).export({ format: 'der', type: 'spki' });
  return { privateKey, publicKeyBase64: spki.subarray(spki.length - 32).toString('base64') };
}

export const TEST_MANIFEST_KEY = ed25519KeyFromSeed(TEST_SEED);
export const TEST_MANIFEST_PUBLIC_KEY = TEST_MANIFEST_KEY.publicKeyBase64;

export function signBytes(bytes, privateKey = TEST_MANIFEST_KEY.privateKey) {
  return crypto.sign(null, Buffer.from(bytes), privateKey).toString('base64');
}

export function sha256Hex(bytes) {
  return crypto.createHash('sha256').update(bytes).digest('hex');
}

// A pack's content as the service sends it: a JSON object whose key "<id>.css" holds the CSS.
export function packContent(id, css) {
  return Buffer.from(JSON.stringify({ [`${id}.css`]: css }), 'utf8');
}

// The service's own state: codes waiting to be redeemed, valid tokens, packs on offer.
class AccountService {
  constructor() { this.reset(); }

  reset() {
    this.codes = new Map();        // code -> user
    this.access = new Set();
    this.refresh = new Set();
    this.packs = [];               // {id, title, category, coreBundle?, content: Buffer, sha256?}
    this.manifestOverride = null;  // {manifestJson, sig} sent as it stands
    this.update = null;            // {manifest: value or text, artefact: Buffer, noLength}
    this.serial = 0;
  }

  issuePair() {
    this.serial += 1;
    const pair = { access: `access-${this.serial}-${crypto.randomUUID()}`, refresh: `refresh-${this.serial}-${crypto.randomUUID()}` };
    this.access.add(pair.access);
    this.refresh.add(pair.refresh);
    return pair;
  }

  manifestResponse() {
    if (this.manifestOverride) return this.manifestOverride;
    const packs = this.packs.map((p) => {
      const info = { id: p.id, title: p.title ?? p.id, category: p.category ?? 'theme' };
      if (p.coreBundle !== undefined) info.coreBundle = p.coreBundle;
      info.sha256 = p.sha256 ?? sha256Hex(p.content);
      return info;
    });
    const manifestJson = JSON.stringify({ packs });
    return { manifestJson, sig: signBytes(Buffer.from(manifestJson, 'utf8')) };
  }
}

function bearer(req) {
  const header = req.headers.authorization || '';
  return header.startsWith('Bearer ') ? header.slice('Bearer '.length) : null;
}

function parseJson(body) {
  try { return JSON.parse(body.toString('utf8')); } catch { return null; }
}

function sendJson(res, status, value) {
  const body = Buffer.from(JSON.stringify(value), 'utf8');
  res.writeHead(status, { 'Content-Type': 'application/json', 'Content-Length': body.length });
  res.end(body);
}

// The four exchanges of the account, answered as the service would.
function accountRoutes(service) {
  return [
    ['POST', '/api/auth/desktop-exchange/redeem', (req, res, body) => {
      const code = parseJson(body)?.code;
      if (typeof code !== 'string' || !service.codes.has(code)) return sendJson(res, 400, { error: 'bad code' });
      const user = service.codes.get(code);
      service.codes.delete(code);  // one-time
      sendJson(res, 200, { ...service.issuePair(), user });
    }],
    ['POST', '/api/auth/refresh', (req, res, body) => {
      const refresh = parseJson(body)?.refresh;
      if (typeof refresh !== 'string' || !service.refresh.has(refresh)) return sendJson(res, 401, { error: 'bad refresh' });
      service.refresh.delete(refresh);  // refresh tokens turn over
      sendJson(res, 200, service.issuePair());
    }],
    ['GET', '/api/dlc/manifest', (req, res) => {
      if (!service.access.has(bearer(req))) return sendJson(res, 401, { error: 'unauthorized' });
      sendJson(res, 200, service.manifestResponse());
    }],
    ['POST', /^\/api\/dlc\/download\/(.*)$/, (req, res, body, match) => {
      if (!service.access.has(bearer(req))) return sendJson(res, 401, { error: 'unauthorized' });
      const pack = service.packs.find((p) => p.id === decodeURIComponent(match[1]));
      if (!pack) return sendJson(res, 404, { error: 'no such pack' });
      res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': pack.content.length });
      res.end(pack.content);
    }],
  ];
}

// The program's update: the manifest and the one artefact it names (see `offerUpdate`).
function updateRoutes(service) {
  return [
    ['GET', '/api/update/manifest.json', (req, res) => {
      if (!service.update) return sendJson(res, 404, { error: 'no update manifest' });
      const { manifest } = service.update;
      const body = Buffer.from(typeof manifest === 'string' ? manifest : JSON.stringify(manifest), 'utf8');
      res.writeHead(200, { 'Content-Type': 'application/json', 'Content-Length': body.length });
      res.end(body);
    }],
    ['GET', '/api/update/artefact', (req, res) => {
      if (!service.update) return sendJson(res, 404, { error: 'no update' });
      const { artefact, noLength } = service.update;
      if (noLength) {
        res.writeHead(200, { 'Content-Type': 'application/octet-stream' });  // chunked: no length
        res.write(artefact.subarray(0, artefact.length >> 1));
        setTimeout(() => res.end(artefact.subarray(artefact.length >> 1)), 20);
        return;
      }
      res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': artefact.length });
      res.end(artefact);
    }],
  ];
}

// Offers `artefact` (bytes) as version `version` of the program for linux-x86_64, signed
// with the test minisign key. `tamper` changes one byte after signing; `manifest` replaces
// the whole manifest (a value or raw text); `noLength` sends the artefact without a length;
// `trustedComment` signs another comment than "nymra <version> linux-x86_64" (a release of
// another version or platform relabelled).
function offerUpdate(service, baseUrl, { version, notes = '', date = '2026-12-17T08:00:00Z', artefact, tamper = false, noLength = false, manifest, url, trustedComment }) {
  const comment = trustedComment ?? `nymra ${version} linux-x86_64`;
  const signature = Buffer.from(minisignSign(artefact, { trustedComment: comment })).toString('base64');
  const served = Buffer.from(artefact);
  if (tamper) served[served.length >> 1] ^= 0x01;
  service.update = {
    artefact: served,
    noLength,
    manifest: manifest ?? {
      version, notes, date,
      platforms: { 'linux-x86_64': { url: url ?? `${baseUrl}/api/update/artefact`, signature } },
    },
  };
}

// One scripted answer. Fields: status, reason, headers, body (text), bodyBase64, json (value),
// raw (text written to the socket as it stands, then closed), hang (never answer; after raw:
// keep the connection open), close
// (close the connection without an answer), location (with a 3xx status).
function answerScripted(req, res, answer, hanging) {
  if (answer.close) { req.socket.destroy(); return; }
  if (answer.raw !== undefined) {
    // With hang as well: the raw bytes, then the connection stays open and silent.
    if (answer.hang) { req.socket.write(Buffer.from(answer.raw, 'latin1')); hanging.add(req.socket); return; }
    req.socket.end(Buffer.from(answer.raw, 'latin1'));
    return;
  }
  if (answer.hang) { hanging.add(req.socket); return; }
  let body = Buffer.alloc(0);
  const headers = { ...(answer.headers || {}) };
  if (answer.json !== undefined) { body = Buffer.from(JSON.stringify(answer.json), 'utf8'); headers['Content-Type'] ??= 'application/json'; }
  if (answer.body !== undefined) body = Buffer.from(answer.body, 'utf8');
  if (answer.bodyBase64 !== undefined) body = Buffer.from(answer.bodyBase64, 'base64');
  if (answer.location) headers.Location = answer.location;
  headers['Content-Length'] = body.length;
  res.writeHead(answer.status ?? 200, answer.reason ?? undefined, headers);
  res.end(body);
}

function matchPath(pattern, pathname) {
  if (typeof pattern === 'string') return pattern === pathname ? [pathname] : null;
  return pattern.exec(pathname);
}

export async function startWebServiceStandin({ plainHttp = false } = {}) {
  const service = new AccountService();
  const requests = [];
  const scripts = [];  // {method, path, answers: [...]}: each request takes the next answer
  const routes = [...accountRoutes(service), ...updateRoutes(service)];
  const sockets = new Set();
  const hanging = new Set();

  function handle(req, res) {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      const body = Buffer.concat(chunks);
      const url = new URL(req.url, 'https://127.0.0.1');
      requests.push({
        method: req.method, path: req.url, pathname: url.pathname, headers: req.headers,
        rawHeaders: req.rawHeaders, httpVersion: req.httpVersion, body: body.toString('utf8'),
        tls: Boolean(req.socket.encrypted),
      });
      const script = scripts.find((s) => s.method === req.method && s.path === url.pathname && s.answers.length);
      if (script) return answerScripted(req, res, script.answers.shift(), hanging);
      for (const [method, pattern, route] of routes) {
        const match = method === req.method ? matchPath(pattern, url.pathname) : null;
        if (match && route(req, res, body, match) !== false) return;
      }
      sendJson(res, 404, { error: 'not found' });
    });
  }

  function track(server) {
    server.on('connection', (s) => { sockets.add(s); s.on('close', () => sockets.delete(s)); });
    server.on('secureConnection', (s) => { sockets.add(s); s.on('close', () => sockets.delete(s)); });
    // A client that refuses our certificate ends the handshake: not an error of the stand-in.
    server.on('tlsClientError', () => {});
    return server;
  }

  function listen(server) {
    return new Promise((ok) => server.listen(0, '127.0.0.1', () => ok(server.address().port)));
  }

  // Accepts and stays silent; counts the connections it has been offered and keeps the open
  // ones for close().
  const silentSockets = new Set();
  let silentConnections = 0;
  const silent = net.createServer((socket) => {
    silentConnections += 1;
    silentSockets.add(socket);
    socket.on('error', () => {});
    socket.on('close', () => silentSockets.delete(socket));
  });

  const trusted = track(https.createServer({ ...tlsFiles('loopback') }, handle));
  const untrusted = track(https.createServer({ ...tlsFiles('untrusted') }, handle));
  const plain = plainHttp ? track(http.createServer(handle)) : null;
  const port = await listen(trusted);
  const untrustedPort = await listen(untrusted);
  const plainPort = plain ? await listen(plain) : null;
  const silentPort = await listen(silent);

  // A port that was open a moment ago and is closed now: nothing listens there.
  const probe = net_closedPort();

  const standin = {
    url: `https://127.0.0.1:${port}`,
    localhostUrl: `https://localhost:${port}`,
    untrustedUrl: `https://127.0.0.1:${untrustedPort}`,
    plainUrl: plain ? `http://127.0.0.1:${plainPort}` : null,
    closedUrl: `https://127.0.0.1:${await probe}`,
    silentUrl: `https://127.0.0.1:${silentPort}`,
    // Connections the silent server has been offered.
    silentConnections: () => silentConnections,
    caFile: CA_FILE,
    publicKey: TEST_MANIFEST_PUBLIC_KEY,
    service,
    requests,
    addRoute(method, pattern, route) { routes.unshift([method, pattern, route]); },
    script(method, pathname, ...answers) { scripts.push({ method, path: pathname, answers }); },
    // Registers a one-time sign-in code and the user that redeeming it signs in.
    addCode(code, user) { service.codes.set(code, user); },
    issuePair() { return service.issuePair(); },
    expireAccessTokens() { service.access.clear(); },
    setPacks(packs) {
      service.packs = packs.map((p) => ({ ...p, content: p.contentBase64 !== undefined ? Buffer.from(p.contentBase64, 'base64') : (p.content ?? packContent(p.id, p.css ?? '')) }));
    },
    setManifest(manifestResponse) { service.manifestOverride = manifestResponse; },
    // The program's update (see offerUpdate); `artefact` is a Buffer.
    offerUpdate(options) { offerUpdate(service, standin.url, options); },
    updateKey: publicKeySetting(),
    reset() { service.reset(); requests.length = 0; scripts.length = 0; },
    async close() {
      for (const s of [...hanging, ...sockets, ...silentSockets]) s.destroy();
      await Promise.all([trusted, untrusted, plain, silent].filter(Boolean).map((s) => new Promise((done) => s.close(done))));
    },
  };
  return standin;
}

function net_closedPort() {
  return new Promise((ok) => {
    const server = http.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => ok(port));
    });
  });
}

// The control protocol of the command-line form: one JSON object per line, answered with one
// JSON object per line ({ok: true, ...} or {ok: false, error}).
async function control(standin, command) {
  switch (command.op) {
    case 'reset': standin.reset(); return {};
    case 'script': standin.script(command.method, command.path, ...command.answers); return {};
    case 'code': standin.addCode(command.code, command.user ?? null); return {};
    case 'pair': return { pair: standin.issuePair() };
    case 'expire': standin.expireAccessTokens(); return {};
    case 'packs': standin.setPacks(command.packs); return {};
    case 'manifest': standin.setManifest(command.manifest ?? null); return {};
    case 'sign': return { sig: signBytes(Buffer.from(command.base64 ?? '', 'base64')) };
    case 'requests': return { requests: standin.requests };
    case 'update': {
      const artefact = command.artefactFile ? fs.readFileSync(command.artefactFile) : Buffer.from(command.artefactBase64 ?? '', 'base64');
      standin.offerUpdate({ ...command, artefact });
      return {};
    }
    case 'no-update': standin.service.update = null; return {};
    case 'valid': return { access: [...standin.service.access], refresh: [...standin.service.refresh] };
    default: throw new Error(`unknown op ${command.op}`);
  }
}

if (startedAsProgram(import.meta.url)) {
  const standin = await startWebServiceStandin({ plainHttp: true });
  const { url, localhostUrl, untrustedUrl, plainUrl, closedUrl, silentUrl, caFile, publicKey, updateKey } = standin;
  process.stdout.write(JSON.stringify({ url, localhostUrl, untrustedUrl, plainUrl, closedUrl, silentUrl, caFile, publicKey, updateKey }) + '\n');
  const lines = readline.createInterface({ input: process.stdin });
  lines.on('line', async (line) => {
    let reply;
    try { reply = { ok: true, ...(await control(standin, JSON.parse(line))) }; } catch (e) { reply = { ok: false, error: String(e.message) }; }
    process.stdout.write(JSON.stringify(reply) + '\n');
  });
  lines.on('close', () => standin.close().then(() => process.exit(0)));
}
