// Classes that prepare their spells, created above level 1: the create step offers the spells
// of the starting level, the chain of level-ups writes each at the first level that casts it,
// and the sheet opens at the starting level with them prepared within its limit. A cleric
// raised level by level instead takes its new circles from the catalogue on the sheet.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useServerAndBrowser, withPage } from '../support/browser.mjs';
import { loadWizard, missingAreas, readArea } from '../support/wizard_node.mjs';
import { BROWSER_MODE, atStep, clickCard, next, storedCharacter, tickSpells } from '../support/wizard_browser.mjs';

const ctx = useServerAndBrowser();

const skip = missingAreas('races', 'classes', 'backgrounds', 'skills', 'srd_equipment', 'class_progression', 'spells', 'xp_to_level');

const CLASSES = [
  { cls: 'cleric', sub: 'life', bg: 'acolyte', main: 'WIS' },
  { cls: 'druid', sub: 'land', land: 'coast', landName: 'Берег', bg: 'hermit', main: 'WIS' },
  { cls: 'artificer', sub: 'alchemist', bg: 'sage', main: 'INT' },
  { cls: 'paladin', sub: 'devotion', bg: 'noble', main: 'CHA' },
];

// A human's create draft with every step before the spells done (the artificer's tool of choice
// too; other classes ignore it), resumed there.
function createDraft(c, startingLevel) {
  return JSON.stringify({ version: 1, mode: 'create', step: 7, startedAt: '2026-01-01T00:00:00.000Z', data: {
    race: 'human', subrace: null, class: c.cls, subclass: c.sub === 'life' ? 'life' : null, background: c.bg, startingLevel,
    stats: { STR: 13, DEX: 14, CON: 12, INT: 10, WIS: 8, CHA: 8, [c.main]: 15 }, statsMethod: 'standard_array', _pool: [],
    skillProficiencies: [], classToolPicks: ['smiths_tools'], equipmentChoices: [], identity: { name: 'Проба', alignment: '', appearance: {} },
  } });
}

// The highest circle a class casts at a level (0 when it casts none).
function topCircle(cls, level) {
  const row = readArea('class_progression')[cls].spell_slots.find((r) => r.level === level);
  return row ? row.slots.reduce((top, n, i) => (n > 0 ? i + 1 : top), 0) : 0;
}

// The label of the step after the current one, or null on the last.
async function nextLabel(page) {
  const labels = (await page.locator('#wz-progress li').allTextContents()).map((l) => l.replace(/^\d+\.\s*/, ''));
  const at = await page.locator('#wz-progress li').evaluateAll((lis) => lis.findIndex((li) => li.classList.contains('active')));
  return at < labels.length - 1 ? labels[at + 1] : null;
}

async function tickIds(page, ids) {
  for (const id of ids) {
    await page.click(`input[data-spell="${id}"]`);
    await page.waitForSelector(`input[data-spell="${id}"]:checked`);
  }
}

