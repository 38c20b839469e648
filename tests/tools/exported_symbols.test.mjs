// The program and the test program export none of libstdc++'s symbols: exported, the
// program's own copies of libstdc++'s inline functions would stand in for the copies that
// WebKit's libraries carry and run on their own objects (cmake/program_exports.map). The one
// kind that stays is an object of libstdc++ itself that the program reads in place: a copy
// relocation of a versioned symbol (a type's typeinfo or vtable), libstdc++'s one copy.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawnSync } from 'node:child_process';

const PROGRAMS = [process.env.NYMRA_BIN || 'build/nymra',
  process.env.NYMRA_TEST_PROGRAM || 'build/tests/nymra_test_program'];
const CXX = process.env.CXX || 'g++';

// A mangled name whose own scope is std or __gnu_cxx (functions, their local statics,
// vtables, type information and guard variables); operator new and delete, which a sanitizer
// runtime replaces on purpose, are outside std.
const LIBSTDCXX_SYMBOL = /^_Z(?:T[VIST]|GV)?Z?N?[rVKRO]*(?:St|9__gnu_cxx)/;

function run(command, args) {
  const result = spawnSync(command, args, { encoding: 'utf8', maxBuffer: 256 << 20 });
  assert.equal(result.status, 0, `${command} ${args.join(' ')} failed:\n${result.stderr}`);
  return result.stdout;
}

// The program's exported libstdc++ symbols, copy relocations of a library's versioned ones
// left out.
function libstdcxxExports(program) {
  // The relocations of a sanitized build run to hundreds of megabytes: only the copies pass.
  const copies = spawnSync('sh', ['-c', 'readelf -rW "$1" | grep R_X86_64_COPY', 'copies', program], { encoding: 'utf8' });
  assert.ok(copies.status <= 1, `reading the relocations of ${program} failed:\n${copies.stderr}`);
  const copied = new Set(copies.stdout.split('\n').filter(Boolean).map((line) => line.trim().split(/\s+/)[4]));
  const names = run('nm', ['-D', '--defined-only', program]).split('\n')
    .map((line) => line.split(' ').pop()).filter(Boolean);
  return names.filter((name) => LIBSTDCXX_SYMBOL.test(name) && !(name.includes('@') && copied.has(name)));
}

function demangled(names) {
  return spawnSync('c++filt', { input: names.join('\n'), encoding: 'utf8' }).stdout;
}

test('the programs export none of libstdc++\'s symbols', () => {
  for (const program of PROGRAMS) {
    const found = libstdcxxExports(program);
    assert.deepEqual(found, [], `${program} exports ${found.length} of libstdc++'s symbols, such as:\n${demangled(found.slice(0, 20))}`);
  }
});

test('the check sees the libstdc++ symbols of a program linked to export everything', () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'nymra-exports-'));
  try {
    const source = path.join(work, 'shared.cpp');
    fs.writeFileSync(source, '#include <memory>\n#include <string>\n'
      + 'int main(int argc, char**) { auto s = std::make_shared<std::string>(argc, \'x\'); return s->size() == 1; }\n');
    const program = path.join(work, 'shared');
    const built = spawnSync(CXX, ['-O0', '-Wl,--export-dynamic', source, '-o', program], { encoding: 'utf8' });
    assert.equal(built.status, 0, built.stderr);
    assert.match(demangled(libstdcxxExports(program)), /std::_Sp_counted/);
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
});
