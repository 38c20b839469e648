import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { loadWizardSteps } from '../support/wizard_node.mjs';

// A page that never fires its content-loaded event: the frame's functions run without a start.
globalThis.document = { readyState: 'loading', addEventListener() {}, getElementById: () => null };
globalThis.addEventListener = () => {};
const store = new Map();
globalThis.localStorage = { getItem: (k) => store.get(k) ?? null, setItem: (k, v) => store.set(k, v), removeItem: (k) => store.delete(k) };
const W = loadWizardSteps();

test('a step-list rebuild that finishes after a newer one does not replace it', async () => {
  let release;
  const progression = new Promise((ok) => { release = ok; });
  globalThis.NymraAPI = { loadSRD: (area) => (area === 'class_progression' ? progression : Promise.resolve([])) };
  W.SRD.resetCache();
  const withClass = (cls) => (d) => Object.assign({}, d, { data: { class: cls, startingLevel: 1 } });

  W.Main.handleChange(withClass('wizard')); // waits for the progression
  W.Main.handleChange(withClass(null)); // decided at once: no spells step
  await new Promise((r) => setTimeout(r, 10));
  const newer = W.Main.getSteps();
  assert.ok(!newer.includes('step_spells'));
  release({ wizard: { spell_slots: [{ level: 1, cantrips: 3, slots: [2] }] } });
  await new Promise((r) => setTimeout(r, 10));
  assert.deepEqual(W.Main.getSteps(), newer, 'the older result is dropped');

  W.Main.handleChange(withClass('wizard'));
  await new Promise((r) => setTimeout(r, 10));
  assert.equal(W.Main.getSteps().at(-2), 'step_spells', 'a current rebuild still applies');
  assert.equal(W.Main.getDraft().step, 1, 'the change records the current position');
});

// A class that knows its spells takes those of level 1 at creation (the chain asks for the
// rest); one that prepares takes those of its starting level.
test('the create wizard asks for spells when the class casts at level 1, or, if it prepares, at its starting level', async () => {
  const progression = {
    ranger: { spell_slots: [{ level: 1, slots: [0] }, { level: 2, spells_known: 2, slots: [2] }] }, wizard: { spell_slots: [{ level: 1, cantrips: 3, slots: [2] }] },
    paladin: { spell_slots: [{ level: 1, slots: [] }, { level: 2, slots: [2] }, { level: 5, slots: [4, 2] }] },
  };
  globalThis.NymraAPI = { loadSRD: (area) => Promise.resolve(area === 'class_progression' ? progression : []) };
  W.SRD.resetCache();
  for (const [cls, startingLevel, spells] of [['ranger', 1, false], ['ranger', 3, false], ['wizard', 1, true], ['wizard', 5, true],
    ['paladin', 1, false], ['paladin', 2, true], ['paladin', 5, true], ['paladin', 1, false]]) {
    W.Main.handleChange((d) => Object.assign({}, d, { data: { class: cls, startingLevel } }));
    await new Promise((r) => setTimeout(r, 10));
    assert.equal(W.Main.getSteps().includes('step_spells'), spells, `${cls} from level ${startingLevel}`);
  }
});

test('the wizard page, like the sheet, starts on the neutral "day" root theme until the stored theme applies', () => {
  for (const page of ['wizard.html', 'play.html']) {
    const html = fs.readFileSync(new URL('../../public/' + page, import.meta.url), 'utf8');
    assert.match(html, /<html\b[^>]*\bdata-theme="day"/, page);
  }
});