for (const c of CLASSES) {
  for (const startingLevel of [5, 11]) {
    test(`${c.cls} created at ${startingLevel}: picks the spells of that level, gets each when the chain casts it and prepares them within the limit`, { skip }, async () => {
      const spells = readArea('spells');
      const circleOf = new Map(spells.map((s) => [s.id, s.level]));
      const progression = readArea('class_progression');
      const at = `${c.cls} from ${startingLevel}`;
      const top = topCircle(c.cls, startingLevel);
      // The subclass's own spells up to the starting level are held, never picked.
      const sub = c.sub && progression[c.cls].subclasses[c.sub];
      const always = (level) => ((sub && sub.always_prepared) || []).filter((r) => r.level <= level && (r.land === undefined || r.land === c.land)).flatMap((r) => r.spells);
      // Four spells of every circle it casts at the starting level: more than it may prepare.
      const picks = [];
      for (let circle = 1; circle <= top; circle++) {
        picks.push(...spells.filter((s) => s.level === circle && s.classes.includes(c.cls) && !always(startingLevel).includes(s.id)).slice(0, 4).map((s) => s.id));
      }
      const rowAt = (level) => progression[c.cls].spell_slots.find((r) => r.level === level);
      await withPage(ctx.browser, ctx.server.url + '/wizard', {
        beforeLoad: BROWSER_MODE, localStorage: { 'nymra-wizard-draft': createDraft(c, startingLevel) }, afterLoad: (page) => page.click('#wz-resume-continue'),
      }, async ({ page }) => {
        await atStep(page, 'Заклинания');
        const offered = new Set((await page.locator('.wz-spell-section:has(h3:text-is("Заклинания")) .wz-spell-row .wz-muted').allTextContents()).map((t) => Number(/Ур\. (\d+)/.exec(t)[1])));
        assert.deepEqual([...offered].sort((a, b) => a - b), Array.from({ length: top }, (_, i) => i + 1), `${at}: circles 1 to ${top} are offered`);
        const hint = await page.textContent('.wz-chain-spells');
        assert.ok(hint.includes(`Здесь — заклинания 1–${top}-го кругов, доступные на уровне ${startingLevel}`), `${at}: ${hint}`);
        const newCantrips = (rowAt(startingLevel).cantrips || 0) > (rowAt(1).cantrips || 0);
        assert.equal(hint.includes('новые выберешь при повышении'), newCantrips, `${at}: the hint speaks of new cantrips only when the chain brings some: ${hint}`);
        await tickSpells(page, 'Заговоры');
        await tickIds(page, picks);
        await next(page, 'Личность');
        await Promise.all([page.waitForURL(new RegExp(`/wizard\\?mode=levelup&autoTarget=${startingLevel}$`)), page.click('#wz-next')]);

        for (let level = 1; level <= startingLevel; level++) {
          if (level > 1) {
            await atStep(page, 'Обзор');
            // The list is read again at each step: the circle adds the step of its land.
            for (let label = await nextLabel(page); label; label = await nextLabel(page)) {
              await next(page, label);
              if (label === 'Характеристики') await page.click(`.wz-asi-card[data-ability="${c.main}"]`);
              if (label === 'Архетип') await page.click(`.wz-card[data-subclass="${c.sub}"]`);
              if (label === 'Местность') await clickCard(page, c.landName);
              if (label === 'Заклинания') await tickSpells(page, 'Заговоры');
              if (label === 'Умения' && await page.locator('#wz-subclass-cantrip').count()) {
                await page.selectOption('#wz-subclass-cantrip', { index: 1 });
              }
              if (label === 'Применить') {
                // The apply step names the picks that this level writes: those of a circle it now casts.
                const due = picks.filter((id) => circleOf.get(id) > topCircle(c.cls, level - 1) && circleOf.get(id) <= topCircle(c.cls, level));
                const note = page.locator('.wz-chain-spells-due');
                assert.equal(await note.count(), due.length ? 1 : 0, `${at}, level ${level}: a note of the picks written`);
              }
            }
            const end = level === startingLevel ? /\/play\?from=wizard&levelup=ok$/ : new RegExp(`/wizard\\?mode=levelup&autoTarget=${startingLevel}$`);
            await Promise.all([page.waitForURL(end), page.click('#wz-next')]);
          }
          const sp = (await storedCharacter(page)).spells;
          const castable = topCircle(c.cls, level);
          const missing = picks.filter((id) => circleOf.get(id) <= castable && !sp.spells_known.includes(id));
          const beyond = sp.spells_known.filter((id) => !(circleOf.get(id) <= castable));
          assert.deepEqual([missing, beyond], [[], []], `${at}, stored at level ${level}: the picks of circles up to ${castable}, no higher`);
        }

        const doc = await storedCharacter(page);
        assert.equal(doc.identity.classes[0].level, startingLevel, at);
        await page.waitForSelector('.spells-prepared');
        const [, n, m] = /^Подготовлено (\d+) из (\d+)$/.exec(await page.textContent('.spells-prepared')).map(Number);
        const counted = doc.spells.spells_known.filter((id) => !always(startingLevel).includes(id));
        assert.ok(n <= m && n === Math.min(m, counted.length), `${at}: Подготовлено ${n} из ${m}, ${counted.length} known besides the subclass's`);
        assert.deepEqual(always(startingLevel).filter((id) => !doc.spells.spells_prepared.includes(id)), [], `${at}: the subclass's spells are prepared`);
        assert.ok(doc.spells.spells_prepared.every((id) => doc.spells.spells_known.includes(id)), `${at}: only known spells are prepared`);
        assert.deepEqual(await page.evaluate(() => [localStorage.getItem('nymra.wizard.targetLevel'), localStorage.getItem('nymra.wizard.chainSpells')]), [null, null], `${at}: the chain is over`);
      });
    });
  }
}

