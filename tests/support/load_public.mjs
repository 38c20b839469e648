// Loads a front-end script from public/ in node (no DOM) and returns what it exports, the
// same way for plain ".js" scripts and for the sheet's ".mjs" plain script.
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';

const PUBLIC_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'public');

// The shared modules every page loads first (texts, the game's small formulas, element
// builders, the input readers), so a pure module loaded here finds them as it does on the page.
const SHARED = ['sheet_text.js', 'character_math.js', 'nymra_dom.js', 'input_readers.js'];

function run(file) {
  const code = fs.readFileSync(path.join(PUBLIC_DIR, file), 'utf8');
  const wrapped = vm.runInThisContext(`(function (module) {\n${code}\n})`, { filename: file });
  const mod = { exports: {} };
  wrapped(mod);
  return mod.exports;
}

let sharedLoaded = false;

export function loadPublic(file) {
  if (!sharedLoaded) {
    sharedLoaded = true;
    for (const shared of SHARED) run(shared);
  }
  return run(file);
}
