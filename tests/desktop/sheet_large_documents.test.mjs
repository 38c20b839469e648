// A sealed character far larger than any real one, yet within the store's bound of 16 MiB of
// document text, in the real window: 100,000 attacks, 300,000 slot rows with ten prepared
// spells, ten spell ids each stored 10,000 times and a trait of 1,000,000 letters without a
// space. The window opens it, answers an edit, draws at
// most 1,000 attack rows with a ⚠ line, one slot row a level and one row a spell. The waits
// are the window's generous ones: nothing is timed, the point is that the page answers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { desktopSession, sealCharacter, waitInPage } from '../support/desktop_page.mjs';

const SAMPLE = JSON.parse(fs.readFileSync(new URL('../support/sample_character.json', import.meta.url), 'utf8'));
const { work, start } = desktopSession('nymra-large-');
// The store's bound on a character document's text (the bridge's message bound too).
const STORE_BOUND = 16 * 1024 * 1024;
const SPELL_IDS = ['alarm', 'animal_friendship', 'bane', 'bless', 'burning_hands', 'charm_person', 'color_spray', 'command',
  'comprehend_languages', 'create_or_destroy_water'];

test('a sealed character of some 15 MB opens, answers an edit and draws within its bounds', async (t) => {
  const doc = JSON.parse(JSON.stringify(SAMPLE));
  doc.attacks = Array.from({ length: 100000 }, (_, i) => ({ name: 'Удар ' + i }));
  doc.spells.slots = Array.from({ length: 300000 }, (_, i) => ({ level: 1 + (i % 9), max: 2, current: 1 }));
  doc.spells.spells_known = Array.from({ length: 100000 }, (_, i) => SPELL_IDS[i % 10]);
  doc.spells.spells_prepared = SPELL_IDS.slice();
  doc.personality.trait = 'а'.repeat(1000000);
  const bytes = Buffer.byteLength(JSON.stringify(doc));
  assert.ok(bytes > 15e6 && bytes <= STORE_BOUND, 'the document is near the store\'s bound: ' + bytes + ' bytes');
  sealCharacter(doc, work);
  const app = start();
  t.after(() => app.stop());
  await app.waitForLoad();
  await waitInPage(app, `document.querySelectorAll('#attacks-tbody .atk-row').length > 0
    && document.querySelectorAll('#spells-known .spell-row').length > 0`);
  await app.evaluate(`document.querySelector('.act-toggle[data-act="action"]').click(); return true;`);
  await waitInPage(app, `document.querySelector('.act-toggle[data-act="action"]').getAttribute('aria-pressed') === 'true'`);
  const seen = await app.evaluate(`return {
    attacks: document.querySelectorAll('#attacks-tbody .atk-row').length,
    line: document.querySelector('#attacks-tbody .list-bound').textContent,
    slotRows: [...document.querySelectorAll('#spell-slots .spell-slots__row')].map((r) => r.dataset.level),
    spells: [...document.querySelectorAll('#spells-known .spell-row')].map((r) => r.dataset.id).sort(),
    trait: document.querySelector('[data-md-path="personality.trait"] .md-field__view').textContent.length,
  };`);
  assert.equal(seen.attacks, 1000, 'at most 1,000 attack rows');
  assert.equal(seen.line, '⚠ В записи 100 000 атак, показаны первые 1 000.', 'the ⚠ line counts every stored attack');
  assert.deepEqual(seen.slotRows, ['1', '2', '3', '4', '5', '6', '7', '8', '9'], 'one slot row a level');
  assert.deepEqual(seen.spells, SPELL_IDS.slice().sort(), 'each known spell once');
  assert.equal(seen.trait, 1000000, 'the whole trait is shown');
});
