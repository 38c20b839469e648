// The private keyring's wrapper (tests/support/with-keyring.sh) leaves no throwaway folder
// and no keyring daemon behind: not after its command ends, not after it is told to end, and
// a folder of a run killed outright goes with the next run; runs side by side leave each
// other's folders alone. The command prints its home (inside the throwaway
// folder) and its process id, then waits on its standard input.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { spawn, spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';

const WRAPPER = fileURLToPath(new URL('../support/with-keyring.sh', import.meta.url));
// The keyring daemon's process id, as the session bus knows the owner of the Secret Service.
const DAEMON_PID = 'gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus ' +
  '--method org.freedesktop.DBus.GetConnectionUnixProcessID org.freedesktop.secrets | cut -d" " -f2 | tr -dc 0-9';
const COMMAND = ['sh', '-c', `echo "$HOME $$ $(${DAEMON_PID})"; read line; echo "read $line"; exit 7`];
// Bounds for a run that hangs; a loaded machine starts a D-Bus session in seconds.
const BOUND_MS = 120000;

// Runs still going when the file ends (a test that failed half-way) are told to end.
const runs = new Set();
after(() => { for (const child of runs) child.kill('SIGTERM'); });

// Starts the wrapper; `started` resolves with the sandbox and the command's process id.
function startRun(env = {}) {
  const child = spawn(WRAPPER, COMMAND, { env: { ...process.env, NYMRA_KEYRING_SANDBOX: '', ...env }, stdio: ['pipe', 'pipe', 'pipe'] });
  let output = '';
  let stdout = '';
  child.stdout.setEncoding('utf8');
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (chunk) => { output += chunk; });
  runs.add(child);
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => { runs.delete(child); resolve({ code, signal }); }));
  const started = new Promise((resolve, reject) => {
    child.stdout.on('data', (chunk) => {
      output += chunk;
      stdout += chunk;
      const first = stdout.match(/^(\S+) (\d+) (\d*)\n/);
      if (first) resolve({ sandbox: path.dirname(first[1]), pid: Number(first[2]), daemon: Number(first[3]) });
    });
    exited.then(() => reject(new Error(`the run ended before its command started:\n${output}`)));
  });
  return { child, started, exited, output: () => output };
}

// Waits until `condition()` holds, or fails with `what` after the bound.
async function until(condition, what) {
  const deadline = Date.now() + BOUND_MS;
  while (!condition()) {
    if (Date.now() > deadline) throw new Error(`still not so after ${BOUND_MS} ms: ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

const alive = (pid) => {
  try { process.kill(pid, 0); return !fs.readFileSync(`/proc/${pid}/stat`, 'utf8').match(/\) Z /); } catch { return false; }
};
// The process group of a process (the fifth field of its stat line, after the name).
const groupOf = (pid) => Number(fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ')[2]);
const lockFree = (sandbox) => spawnSync('flock', ['-n', path.join(sandbox, '.lock'), 'true']).status === 0;

test('the throwaway folder is there while the command runs and gone when it ends; status and input pass through', { timeout: 2 * BOUND_MS }, async () => {
  const run = startRun();
  const { sandbox, daemon } = await run.started;
  assert.ok(fs.existsSync(path.join(sandbox, 'home')), `the home is in the throwaway folder ${sandbox}`);
  assert.ok(alive(daemon), `the keyring daemon serves the command: ${run.output()}`);
  run.child.stdin.write('ping\n');
  assert.deepEqual(await run.exited, { code: 7, signal: null }, run.output());
  assert.match(run.output(), /^read ping$/m, 'the command read the wrapper\'s standard input');
  assert.equal(fs.existsSync(sandbox), false, `${sandbox} is left behind`);
  assert.equal(alive(daemon), false, `the keyring daemon ${daemon} outlived its session`);
});

test('no keyring daemon outlives its session: a locked keyring, a named folder, a short command', { timeout: 3 * BOUND_MS }, async () => {
  const locked = startRun({ NYMRA_KEYRING_LOCKED: '1' });
  const { daemon } = await locked.started;
  assert.ok(alive(daemon), locked.output());
  locked.child.stdin.end('x\n');
  await locked.exited;
  assert.equal(alive(daemon), false, `the locked keyring's daemon ${daemon} outlived its session`);

  const named = fs.mkdtempSync('/tmp/nymra-named-keyring-');
  try {
    for (const env of [{ NYMRA_KEYRING_SANDBOX: named }, {}]) {
      const result = spawnSync(WRAPPER, ['sh', '-c', DAEMON_PID], { env: { ...process.env, NYMRA_KEYRING_SANDBOX: '', ...env }, encoding: 'utf8', timeout: BOUND_MS });
      assert.equal(result.status, 0, result.stderr);
      const pid = Number(result.stdout);
      assert.ok(pid > 0, `the daemon's process id: ${result.stdout} ${result.stderr}`);
      assert.equal(alive(pid), false, `the daemon ${pid} outlived the session of ${JSON.stringify(env)}`);
    }
  } finally {
    fs.rmSync(named, { recursive: true, force: true });
  }
});

test('a run told to end (TERM, INT, HUP) ends its command and removes its folder', { timeout: 6 * BOUND_MS }, async () => {
  for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
    const run = startRun();
    const { sandbox, pid, daemon } = await run.started;
    run.child.kill(signal);
    const ended = await run.exited;
    assert.notEqual(ended.code, 0, `${signal}: the run reports that it was cut short`);
    assert.equal(fs.existsSync(sandbox), false, `${signal}: ${sandbox} is left behind`);
    await until(() => !alive(pid), `${signal}: the command ${pid} still runs`);
    await until(() => !alive(daemon), `${signal}: the keyring daemon ${daemon} still runs`);
  }
});

