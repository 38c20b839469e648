// The layer check itself: on a small source tree with one include of each kind.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { checkSourceTree, layerFaults } from '../../tools/check_layers.mjs';

test('includes that point up are faults, in quotes and in angle brackets', () => {
  const cases = [
    ['store', '#include "base/result.hpp"', 0],
    ['store', '#include "store/file_bytes.hpp"', 0],
    ['store', '#include "app/application.hpp"', 1],
    ['store', '#include <app/application.hpp>', 1],
    ['store', '  #  include <commands/updater.hpp>', 1],
    ['store', '#include <nlohmann/json.hpp>', 0],
    ['store', '#include <gtk/gtk.h>', 0],
    ['store', '#include "../app/application.hpp"', 1],
    ['app', '#include <store/app_paths.hpp>', 0],
  ];
  for (const [folder, line, faults] of cases) {
    assert.equal(layerFaults(folder, `${line}\n`).length, faults, `${folder}: ${line}`);
  }
});

test('files in a sub-folder of a layer are checked as that layer', () => {
  const src = fs.mkdtempSync(path.join(os.tmpdir(), 'layers-'));
  try {
    fs.mkdirSync(path.join(src, 'store', 'inner'), { recursive: true });
    fs.mkdirSync(path.join(src, 'base'));
    fs.writeFileSync(path.join(src, 'base', 'ok.hpp'), '#include <string>\n');
    fs.writeFileSync(path.join(src, 'store', 'ok.cpp'), '#include "base/ok.hpp"\n');
    fs.writeFileSync(path.join(src, 'store', 'inner', 'up.cpp'), '#include "base/ok.hpp"\n#include "app/run.hpp"\n');
    const problems = checkSourceTree(src);
    assert.equal(problems.length, 1, problems.join('\n'));
    assert.match(problems[0], /inner[/\\]up\.cpp:2: .*store may not include app/);
  } finally {
    fs.rmSync(src, { recursive: true, force: true });
  }
});

test('every source directly in src/ is refused: it belongs to no layer', () => {
  const src = fs.mkdtempSync(path.join(os.tmpdir(), 'layers-'));
  try {
    fs.mkdirSync(path.join(src, 'app'));
    fs.writeFileSync(path.join(src, 'app', 'run.hpp'), '#pragma once\n');
    const cases = [
      ['main.cpp', '#include "app/run.hpp"\n'],
      ['plain.cc', '#include <string>\n'],
      ['shared.hpp', '#pragma once\n'],
    ];
    for (const [name, text] of cases) fs.writeFileSync(path.join(src, name), text);
    fs.writeFileSync(path.join(src, 'notes.md'), '#include "app/run.hpp"\n');  // not a source
    const problems = checkSourceTree(src);
    assert.deepEqual(problems.map((p) => path.basename(p.split(':')[0])), cases.map(([name]) => name).sort(),
      problems.join('\n'));
    for (const problem of problems) assert.match(problem, /belongs to no layer/);
  } finally {
    fs.rmSync(src, { recursive: true, force: true });
  }
});

test('the check run as a program through a linked checkout still checks, and fails on a fault', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'nymra-layers-link-'));
  try {
    fs.symlinkSync(fileURLToPath(new URL('../..', import.meta.url)), path.join(dir, 'checkout'));
    fs.mkdirSync(path.join(dir, 'src'));
    fs.writeFileSync(path.join(dir, 'src', 'stray.cpp'), '#include "app/application.hpp"\n');
    const run = spawnSync(process.execPath, [path.join(dir, 'checkout', 'tools', 'check_layers.mjs'), path.join(dir, 'src')], { encoding: 'utf8' });
    assert.equal(run.status, 1, `the check ran and refused the stray file: ${run.stderr}`);
    assert.match(run.stderr, /stray\.cpp: a file directly in .* belongs to no layer/);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
