// Runs a command on a machine made busy on purpose: spinning processes, four per core unless
// told otherwise, for as long as the command runs, so tests can show they hold on a loaded
// machine. Prints the load averages at the start, every 30 s and at the end, and the
// command's duration. Not part of any test run.
// Usage: node tests/support/busy_machine.mjs [--per-core=N] <command> [args...]
import { spawn } from 'node:child_process';
import os from 'node:os';

const PER_CORE = /^--per-core=(\d+(?:\.\d+)?)$/;
const args = process.argv.slice(2);
const perCore = PER_CORE.test(args[0] || '') ? Number(args.shift().match(PER_CORE)[1]) : 4;
const command = args;
if (!command.length) {
  console.error('usage: node tests/support/busy_machine.mjs [--per-core=N] <command> [args...]');
  process.exit(2);
}

const cores = os.availableParallelism();
const load = () => os.loadavg().map((n) => n.toFixed(2)).join(', ');
const spinners = Array.from({ length: Math.round(perCore * cores) }, () =>
  spawn(process.execPath, ['-e', 'for (;;) {}'], { stdio: 'ignore' }));
const stopSpinners = () => { for (const child of spinners) if (child.exitCode === null) child.kill('SIGKILL'); };
process.on('exit', stopSpinners);
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => process.exit(130));

const say = (line) => console.error(`[busy machine] ${line}`);
say(`${spinners.length} spinning processes on ${cores} cores; load average ${load()}`);
const started = Date.now();
const ticker = setInterval(() => say(`after ${Math.round((Date.now() - started) / 1000)} s: load average ${load()}`), 30000);

const run = spawn(command[0], command.slice(1), { stdio: 'inherit' });
run.on('exit', (code, signal) => {
  clearInterval(ticker);
  say(`"${command.join(' ')}" ended (${signal || 'exit ' + code}) after ${((Date.now() - started) / 1000).toFixed(1)} s; load average ${load()}`);
  stopSpinners();
  process.exit(code ?? 1);
});
