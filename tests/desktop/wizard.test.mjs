// The creation wizard in the real desktop window under Xvfb: with no character the window goes
// to the wizard, a quick creation ends on the sheet, and the character is sealed in the store.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startNymra, ORIGIN, WAIT_MS } from '../support/nymra_process.mjs';
import { readArea } from '../support/wizard_node.mjs';

const STORED = path.join(process.env.XDG_DATA_HOME || '', 'nymra-desktop', 'characters', 'default.json');
const NAME = 'Гвен из Окраин';
const loadedUrl = (line) => line.slice('nymra-test: load-finished '.length);
const nameOf = (area, id) => readArea(area).find((x) => x.id === id).name_ru;
const LONGSWORD = readArea('srd_equipment').find((e) => e.index === 'longsword').name_ru;

const app = startNymra();
after(() => app.stop());

// Page-side helpers for driving the wizard; every step redraws itself, so each action waits for its effect.
const HELPERS = `
  window.__wz = {
    until: async (fn, what) => {
      const end = Date.now() + ${WAIT_MS};
      for (;;) {
        const value = fn();
        if (value) return value;
        if (Date.now() > end) throw new Error('timed out: ' + what);
        await new Promise((r) => setTimeout(r, 50));
      }
    },
    label: () => { const li = document.querySelector('#wz-progress li.active'); return li ? li.textContent.replace(/^\\d+\\.\\s*/, '') : ''; },
    atStep: (label) => window.__wz.until(() => window.__wz.label() === label, 'step ' + label),
    card: async (title) => {
      const find = (sel) => [...document.querySelectorAll(sel)].find((c) => c.querySelector('.wz-card-title').textContent === title);
      (await window.__wz.until(() => find('#wz-main .wz-card'), 'card ' + title)).click();
      await window.__wz.until(() => find('#wz-main .wz-card.selected'), 'chosen ' + title);
    },
    next: async (label) => { document.getElementById('wz-next').click(); await window.__wz.atStep(label); },
  };
  return true;`;

test('without a character the window opens the wizard; a quick creation ends on the sheet and is stored', async () => {
  assert.ok(process.env.XDG_DATA_HOME, 'runs inside the private data folder of with-keyring.sh');
  assert.equal(fs.existsSync(STORED), false, 'the store starts empty');
  assert.equal(loadedUrl(await app.waitForLoad()), `${ORIGIN}/play.html`);
  const wizard = await app.waitForLine((l) => l.startsWith('nymra-test: load-finished ') && !l.endsWith('/play.html'));
  assert.equal(loadedUrl(wizard), `${ORIGIN}/wizard?mode=create`);

  await app.evaluate(HELPERS);
  // On the equipment step the martial weapon of the kit is picked (an empty place would hold
  // "Завершить" back).
  const steps = await app.evaluate(`
    const w = window.__wz;
    await w.atStep('Раса');
    await w.card(${JSON.stringify(nameOf('races', 'human'))});
    await w.next('Класс');
    await w.card(${JSON.stringify(nameOf('classes', 'fighter'))});
    await w.next('Предыстория');
    await w.card(${JSON.stringify(nameOf('backgrounds', 'soldier'))});
    await w.next('Характеристики');
    for (const k of ['STR', 'CON', 'DEX', 'WIS', 'INT', 'CHA']) {
      (await w.until(() => document.querySelector('#wz-pool .wz-chip'), 'a chip')).click();
      await w.until(() => document.querySelector('#wz-pool .wz-chip.selected'), 'a chosen chip');
      const score = () => document.querySelector('.wz-score-btn[data-ability="' + k + '"]');
      (await w.until(score, 'the button of ' + k)).click();
      await w.until(() => score() && /^\\d+$/.test(score().textContent), 'score ' + k);
    }
    await w.next('Навыки');
    document.querySelector('input[data-skill="perception"]').click();
    document.querySelector('input[data-skill="survival"]').click();
    await w.next('Снаряжение');
    (await w.until(() => document.querySelector('.wz-pick-item[data-group="1"][data-pos="0"]'), 'the weapon button')).click();
    (await w.until(() => document.querySelector('.nymra-item-picker .nip-card[data-index="longsword"]'), 'the longsword card')).click();
    await w.until(() => !document.querySelector('.nymra-item-picker')
      && document.querySelector('.wz-pick-item[data-group="1"][data-pos="0"]').textContent === ${JSON.stringify(LONGSWORD)}, 'the picked weapon');
    await w.next('Личность');
    const name = document.getElementById('wz-name');
    name.value = ${JSON.stringify(NAME)};
    name.dispatchEvent(new Event('input', { bubbles: true }));
    await w.until(() => !document.getElementById('wz-next').disabled && document.getElementById('wz-next').textContent === 'Завершить', 'the finish button');
    return [...document.querySelectorAll('#wz-progress li')].map((li) => li.textContent);`);
  assert.deepEqual(steps, ['1. Раса', '2. Класс', '3. Предыстория', '4. Характеристики', '5. Навыки', '6. Снаряжение', '7. Личность']);

  // The finish leaves the page, so the click runs after this script has answered.
  await app.evaluate(`setTimeout(() => document.getElementById('wz-next').click(), 50); return null;`);
  const sheet = await app.waitForLine((l) => l.startsWith('nymra-test: load-finished ') && l.includes('/play?'));
  assert.equal(loadedUrl(sheet), `${ORIGIN}/play?from=wizard`);
  const shown = await app.evaluate(`
    const end = Date.now() + ${WAIT_MS};
    const name = () => document.getElementById('char-name') && document.getElementById('char-name').textContent;
    while (name() !== ${JSON.stringify(NAME)} && Date.now() < end) await new Promise((r) => setTimeout(r, 50));
    return name();`);
  assert.equal(shown, NAME);

  // The character file is in the store, sealed (its text is not readable), and loads through the bridge.
  assert.equal(fs.existsSync(STORED), true, STORED);
  assert.equal(fs.readFileSync(STORED).includes(Buffer.from(NAME)), false, 'the file is sealed');
  const doc = await app.evaluate(`return await window.__NYMRA__.invoke('load_character', { id: 'default' })`);
  assert.equal(doc.identity.name, NAME);
  assert.deepEqual(doc.identity.classes, [{ level: 1, name: 'fighter', subclass: '' }]);
  assert.deepEqual([doc.identity.race, doc.identity.background], ['human', 'soldier']);
  // Standard array (CON 14), human +1: 15 → d10 + 2.
  assert.deepEqual(doc.combat.hp, { current: 12, max: 12, temp: 0 });
  assert.ok(doc.inventory.items.length > 0);
  assert.equal(await app.evaluate(`return localStorage.getItem('nymra-wizard-draft')`), null, 'the draft is cleared');
  assert.equal(app.lines.some((l) => /CONSOLE JS ERROR/.test(l)), false, app.lines.join('\n'));
});
