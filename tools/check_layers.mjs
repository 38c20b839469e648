// Checks that every include between the folders of src/ points down the layer map
// (docs/architecture.md, "Layers"): a file may include its own folder and the folders below
// it, never one above. A file in a sub-folder belongs to its top folder's layer; includes
// in quotes and in angle brackets are both read (an angle-bracket include of a system
// header names no layer and is left alone). Prints each include that points up or sideways
// and exits 1 when there is any.
//
// Run by hand: node tools/check_layers.mjs [src-dir]
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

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

// The C++ files under a folder, sub-folders included.
function sourceFiles(dir) {
  return fs.readdirSync(dir, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile() && /\.(cpp|hpp|h|cc)$/.test(entry.name))
    .map((entry) => path.join(entry.parentPath ?? entry.path, entry.name))
    .sort();
}

export function checkSourceTree(srcDir) {
  const problems = [];
  for (const folder of fs.readdirSync(srcDir, { withFileTypes: true })) {
    if (!folder.isDirectory()) continue;
    const files = sourceFiles(path.join(srcDir, folder.name));
    if (!LAYERS.includes(folder.name)) {
      if (files.length) problems.push(`${path.join(srcDir, folder.name)}: folder ${folder.name} is not in the layer map`);
      continue;
    }
    for (const where of files) {
      for (const fault of layerFaults(folder.name, fs.readFileSync(where, 'utf8'))) {
        problems.push(`${where}:${fault.line}: ${fault.text}`);
      }
    }
  }
  return problems;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
  const problems = checkSourceTree(process.argv[2] ?? path.join(root, 'src'));
  for (const problem of problems) console.error(problem);
  process.exit(problems.length ? 1 : 0);
}
