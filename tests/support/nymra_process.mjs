// Starts the desktop program for tests (NYMRA_TEST_PROGRAM: the same libraries as the
// program users run, which has no test hooks) with its test hooks on: the page's console
// and every finished page load come out on standard output, and each line written to
// standard input runs as a script in the current page. A later start that only hands over
// (runNymra) runs the real program (NYMRA_BIN). Used by the desktop tests and the shell
// benchmark; they run under Xvfb (with-display.sh).
import { spawn } from 'node:child_process';
import path from 'node:path';

export const NYMRA_BIN = process.env.NYMRA_BIN || path.resolve('build/nymra');
export const NYMRA_TEST_PROGRAM = process.env.NYMRA_TEST_PROGRAM || path.resolve('build/tests/nymra_test_program');
export const ORIGIN = 'nymra-app://app.localhost';
// The bound of every wait on the program and its page. A wait ends as soon as what it waits
// for comes, or as soon as the program has ended (it cannot come any more); the bound only
// ends a wait on a program that hangs. A window starved on a loaded machine takes minutes
// where an idle one takes seconds, so the bound is far from an idle machine's times.
export const WAIT_MS = 300000;
const BLANK_PAGE = '/__test__/blank.html';
const LOAD_FINISHED = 'nymra-test: load-finished ';

// `bin` starts another build of the program (the test program, or a copy of it).
export function startNymra(args = [], { env = {}, bin = NYMRA_TEST_PROGRAM } = {}) {
  const child = spawn(bin, args, {
    env: { ...process.env, NYMRA_TEST_HOOKS: '1', ...env },
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  const lines = [];
  const waiters = [];
  let stderr = '';
  let ended = null;  // how the program ended, once its output is closed
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  child.on('close', (code, signal) => {
    ended = signal ? `killed by ${signal}` : `exit ${code}`;
    for (const waiter of [...waiters]) waiter.ended();
  });
  // WebKit writes the page's console to standard error, our own lines go to standard output.
  function readLines(stream, onChunk) {
    // Decoded as one stream: a character split across two chunks stays whole.
    stream.setEncoding('utf8');
    let buffered = '';
    stream.on('data', (chunk) => {
      onChunk(chunk);
      buffered += chunk;
      let newline;
      while ((newline = buffered.indexOf('\n')) >= 0) {
        const line = buffered.slice(0, newline);
        buffered = buffered.slice(newline + 1);
        lines.push(line);
        for (const waiter of [...waiters]) waiter(line);
      }
    });
  }
  readLines(child.stdout, () => {});
  readLines(child.stderr, (chunk) => { stderr += chunk; });

  // Resolves with the first line (already seen or still to come) that `match` accepts; fails
  // once the program has ended without it.
  function waitForLine(match, timeoutMs = WAIT_MS) {
    const seen = lines.find(match);
    if (seen !== undefined) return Promise.resolve(seen);
    const failure = (why) => new Error(`${why} waiting for output; output:\n${lines.join('\n')}`);
    if (ended) return Promise.reject(failure(`the program ended (${ended})`));
    return new Promise((resolve, reject) => {
      const stop = () => {
        clearTimeout(timer);
        waiters.splice(waiters.indexOf(check), 1);
      };
      const timer = setTimeout(() => { stop(); reject(failure(`timed out after ${timeoutMs} ms`)); }, timeoutMs);
      function check(line) {
        if (!match(line)) return;
        stop();
        resolve(line);
      }
      check.ended = () => { stop(); reject(failure(`the program ended (${ended})`)); };
      waiters.push(check);
    });
  }

  let nextId = 1;
  // Runs `body` (the text of an async function body) in the page and resolves with what it
  // returns, or rejects with what it throws; the value travels as JSON through the console.
  async function evaluate(body, timeoutMs = WAIT_MS) {
    const id = `r${nextId++}`;
    const script = `(async () => { ${body} })().then(
      (v) => console.log('nymra-eval ${id} ok ' + JSON.stringify(v === undefined ? null : v)),
      (e) => console.log('nymra-eval ${id} err ' + JSON.stringify(String(e && e.message !== undefined ? e.message : e))));`;
    child.stdin.write(script.replace(/\n/g, ' ') + '\n');
    const line = await waitForLine((l) => l.includes(`nymra-eval ${id} `), timeoutMs);
    const rest = line.slice(line.indexOf(`nymra-eval ${id} `) + `nymra-eval ${id} `.length);
    const value = JSON.parse(rest.slice(3));
    if (rest.startsWith('ok ')) return value;
    throw Object.assign(new Error(String(value)), { reason: value });
  }

  // Leaves the front end for an empty page of the same origin (test hooks only), so that
  // later scripts do not race the pages' own navigation. Each navigation asked for carries a
  // number of its own, and only the load of the latest one counts: a navigation asked for
  // earlier either finished before the latest was asked for or was cancelled by it, so none is
  // still coming once that load has finished. The window is there once that load has finished,
  // a script answers from it, and no load has finished since. A page's own navigation (the
  // sheet sending the window to the wizard, say) may come over the request: then another page
  // finishes loading first, and the blank page is asked for again.
  let navigations = 0;
  async function gotoBlank() {
    const deadline = Date.now() + WAIT_MS;
    while (Date.now() < deadline) {
      const start = lines.length;
      const page = `${BLANK_PAGE}?go=${++navigations}`;
      child.stdin.write(`navigate ${page}\n`);
      const finished = await waitForLoadAfter(start);
      if (finished !== LOAD_FINISHED + ORIGIN + page) continue;
      if (await evaluate('return location.href;') === ORIGIN + page && loads().at(-1) === ORIGIN + page) return;
    }
    throw new Error(`the window did not stay on the blank test page; loads: ${loads().join(', ')}`);
  }

  // Waits for a load of `page` (a path of the origin with its query; any page when none) that
  // finished after the action taken at `start` (`lines.length` read just before it). A line is
  // new when its last copy comes at or after `start`: a load of the same page before the action
  // does not count, however many loads finish after it.
  function waitForLoadAfter(start, page) {
    const wanted = page === undefined ? null : LOAD_FINISHED + ORIGIN + page;
    return waitForLine((l) => (wanted === null ? l.startsWith(LOAD_FINISHED) : l === wanted) && lines.lastIndexOf(l) >= start);
  }

  const loads = () => lines.filter((l) => l.startsWith(LOAD_FINISHED)).map((l) => l.split(' ').pop());
  const waitForLoad = () => waitForLine((l) => l.startsWith(LOAD_FINISHED));
  const stop = async () => {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
    return exited;
  };
  return { child, lines, loads, waitForLine, waitForLoad, waitForLoadAfter, gotoBlank, evaluate, exited, stop, stderr: () => stderr };
}

// Runs the program to its end (for a later start that hands over).
export function runNymra(args = [], { env = {}, timeoutMs = WAIT_MS, bin = NYMRA_BIN } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(bin, args, { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    child.stdout.setEncoding('utf8');
    child.stderr.setEncoding('utf8');
    child.stdout.on('data', (c) => { output += c; });
    child.stderr.on('data', (c) => { output += c; });
    const timer = setTimeout(() => { child.kill('SIGKILL'); reject(new Error('timed out: ' + output)); }, timeoutMs);
    child.on('exit', (code) => { clearTimeout(timer); resolve({ code, output }); });
  });
}
