// The dice tray in the real desktop window under Xvfb: the 3D kit comes from the embedded
// file table (module, worker-free page rendering, WebAssembly physics, theme) and throws real
// dice, or the tray falls back to text and says so. Either way the total equals the dice.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { ORIGIN, WAIT_MS } from '../support/nymra_process.mjs';
import { desktopSession, sealCharacter } from '../support/desktop_page.mjs';

// A character in the store, so that the window shows the sheet with its tray. The session's
// scratch folder (the character's plain file) and the window go after the file's tests, passed
// or not.
const session = desktopSession('nymra-dice-');
let app;
before(() => {
  sealCharacter({
    schema_version: 1,
    identity: { name: 'Тарн', race: 'human', classes: [{ name: 'fighter', level: 1, subclass: '' }], background: 'soldier', xp: 0 },
    stats: { STR: 16, DEX: 14, CON: 14, INT: 10, WIS: 12, CHA: 8 },
    saves: {}, skills: {},
    combat: { hp: { current: 12, max: 12, temp: 0 }, hit_dice: { type: 'd10', max: 1, current: 1 }, death_saves: { successes: 0, failures: 0 } },
    attacks: [], inventory: { items: [], coins: {} },
  }, session.work);
  app = session.start();
});

test('the sheet\'s tray throws 3D dice from the embedded kit, or rolls as text with its notice', async () => {
  await app.waitForLine((l) => l === `nymra-test: load-finished ${ORIGIN}/play.html`);
  const state = await app.evaluate(`
    const started = Date.now();
    while (!(window.NymraDiceTray && document.querySelector('#dice-picker .ndice'))) {
      if (Date.now() - started > ${WAIT_MS}) throw new Error('the tray never appeared');
      await new Promise((r) => setTimeout(r, 100));
    }
    const box = await NymraDiceTray.DiceTray.init();
    window.__asked = [];
    window.__faces = [];
    if (box) {
      const roll = box.roll.bind(box);
      box.roll = (groups) => { window.__asked.push(groups); return roll(groups).then((items) => { window.__faces.push(items.map((d) => [d.sides, d.value])); return items; }); };
    }
    const s = NymraDiceTray.DiceTray.getState();
    return { mode: s.mode, notice: s.notice, webgl: NymraDiceTray.hasWebGL(), canvas: !!document.querySelector('#dice-box canvas') };`);
  console.log('desktop dice tray:', JSON.stringify(state));
  assert.ok(['webgl', 'text'].includes(state.mode), state.mode);
  if (state.mode === 'text') assert.match(state.notice, /текстом/, 'a text fall-back says so');
  else assert.equal(state.canvas, true);

  // Once the tray is no longer rolling, a second throw from the second press would have shown.
  const outcome = await app.evaluate(`
    document.querySelector('#dt-tgl-adv').click();
    document.querySelector('#dice-picker [data-sides="20"]').click();
    document.querySelector('#dice-picker [data-sides="6"]').click();
    const started = Date.now();
    document.querySelector('#dt-btn-roll').click();
    document.querySelector('#dt-btn-roll').click();
    while (NymraRollLog.RollLog.getAll().length < 1) {
      if (Date.now() - started > ${WAIT_MS}) throw new Error('the throw never landed');
      await new Promise((r) => setTimeout(r, 100));
    }
    while (NymraDiceTray.DiceTray.getState().rolling) await new Promise((r) => setTimeout(r, 50));
    return { ms: Date.now() - started, records: NymraRollLog.RollLog.getAll(), asked: window.__asked, faces: window.__faces,
      mode: NymraDiceTray.DiceTray.getState().mode, text: document.querySelector('#dt-text-result').textContent };`);
  console.log('desktop throw:', JSON.stringify({ ms: outcome.ms, mode: outcome.mode, faces: outcome.faces, text: outcome.text }));
  assert.equal(outcome.records.length, 1, 'two presses, one throw');
  const [record] = outcome.records;
  assert.equal(record.formula, '2d20kh1+1d6');
  assert.equal(record.result, Math.max(record.dice[0], record.dice[1]) + record.dice[2]);
  if (outcome.mode === 'webgl') {
    assert.deepEqual(outcome.asked, [['2d20', '1d6']]);
    assert.deepEqual(outcome.faces[0].map(([, v]) => v), record.dice, 'the log shows the faces the kit threw');
  } else {
    assert.equal(outcome.text, `${record.result} (2d20kh1+1d6)`);
  }
});
