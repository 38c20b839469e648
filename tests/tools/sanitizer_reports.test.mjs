// The sanitizer report check of scripts/sanitize.sh and scripts/repeat_test.sh
// (scripts/sanitizer_reports.sh) sees every report of a program built with their flags, UBSan's
// too, with the program's standard error read by no one, as a desktop test reads a window's:
// a small program with one known fault of each kind (sanitizer_faults.cpp) fails the check.
// A report that lands on standard error all the same (a build with gcc's shared runtimes) is
// counted from the log that caught it, and the scripts refuse such a build.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';

const ROOT = fileURLToPath(new URL('../..', import.meta.url));
const CHECK = path.join(ROOT, 'scripts/sanitizer_reports.sh');
const SOURCE = fileURLToPath(new URL('./sanitizer_faults.cpp', import.meta.url));
const CXX = process.env.CXX || 'g++';
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'nymra-sanitizer-check-'));
after(() => fs.rmSync(work, { recursive: true, force: true }));

// Runs bash with the check's definitions sourced; options of an outer sanitized run (the
// scripts export theirs) must not send this program's reports to that run's folder.
function withCheck(script, args = []) {
  const env = { ...process.env };
  delete env.ASAN_OPTIONS;
  delete env.UBSAN_OPTIONS;
  return spawnSync('bash', ['-c', `source "${CHECK}"; ${script}`, 'check', ...args], { env, encoding: 'utf8' });
}

function checked(result, what) {
  assert.equal(result.status, 0, `${what} failed:\n${result.stdout}${result.stderr}`);
  return result.stdout;
}

const programs = {};
before(() => {
  const [compileFlags, linkFlags] = checked(
    withCheck('echo "$SANITIZER_COMPILE_FLAGS"; echo "$SANITIZER_LINK_FLAGS"'), 'reading the flags').trim().split('\n');
  const build = (name, flags) => {
    const program = path.join(work, name);
    checked(spawnSync(CXX, [...flags.split(' '), '-g', SOURCE, '-o', program], { encoding: 'utf8' }), `building ${name}`);
    return program;
  };
  programs.static = build('faults', `${compileFlags} ${linkFlags}`);
  // gcc's default: the runtimes as shared libraries.
  programs.shared = build('faults_shared', `${compileFlags} -fsanitize=address,undefined`);
});

// Runs the program with the scripts' options writing into a fresh folder; returns the
// folder, the program's standard error, and the check's verdict on the folder.
let runs = 0;
// `extraOptions` come after the scripts' own ASan options, and win.
function runFaults(program, fault, extraOptions = '') {
  const reports = path.join(work, `reports-${++runs}`);
  fs.mkdirSync(reports);
  const run = withCheck(`sanitizer_options "$1"; ASAN_OPTIONS="$ASAN_OPTIONS${extraOptions}" exec "$2" "$3"`,
    [reports, program, fault]);
  assert.equal(run.status, 0, `the program ended early:\n${run.stderr}`);
  const verdict = spawnSync(CHECK, [reports], { encoding: 'utf8' });
  return { reports, stderr: run.stderr, verdict };
}

test('every report of the sanitized build lands in the report folder and fails the check', () => {
  const cases = [
    { fault: 'ubsan', asan: 0, ubsan: 1 },
    { fault: 'asan', asan: 1, ubsan: 0 },
    { fault: 'none', asan: 0, ubsan: 0 },
  ];
  for (const { fault, asan, ubsan } of cases) {
    const { stderr, verdict } = runFaults(programs.static, fault);
    assert.equal(verdict.stdout.trim(), `${asan} ASan reports, ${ubsan} UBSan reports`, `fault "${fault}"`);
    assert.equal(verdict.status, asan + ubsan > 0 ? 1 : 0, `fault "${fault}": the check's exit status`);
    assert.doesNotMatch(stderr, /Sanitizer|runtime error/, `fault "${fault}": a report went to standard error`);
  }
});

test('a leak report counts as an ASan report, and a report in a folder inside the folder counts too', () => {
  // Leak checking is off in the scripts' runs; a run that turns it on must not pass its leaks.
  const leak = runFaults(programs.static, 'leak', ':detect_leaks=1:exitcode=0');
  assert.equal(leak.verdict.stdout.trim(), '1 ASan reports, 0 UBSan reports', 'the leak report');
  assert.equal(leak.verdict.status, 1);
  const none = runFaults(programs.static, 'none', ':detect_leaks=1:exitcode=0');
  assert.equal(none.verdict.stdout.trim(), '0 ASan reports, 0 UBSan reports', 'no leak, no report');

  // repeat_test.sh gives each run a folder of its own inside the one it counts.
  const { reports } = runFaults(programs.static, 'asan');
  const outer = path.join(work, 'outer');
  fs.mkdirSync(path.join(outer, 'run-1', 'deeper'), { recursive: true });
  for (const file of fs.readdirSync(reports)) fs.copyFileSync(path.join(reports, file), path.join(outer, 'run-1', 'deeper', file));
  const nested = spawnSync(CHECK, [outer], { encoding: 'utf8' });
  assert.equal(nested.stdout.trim(), '1 ASan reports, 0 UBSan reports', 'a report two folders down');
  assert.equal(nested.status, 1);
});

test('a report on standard error is counted from the log that caught it', () => {
  // The shared UBSan runtime writes to standard error, whatever log_path says.
  const { reports, stderr } = runFaults(programs.shared, 'ubsan');
  const log = path.join(work, 'caught.log');
  fs.writeFileSync(log, stderr);
  const verdict = spawnSync(CHECK, [reports, log], { encoding: 'utf8' });
  assert.equal(verdict.stdout.trim(), '0 ASan reports, 1 UBSan reports');
  assert.equal(verdict.status, 1);
});

test('the scripts tell a build with the shared runtimes from their own', () => {
  assert.equal(withCheck('sanitizer_static_runtime "$1"', [programs.static]).status, 0);
  assert.equal(withCheck('sanitizer_static_runtime "$1"', [programs.shared]).status, 1);
});
