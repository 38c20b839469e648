// Whether the script at `moduleUrl` is the one node was started with, rather than imported.
// The path as started may pass through a link (a checkout under a linked home folder), so the
// two are compared as the files they name: compared as written, a script reached through a
// link did nothing and said nothing.
import fs from 'node:fs';
import { fileURLToPath } from 'node:url';

export function startedAsProgram(moduleUrl) {
  const started = process.argv[1];
  if (!started) return false;
  try {
    return fs.realpathSync(started) === fs.realpathSync(fileURLToPath(moduleUrl));
  } catch {
    return false;
  }
}
