// Every page loads the modules its scripts use: a missing script tag fails here instead of
// silently changing a number on the page (a module that finds no rule module falls back to
// nothing). Each script's `Nymra…` globals are read from its source; a global a script reads
// while it loads must come from an earlier script of the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const PUBLIC = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'public');
const PAGES = ['play.html', 'wizard.html', 'spellbook.html', 'index.html'];

// Globals a page may lack by design, each with the reason it is optional where it is used.
const OPTIONAL = new Map([
  ['NymraSheet', 'the dice and spell modules serve the landing demonstration and the catalogue too'],
  ['NymraSheetBlocks', 'each block file adds itself to the list it creates'],
  ['NymraWizard', 'each wizard file adds itself to the namespace it creates'],
  ['NymraSWUpdate', 'the service worker exists only in the web application'],
  ['NymraDicePanel', 'the landing demonstration rolls without the sheet\'s dice panel'],
]);

function scriptsOf(page) {
  const html = fs.readFileSync(path.join(PUBLIC, page), 'utf8');
  return [...html.matchAll(/<script\b[^>]*\bsrc="([^"]+)"/g)].map((m) => m[1].replace(/^\//, ''));
}

const PROVIDES = /\b(?:root|window|globalThis|g)\.(Nymra\w+)\s*=(?!=)/g;
const USES = /\b(?:root|window|globalThis|g)\.(Nymra\w+)\b(?!\s*=(?!=))/g;
// A read at load time: a top-level statement of the module's function (two spaces deep) that
// is not itself a function.
const LOAD_TIME = /^ {2}(?:const|let|var)\s(?![^\n]*=>)[^\n]*\b(?:root|window|globalThis)\.(Nymra\w+)\b(?!\s*=(?!=))/gm;

function globalsOf(file) {
  const code = fs.readFileSync(path.join(PUBLIC, file), 'utf8');
  const names = (re) => new Set([...code.matchAll(re)].map((m) => m[1]));
  return { provides: names(PROVIDES), uses: names(USES), atLoad: names(LOAD_TIME) };
}

test('each page loads every module its scripts use, and what a script reads while loading earlier', () => {
  const problems = [];
  for (const page of PAGES) {
    const scripts = scriptsOf(page);
    const seen = new Set();
    const all = new Set();
    const perScript = scripts.map((file) => [file, globalsOf(file)]);
    for (const [, g] of perScript) g.provides.forEach((n) => all.add(n));
    for (const [file, g] of perScript) {
      for (const name of g.uses) {
        if (!all.has(name) && !OPTIONAL.has(name)) problems.push(`${page}: ${file} uses ${name}, which no script of the page provides`);
      }
      for (const name of g.atLoad) {
        if (all.has(name) && !seen.has(name) && !g.provides.has(name)) problems.push(`${page}: ${file} reads ${name} while loading, before the script that provides it`);
      }
      g.provides.forEach((n) => seen.add(n));
    }
  }
  assert.deepEqual(problems, []);
});

// The landing page's head script runs before its style sheets (it sends the desktop window
// away and sets the theme before the first paint) and uses no module.
const HEAD_SCRIPTS = new Set(['assets/landing_head.js']);

test('the shared modules load first in every page', () => {
  for (const page of PAGES) {
    const scripts = scriptsOf(page).filter((s) => !s.startsWith('http') && !HEAD_SCRIPTS.has(s));
    assert.deepEqual(scripts.slice(0, 3), ['sheet_text.js', 'character_math.js', 'nymra_dom.js'], page);
  }
});
