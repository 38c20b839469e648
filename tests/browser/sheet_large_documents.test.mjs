// Stored documents far larger than any real character (a hand-written file, a damaged one),
// opened in chromium: the sheet opens, answers an edit, draws no list longer than its bound
// with a ⚠ line that says how many are stored, draws each known spell once and lays a long
// text out. The waits are the browser's generous ones: nothing here is timed, the point is
// that the page answers at all.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useServerAndBrowser } from '../support/browser.mjs';
import { character, withSheet } from '../support/sheet_browser.mjs';

const ctx = useServerAndBrowser();

const N = 100000;
const many = (make) => Array.from({ length: N }, (_, i) => make(i));
// Ten spells of the first circle of the reference data.
const SPELL_IDS = ['alarm', 'animal_friendship', 'bane', 'bless', 'burning_hands', 'charm_person', 'color_spray', 'command',
  'comprehend_languages', 'create_or_destroy_water'];

// [what, patch, rows selector, rows drawn, ⚠ line selector, its text]
const LISTS = [
  ['items', (d) => { d.inventory.items = many((i) => ({ name: 'Вещь ' + i })); },
    '#inv-list .inv-item', 1000, '#inv-list .list-bound', '⚠ В записи 100 000 предметов, показаны первые 1 000.'],
  ['attacks', (d) => { d.attacks = many((i) => ({ name: 'Удар ' + i })); },
    '#attacks-tbody .atk-row', 1000, '#attacks-tbody .list-bound', '⚠ В записи 100 000 атак, показаны первые 1 000.'],
  ['features', (d) => { d.features = many((i) => ({ name: 'Черта ' + i })); },
    '#features-list .feature', 1000, '#features-list .list-bound', '⚠ В записи 100 000 особенностей, показаны первые 1 000.'],
  ['optional features', (d) => { d.optional_features = many((i) => ({ name_ru: 'Опция ' + i })); },
    '#optional-features-list .opt-feature', 1000, '#optional-features-list .list-bound', '⚠ В записи 100 000 опций, показаны первые 1 000.'],
  ['languages', (d) => { d.languages = many((i) => 'Язык ' + i); },
    '#languages-chips .chip', 1000, '#languages-chips .list-bound', '⚠ В записи 100 000 языков, показаны первые 1 000.'],
  ['two languages, each stored 50,000 times', (d) => { d.languages = many((i) => (i % 2 ? 'Общий' : 'Эльфийский')); },
    '#languages-chips .chip', 2, null, null],
  ['tool proficiencies', (d) => { d.proficiencies.tools = many((i) => 'Набор ' + i); },
    '#tools-chips .chip', 1000, '#tools-chips .list-bound', '⚠ В записи 100 000 владений, показаны первые 1 000.'],
  ['ten spell ids, each stored 10,000 times', (d) => { d.spells.spells_known = many((i) => SPELL_IDS[i % 10]); },
    '#spells-known .spell-row', 10, null, null],
  ['slot rows of every level, 10 prepared spells', (d) => {
    d.spells.slots = many((i) => ({ level: 1 + (i % 9), max: 2, current: 1 }));
    d.spells.spells_known = SPELL_IDS.slice();
    d.spells.spells_prepared = SPELL_IDS.slice();
  }, '#spell-slots .spell-slots__row', 9, null, null],
];

// The sheet answers an edit: «Действие» pressed shows as pressed.
async function answersAnEdit(page) {
  await page.click('.act-toggle[data-act="action"]');
  await page.waitForFunction(() => document.querySelector('.act-toggle[data-act="action"]').getAttribute('aria-pressed') === 'true');
}

test('stored lists of 100,000 entries: the sheet opens, answers, and draws at most its bound with a ⚠ line', async () => {
  for (const [what, patch, rows, drawn, lineSel, line] of LISTS) {
    await withSheet(ctx.browser, ctx.server.url, character(patch), async ({ page, errors }) => {
      await page.waitForFunction(([sel, n]) => document.querySelectorAll(sel).length >= n, [rows, drawn])
        .catch((e) => { throw new Error(what + ': ' + drawn + ' rows never drawn: ' + e.message); });
      await answersAnEdit(page);
      const count = await page.$$eval(rows, (nodes) => nodes.length);
      assert.equal(count, drawn, what + ': the rows drawn');
      if (lineSel) assert.equal(await page.$eval(lineSel, (n) => n.textContent), line, what + ': the ⚠ line says how many are stored');
      assert.deepEqual(errors, [], what + ': no page errors');
    });
  }
});

test('known and prepared ids stored 10,000 times each: one row a spell, each prepared with its cast', async () => {
  const doc = character((d) => {
    d.spells.slots = [{ level: 1, max: 2, current: 2 }];
    d.spells.spells_known = many((i) => SPELL_IDS[i % 10]);
    d.spells.spells_prepared = many((i) => SPELL_IDS[i % 10]);
  });
  await withSheet(ctx.browser, ctx.server.url, doc, async ({ page }) => {
    await page.waitForFunction(() => document.querySelectorAll('#spells-known .spell-row').length >= 10);
    await answersAnEdit(page);
    const rows = await page.$$eval('#spells-known .spell-row', (nodes) => nodes.map((n) => ({
      id: n.dataset.id, prepared: n.classList.contains('spell-row--prepared'),
      casts: [...n.querySelectorAll('[data-action="cast"]')].map((b) => b.textContent),
    })));
    assert.deepEqual(rows.map((r) => r.id).sort(), SPELL_IDS.slice().sort(), 'each known spell drawn once');
    for (const row of rows) {
      assert.ok(row.prepared, row.id + ' is prepared');
      assert.deepEqual(row.casts, ['Каст (1 ур.)'], row.id + ': one cast, with the one slot row');
    }
  });
});

test('a stored text of 1,000,000 letters without a space opens, is shown whole and answers', async () => {
  const trait = 'а'.repeat(1000000);
  await withSheet(ctx.browser, ctx.server.url, character((d) => { d.personality.trait = trait; }), async ({ page }) => {
    await answersAnEdit(page);
    const view = await page.$eval('[data-md-path="personality.trait"] .md-field__view',
      (n) => ({ length: n.textContent.length, breaks: n.querySelectorAll('wbr').length }));
    assert.equal(view.length, trait.length, 'the whole text is shown');
    // One unbroken word is laid out in time that grows faster than its length.
    assert.ok(view.breaks >= trait.length / 100, 'the word has break chances: ' + view.breaks);
  });
});
