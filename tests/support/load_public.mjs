// Loads a front-end script from public/ in node (no DOM) and returns what it exports, the
// same way for plain ".js" scripts and for the sheet's ".mjs" plain script.
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';

const PUBLIC_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'public');

export function loadPublic(file) {
  const code = fs.readFileSync(path.join(PUBLIC_DIR, file), 'utf8');
  const wrapped = vm.runInThisContext(`(function (module) {\n${code}\n})`, { filename: file });
  const mod = { exports: {} };
  wrapped(mod);
  return mod.exports;
}