test('a cleric created at 1 and raised to 5 by hand adds a spell of the third circle from the catalogue on the sheet and prepares it', { skip }, async () => {
  const W = loadWizard();
  const doc = await W.Finalize.assemble({ mode: 'create', data: {
    race: 'human', class: 'cleric', subclass: 'life', background: 'acolyte', startingLevel: 1,
    stats: { STR: 13, DEX: 14, CON: 12, INT: 10, WIS: 15, CHA: 8 }, equipmentChoices: [],
    cantripsKnownIds: ['guidance', 'light', 'sacred_flame'], spellsKnownIds: ['command', 'healing_word', 'sanctuary'], identity: { name: 'Ирма', appearance: {} },
  } });
  await withPage(ctx.browser, ctx.server.url + '/wizard?mode=levelup', { beforeLoad: BROWSER_MODE, localStorage: { 'nymra.character': JSON.stringify(doc) } }, async ({ page }) => {
    for (let from = 1; from < 5; from++) {
      if (from > 1) await page.goto(ctx.server.url + '/wizard?mode=levelup');
      await atStep(page, 'Обзор');
      const labels = (await page.locator('#wz-progress li').allTextContents()).map((l) => l.replace(/^\d+\.\s*/, ''));
      for (const label of labels.slice(1)) {
        await next(page, label);
        if (label === 'Характеристики') await page.click('.wz-asi-card[data-ability="WIS"]');
        if (label === 'Заклинания') {
          assert.equal(await page.locator('.wz-spell-section h3', { hasText: /^Заклинания$/ }).count(), 0, 'a level-up of a class that prepares offers cantrips only');
          await tickSpells(page, 'Заговоры');
        }
      }
      await Promise.all([page.waitForURL(/\/play\?from=wizard&levelup=ok$/), page.click('#wz-next')]);
    }
    assert.equal((await storedCharacter(page)).identity.classes[0].level, 5);
    await page.waitForSelector('.spells-prepared');
    const count = async () => /^Подготовлено (\d+) из (\d+)$/.exec(await page.textContent('.spells-prepared')).slice(1).map(Number);
    const [before, limit] = await count();
    await page.click('#open-spellbook');
    await page.click('.sb-card[data-id="spirit_guardians"] .sb-card__add');
    await page.waitForFunction(() => document.querySelector('.sb-card[data-id="spirit_guardians"] .sb-card__add').textContent.startsWith('✓'));
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.querySelector('.sb-popup'));
    await page.click('.spell-row[data-id="spirit_guardians"] [data-action="prepare"]');
    await page.waitForSelector('.spell-row[data-id="spirit_guardians"] [data-action="prepare"][aria-pressed="true"]');
    assert.deepEqual(await count(), [before + 1, limit], 'the prepared spell counts against the same limit');
    await page.waitForFunction(() => JSON.parse(localStorage.getItem('nymra.character')).spells.spells_prepared.includes('spirit_guardians'));
    const slots = (await storedCharacter(page)).spells.slots.map((sl) => sl.level);
    assert.ok(slots.includes(3), 'a slot of the third circle to cast it with');
  });
});

// Walks the open level-up's steps from "Обзор" as the player would (the main ability at an
// increase, cantrips where offered); stops at `stopAt` when the level-up has that step, else
// applies it and waits for `then`.
async function walkLevelup(page, c, { stopAt = null, then } = {}) {
  await atStep(page, 'Обзор');
  const labels = (await page.locator('#wz-progress li').allTextContents()).map((l) => l.replace(/^\d+\.\s*/, ''));
  for (const label of labels.slice(1)) {
    await next(page, label);
    if (label === stopAt) return true;
    if (label === 'Характеристики') await page.click(`.wz-asi-card[data-ability="${c.main}"]`);
    if (label === 'Заклинания') await tickSpells(page, 'Заговоры');
  }
  await Promise.all([page.waitForURL(then), page.click('#wz-next')]);
  return false;
}

test('a chain cancelled at «Заклинания» and taken up again from the history still writes the spells picked at creation', { skip }, async () => {
  const c = CLASSES[0];
  const picks = ['aid', 'animate_dead', 'daylight'];
  await withPage(ctx.browser, ctx.server.url + '/wizard', {
    beforeLoad: BROWSER_MODE, localStorage: { 'nymra-wizard-draft': createDraft(c, 5) }, afterLoad: (page) => page.click('#wz-resume-continue'),
  }, async ({ page }) => {
    await atStep(page, 'Заклинания');
    await tickSpells(page, 'Заговоры');
    await tickIds(page, picks);
    await next(page, 'Личность');
    const chain = /\/wizard\?mode=levelup&autoTarget=5$/;
    await Promise.all([page.waitForURL(chain), page.click('#wz-next')]);
    await walkLevelup(page, c, { then: chain });
    await walkLevelup(page, c, { then: chain });
    assert.equal(await walkLevelup(page, c, { stopAt: 'Заклинания' }), true, 'the level-up 3 → 4 has new cantrips');
    let question = '';
    page.once('dialog', (dialog) => { question = dialog.message(); dialog.accept(); });
    await Promise.all([page.waitForURL(/\/play$/), page.click('#wz-cancel')]);
    assert.match(question, /Заклинания, выбранные при создании \(ещё 2\), не пропадут/, 'the question says the picks are kept');
    assert.equal((await storedCharacter(page)).identity.classes[0].level, 3);

    await Promise.all([page.waitForURL(chain), page.goBack()]);
    await walkLevelup(page, c, { then: chain });
    await walkLevelup(page, c, { then: /\/play\?from=wizard&levelup=ok$/ });
    const doc = await storedCharacter(page);
    assert.equal(doc.identity.classes[0].level, 5);
    assert.deepEqual(picks.filter((id) => !doc.spells.spells_known.includes(id)), [], 'every pick is written');
    assert.equal(await page.evaluate(() => localStorage.getItem('nymra.wizard.chainSpells')), null, 'nothing waits any more');
  });
});
