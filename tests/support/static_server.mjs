// A loopback-only static server for browser tests and for trying the front end in an
// ordinary browser. It serves public/ with the same path resolution as the desktop shell
// (trailing "/" removed, percent-decoding, then name, name.html, name/index.html,
// index.html), the dice kit under /vendor/dice-box/ and the reference data under /data-srd/.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startedAsProgram } from '../../tools/started_as_program.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const PUBLIC_DIR = path.join(ROOT, 'public');
const DICE_DIR = path.join(ROOT, 'node_modules', '@3d-dice', 'dice-box', 'dist');
const DATA_DIR = path.join(ROOT, 'data', 'srd');

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.json': 'application/json', '.png': 'image/png', '.jpg': 'image/jpeg',
  '.wasm': 'application/wasm', '.svg': 'image/svg+xml', '.map': 'application/json',
};

function contentType(file) {
  return TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream';
}

// Maps a name below a folder to a file, refusing anything that escapes the folder.
function fileIn(dir, name) {
  const full = path.resolve(dir, name);
  if (full !== dir && !full.startsWith(dir + path.sep)) return null;
  try { return fs.statSync(full).isFile() ? full : null; } catch { return null; }
}

function resolve(urlPath) {
  let p = urlPath;
  if (p.endsWith('/')) p = p.slice(0, -1);
  try { p = decodeURIComponent(p); } catch { /* keep the raw path */ }
  if (p.includes('\0')) return fileIn(PUBLIC_DIR, 'index.html');
  if (p.startsWith('/vendor/dice-box/')) return fileIn(DICE_DIR, p.slice('/vendor/dice-box/'.length));
  if (p.startsWith('/data-srd/')) return fileIn(DATA_DIR, p.slice('/data-srd/'.length));
  const name = p.replace(/^\//, '') || 'index.html';
  for (const candidate of [name, name + '.html', name + '/index.html', 'index.html']) {
    const hit = fileIn(PUBLIC_DIR, candidate);
    if (hit) return hit;
  }
  return null;
}

// The pages take 127.0.0.1 for a development server; this line, put before a page's first
// script, gives them the browser mode instead (the character in the browser's local storage).
const BROWSER_MODE = '<script>window.__NYMRA_MODE_OVERRIDE__ = { isPWA: true };</script>';

// Starts the server on 127.0.0.1 and an ephemeral port; resolves {url, close}. `routes` may
// map exact paths to handlers (req, res) for test stand-ins. The development server's /api/
// is not here: those paths answer 404, never the landing page. `browserMode` serves every
// page in the browser mode.
export function startStaticServer({ routes = {}, port = 0, browserMode = false } = {}) {
  const server = http.createServer((req, res) => {
    const urlPath = new URL(req.url, 'http://127.0.0.1').pathname;
    if (routes[urlPath]) return routes[urlPath](req, res);
    if (urlPath === '/api' || urlPath.startsWith('/api/')) { res.writeHead(404); res.end('not found'); return; }
    const file = resolve(urlPath);
    if (!file) { res.writeHead(404); res.end('not found'); return; }
    if (browserMode && file.endsWith('.html')) {
      const page = fs.readFileSync(file, 'utf8').replace('<script', BROWSER_MODE + '<script');
      res.writeHead(200, { 'Content-Type': contentType(file), 'Cache-Control': 'no-store' });
      res.end(page);
      return;
    }
    res.writeHead(200, { 'Content-Type': contentType(file), 'Cache-Control': 'no-store' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((ok, refuse) => {
    server.once('error', refuse);  // e.g. the port is taken
    server.listen(port, '127.0.0.1', () => {
      const { port } = server.address();
      // Closing also drops kept-alive connections, so a stopped server answers nothing more.
      const close = () => new Promise((done) => { server.close(done); server.closeAllConnections(); });
      ok({ url: `http://127.0.0.1:${port}`, close });
    });
  });
}

// `node tests/support/static_server.mjs [port]` serves the front end for a person to try, in
// the browser mode, and prints the address to open (port 0: any free port).
if (startedAsProgram(import.meta.url)) {
  const port = process.argv[2] === undefined ? 8080 : Number(process.argv[2]);
  startStaticServer({ port, browserMode: true }).then(
    ({ url }) => console.log(`serving ${PUBLIC_DIR}: open ${url}/play.html`),
    (error) => { console.error(`cannot serve on port ${port}: ${error.message}`); process.exitCode = 1; });
}
