// Checks that every include between the folders of src/ points down the layer map
// (docs/architecture.md, "Layers"): a file may include its own folder and the folders below
// it, never one above. A file in a sub-folder belongs to its top folder's layer; a file
// directly in src/ belongs to none and is refused. Includes in quotes and in angle brackets
// are both read (an angle-bracket include of a system header names no layer and is left
// alone). Prints each include that points up or sideways, and each file outside the layers,
// and exits 1 when there is any.
//
// Run by hand: node tools/check_layers.mjs [src-dir]
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startedAsProgram } from './started_as_program.mjs';

// Bottom first. platform and store both stand on base; store also uses platform's
// interfaces (data protection, credentials), so platform sits below store.
export const LAYERS = ['base', 'platform', 'store', 'context', 'commands', 'app'];

const QUOTED = /^\s*#\s*include\s+"([^"/]+)\/[^"]+"/;
const ANGLED = /^\s*#\s*include\s+<([^>/]+)\/[^>]+>/;

// The faults of one file's text: includes of a folder above the file's own.
export function layerFaults(folder, text) {
  const own = LAYERS.indexOf(folder);
  const faults = [];
  text.split('\n').forEach((line, index) => {
    let match = QUOTED.exec(line);
    if (!match) {
      match = ANGLED.exec(line);
      if (!match || !LAYERS.includes(match[1])) return;
    }
    const target = LAYERS.indexOf(match[1]);
    if (own < 0 || target < 0) {
      faults.push({ line: index + 1, text: `${line.trim()} (folder outside the layer map)` });
    } else if (target > own) {
      faults.push({ line: index + 1, text: `${line.trim()} (${folder} may not include ${match[1]})` });
    }
  });
  return faults;
}

// The C and C++ sources under a folder, sub-folders included.
const SOURCE = /\.(c|cc|cpp|cxx|h|hh|hpp|hxx|ipp|inl)$/;
function sourceFiles(dir) {
  return fs.readdirSync(dir, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile() && SOURCE.test(entry.name))
    .map((entry) => path.join(entry.parentPath ?? entry.path, entry.name))
    .sort();
}

// Every source under srcDir: a file belongs to the layer of its top folder; one directly in
// srcDir, or in a folder outside the layer map, belongs to none and is refused as it stands.
export function checkSourceTree(srcDir) {
  const problems = [];
  const unmapped = new Set();
  for (const where of sourceFiles(srcDir)) {
    const parts = path.relative(srcDir, where).split(path.sep);
    if (parts.length === 1) {
      problems.push(`${where}: a file directly in ${srcDir} belongs to no layer (put it in its layer's folder)`);
      continue;
    }
    const folder = parts[0];
    if (!LAYERS.includes(folder)) {
      if (!unmapped.has(folder)) problems.push(`${path.join(srcDir, folder)}: folder ${folder} is not in the layer map`);
      unmapped.add(folder);
      continue;
    }
    for (const fault of layerFaults(folder, fs.readFileSync(where, 'utf8'))) {
      problems.push(`${where}:${fault.line}: ${fault.text}`);
    }
  }
  return problems;
}

if (startedAsProgram(import.meta.url)) {
  const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
  const problems = checkSourceTree(process.argv[2] ?? path.join(root, 'src'));
  for (const problem of problems) console.error(problem);
  process.exit(problems.length ? 1 : 0);
}
