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
const BLANK_PAGE = '/__test__/blank.html';

// `bin` starts another build of the program (the test program, or a copy of it).
export function startNymra(args = [], { env = {}, bin = NYMRA_TEST_PROGRAM } = {}) {
  const child = spawn(bin, args, {
    env: { ...process.env, NYMRA_TEST_HOOKS: '1', ...env },
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  const lines = [];
  const waiters = [];
  let stderr = '';
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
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

  // Resolves with the first line (already seen or still to come) that `match` accepts.
  function waitForLine(match, timeoutMs = 20000) {
    const seen = lines.find(match);
    if (seen !== undefined) return Promise.resolve(seen);
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        waiters.splice(waiters.indexOf(check), 1);
        reject(new Error(`timed out waiting for output; output:\n${lines.join('\n')}`));
      }, timeoutMs);
      function check(line) {
        if (!match(line)) return;
        clearTimeout(timer);
        waiters.splice(waiters.indexOf(check), 1);
        resolve(line);
      }
      waiters.push(check);
    });
  }

  let nextId = 1;
  // Runs `body` (the text of an async function body) in the page and resolves with what it
  // returns, or rejects with what it throws; the value travels as JSON through the console.
  async function evaluate(body, timeoutMs = 20000) {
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
  // later scripts do not race the pages' own navigation. The window is there once the blank
  // page has finished loading, a script answers from it, and no load has finished since. A
  // page's own navigation (the sheet sending the window to the wizard, say) may come over the
  // request; then it is asked again. The bounds only end attempts that a navigation cut short.
  async function gotoBlank() {
    const blank = `${ORIGIN}${BLANK_PAGE}`;
    const finishedBlank = `nymra-test: load-finished ${blank}`;
    const deadline = Date.now() + 60000;
    while (Date.now() < deadline) {
      const start = lines.length;
      child.stdin.write(`navigate ${BLANK_PAGE}\n`);
      try {
        await waitForLine((l) => l === finishedBlank && lines.lastIndexOf(l) >= start, 10000);
        if (await evaluate('return location.href;', 10000) === blank && loads().at(-1) === blank) return;
      } catch { /* a navigation came over the request: ask again */ }
    }
    throw new Error(`the window did not stay on the blank test page; loads: ${loads().join(', ')}`);
  }

  const loads = () => lines.filter((l) => l.startsWith('nymra-test: load-finished ')).map((l) => l.split(' ').pop());
  const waitForLoad = () => waitForLine((l) => l.startsWith('nymra-test: load-finished '));
  const stop = async () => {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
    return exited;
  };
  return { child, lines, loads, waitForLine, waitForLoad, gotoBlank, evaluate, exited, stop, stderr: () => stderr };
}

// Runs the program to its end (for a later start that hands over).
export function runNymra(args = [], { env = {}, timeoutMs = 20000, bin = NYMRA_BIN } = {}) {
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
