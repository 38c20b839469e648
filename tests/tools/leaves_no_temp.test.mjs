// The desktop tests' temporary-folder check (tests/support/leaves_no_temp.sh): a command that
// leaves something in its temporary folder fails and is told what, one that removes what it
// makes keeps its own status, and the folder goes in either case.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';

const WRAPPER = fileURLToPath(new URL('../support/leaves_no_temp.sh', import.meta.url));

test('a run fails when its command leaves anything in the temporary folder, and the folder goes', () => {
  const cases = [
    ['leaves a folder', 'mkdir "$(mktemp -d)/x"; echo "$TMPDIR"', 1, /left in the temporary folder: tmp\.\w+/],
    ['leaves a file by node', 'node -e "require(\'fs\').writeFileSync(require(\'os\').tmpdir() + \'/nymra-dice-1\', \'\')"; echo "$TMPDIR"', 1, /left in the temporary folder: nymra-dice-1/],
    ['leaves a file and fails itself', 'touch "$TMPDIR/a"; echo "$TMPDIR"; exit 3', 3, /left in the temporary folder: a/],
    ['removes what it makes', 'd=$(mktemp -d); rm -r "$d"; echo "$TMPDIR"', 0, null],
    ['removes what it makes and fails itself', 'echo "$TMPDIR"; exit 5', 5, null],
  ];
  for (const [name, script, status, said] of cases) {
    const run = spawnSync(WRAPPER, ['sh', '-c', script], { encoding: 'utf8' });
    assert.equal(run.status, status, `${name}: ${run.stderr}`);
    if (said) assert.match(run.stderr, said, name);
    else assert.equal(run.stderr, '', name);
    const tmp = run.stdout.trim();
    assert.match(tmp, /^\/tmp\/nymra-test-tmp\./, `${name}: the command runs with a folder of its own`);
    assert.equal(fs.existsSync(tmp), false, `${name}: the folder goes`);
  }
});