test('the folder of a run killed outright (as a time-out kills) goes with the next run', { timeout: 3 * BOUND_MS }, async () => {
  const killed = startRun();
  const { sandbox, pid, daemon } = await killed.started;
  process.kill(-groupOf(pid), 'SIGKILL');
  killed.child.kill('SIGKILL');
  await killed.exited;
  await until(() => !alive(daemon), `the keyring daemon ${daemon} of the killed run still runs`);
  assert.ok(fs.existsSync(sandbox), 'nothing could clean up after SIGKILL');
  // The keyring daemon ends with the command's process group; then nothing holds the folder's lock.
  await until(() => lockFree(sandbox), `the lock of ${sandbox} is still held`);

  const next = startRun();
  const { sandbox: own } = await next.started;
  assert.equal(fs.existsSync(sandbox), false, `${sandbox} of the killed run is still there`);
  next.child.stdin.end('done\n');
  await next.exited;
  assert.equal(fs.existsSync(own), false);
});

test('runs side by side (as ctest -j starts them) each keep their own folder, locked, until they end', { timeout: 3 * BOUND_MS }, async () => {
  const first = startRun();
  const { sandbox: firstFolder } = await first.started;
  assert.equal(lockFree(firstFolder), false, `the running run's lock of ${firstFolder} is free: another run would take its folder`);
  // A run that starts meanwhile removes the folders of ended runs only.
  const second = startRun();
  const { sandbox: secondFolder } = await second.started;
  assert.notEqual(secondFolder, firstFolder);
  assert.ok(fs.existsSync(path.join(firstFolder, 'home')), `the second run removed ${firstFolder} of the first, still running`);
  assert.equal(lockFree(secondFolder), false, `the lock of ${secondFolder} is free while its run goes on`);

  first.child.stdin.end('one\n');
  const firstEnded = await first.exited;
  assert.equal(firstEnded.code, 7, first.output());
  assert.match(first.output(), /read one/);
  assert.equal(fs.existsSync(firstFolder), false, `${firstFolder} outlived its run`);
  assert.ok(fs.existsSync(path.join(secondFolder, 'home')), `the first run's end took ${secondFolder} of the second`);
  second.child.stdin.end('two\n');
  assert.equal((await second.exited).code, 7, second.output());
  assert.equal(fs.existsSync(secondFolder), false);
});

test('a folder named by NYMRA_KEYRING_SANDBOX is kept for a later run', async () => {
  const named = fs.mkdtempSync('/tmp/nymra-named-keyring-');
  try {
    const result = spawnSync(WRAPPER, ['sh', '-c', 'echo "$HOME"'], { env: { ...process.env, NYMRA_KEYRING_SANDBOX: named }, encoding: 'utf8', timeout: BOUND_MS });
    assert.equal(result.status, 0, result.stderr);
    assert.equal(result.stdout.trim(), path.join(named, 'home'));
    assert.ok(fs.existsSync(path.join(named, 'data')), 'the named folder keeps its keyring files');
  } finally {
    fs.rmSync(named, { recursive: true, force: true });
  }
});
