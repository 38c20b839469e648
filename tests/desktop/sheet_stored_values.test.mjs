// A sealed character the sheet never wrote, in the real window: huge counts draw within the
// game's bounds at once, stored dice in any case roll as their cells show them, numbers far
// outside the game count at their bounds with ⚠, and opening rewrites nothing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { desktopSession, sealCharacter, waitInPage } from '../support/desktop_page.mjs';
import { withHostileValues } from '../support/hostile_values.mjs';

const SAMPLE = JSON.parse(fs.readFileSync(new URL('../support/sample_character.json', import.meta.url), 'utf8'));
const { work, start } = desktopSession('nymra-stored-');

test('a hostile sealed character: bounded draws, dice rolled as shown, marks, nothing rewritten', async (t) => {
  const doc = JSON.parse(JSON.stringify(SAMPLE));
  doc.spells.slots = [{ level: 1, max: 1e9, current: 1e9 }, { level: 2, max: 2, current: 9 }];
  doc.combat.hit_dice = { type: 'D6', max: 1e9, current: 1e9 };
  doc.combat.ac = { base: 1e11, armor: 0, shield: 0, other: 0 };
  doc.combat.speed = { walk: 1e12 };
  doc.stats.STR = 12;
  doc.attacks = ['1D8', '1д8', '1d8−1'].map((dice, i) => ({
    name: 'Удар ' + i, ability: 'STR', proficient: false, attack_bonus_misc: 0, damage_dice: dice, damage_uses_ability: true, damage_bonus_misc: 0, damage_type: 'руб',
  }));
  sealCharacter(doc, work);
  const app = start();
  t.after(() => app.stop());  // also when an assertion fails: the next test starts a window of its own
  await app.waitForLoad();
  await waitInPage(app, `document.querySelectorAll('#attacks-tbody .atk-row').length === 3 && document.querySelector('#spell-slots .spell-slots__row')`);
  const seen = await app.evaluate(`
    const cells = [...document.querySelectorAll('#attacks-tbody .atk-row [data-roll="dmg"]')];
    const queued = cells.map((cell) => {
      NymraDiceTray.DiceTray.clear();
      cell.click();
      const [entry] = NymraDiceTray.DiceTray.getState().queue;
      const formula = NymraDiceTray.buildFormula([entry], {});
      return [cell.textContent, formula, NymraDiceTray.evaluateFormula(formula).dice.length];
    });
    return {
      absurd: (document.body.innerText.match(/\\d{10,}|NaN|Infinity|undefined|\\[object Object\\]/) || [null])[0],
      slotDots: document.querySelectorAll('#spell-slots .slot-dot').length,
      slotCounts: [...document.querySelectorAll('#spell-slots .spell-slots__count')].map((n) => n.textContent),
      hitDice: document.querySelectorAll('#hit-dice-dots .dot').length,
      marked: ['#topbar-ac', '#topbar-speed', '#hit-dice-dots'].filter((s) => document.querySelector(s).classList.contains('stored-bound')),
      ac: document.getElementById('topbar-ac').textContent,
      queued,
    };`);
  assert.equal(seen.absurd, null, 'no absurd number is shown');
  assert.equal(seen.slotDots, 6, 'four slots of level 1 and two of level 2');
  assert.deepEqual(seen.slotCounts, ['4/4', '2/2']);
  assert.equal(seen.hitDice, 20, 'one hit die a level, twenty levels');
  assert.deepEqual(seen.marked, ['#topbar-ac', '#topbar-speed', '#hit-dice-dots']);
  assert.equal(seen.ac, '32', 'the manual base counts at 30, with DEX +2');
  assert.deepEqual(seen.queued, [
    ['1d8+1 руб', '1d8+1', 1],
    ['1d8+1 руб', '1d8+1', 1],
    ['1d8-1+1 руб', '1d8-1+1', 1],
  ], 'each cell queues what it shows, and its die rolls');
  const stored = await app.evaluate(`return await window.__NYMRA__.invoke('load_character', { id: 'default' })`);
  assert.deepEqual(stored, doc, 'opening rewrites nothing');
});

test('one edit in the window writes its own path; every other stored value stays as stored', async (t) => {
  const doc = withHostileValues(JSON.parse(JSON.stringify(SAMPLE)));
  sealCharacter(doc, work);
  const app = start();
  t.after(() => app.stop());
  await app.waitForLoad();
  await waitInPage(app, `document.querySelector('#actions-block [data-act="action"]') && typeof window.nymraQueueSave === 'function'`);
  await app.evaluate(`document.querySelector('#actions-block [data-act="action"]').click(); return true;`);
  await waitInPage(app, `/^✓ Лист сохранён/.test(document.getElementById('save-status').textContent)`);
  const stored = await app.evaluate(`return await window.__NYMRA__.invoke('load_character', { id: 'default' })`);
  const expected = JSON.parse(JSON.stringify(doc));
  expected.combat.actions_used = { action: true };
  assert.deepEqual(stored, expected, 'only «Действие» is written');
});
