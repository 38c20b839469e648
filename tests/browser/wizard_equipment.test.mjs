import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useServerAndBrowser, withPage } from '../support/browser.mjs';
import { missingAreas } from '../support/wizard_node.mjs';
import { BROWSER_MODE, atStep, gateText, next, stepLabel } from '../support/wizard_browser.mjs';

const ctx = useServerAndBrowser();

const skip = missingAreas('races', 'classes', 'backgrounds', 'skills', 'srd_equipment', 'class_progression');

function fighterDraft(step) {
  return JSON.stringify({ version: 1, mode: 'create', step, startedAt: '2026-01-01T00:00:00.000Z', data: {
    race: 'human', subrace: null, class: 'fighter', subclass: null, background: 'soldier', startingLevel: 1,
    stats: { STR: 15, DEX: 14, CON: 13, INT: 12, WIS: 10, CHA: 8 }, statsMethod: 'standard_array', _pool: [],
    skillProficiencies: [], equipmentChoices: [], identity: { name: '', alignment: '', appearance: {} } } });
}
// The draft as stored, once the throttled trailing write has happened (the page runs on the
// test's clock, installed when it opens).
async function draftIn(page) {
  await page.clock.fastForward(600);
  return page.evaluate(() => JSON.parse(localStorage.getItem('nymra-wizard-draft')).data);
}

test('equipment step: default options stored at once, category items picked, taken items marked, options switched', { skip }, async () => {
  await withPage(ctx.browser, ctx.server.url + '/wizard', {
    beforeLoad: BROWSER_MODE, localStorage: { 'nymra-wizard-draft': fighterDraft(6) }, setup: (context) => context.clock.install(),
  }, async ({ page }) => {
    await page.click('#wz-resume-continue');
    await atStep(page, 'Снаряжение');
    assert.deepEqual((await draftIn(page)).equipmentChoices, [0, 1, 2, 3].map(() => ({ optionIdx: 0, resolved: [] })));
    assert.match(await page.textContent('fieldset[data-group="0"]'), /×20/, 'arrows_20 is labelled with its multiplier');

    await page.click('.wz-pick-item[data-group="1"][data-pos="0"]');
    await page.waitForSelector('.nymra-item-picker.show');
    await page.fill('.nip-search', 'меч');
    const names = await page.locator('.nip-card .nip-name').allTextContents();
    assert.ok(names.length > 0 && names.every((n) => n.toLowerCase().includes('меч')), names.join(', '));
    await page.locator('.nip-card[data-index="longsword"]').click();
    await page.waitForSelector('.nymra-item-picker', { state: 'detached' });
    assert.match(await page.textContent('.wz-pick-item[data-group="1"][data-pos="0"]'), /.+/);
    assert.deepEqual((await draftIn(page)).equipmentChoices[1], { optionIdx: 0, resolved: ['longsword'] });

    // Two martial weapons: the group's earlier pick is dropped; the first pick shows as taken for the second.
    await page.check('input[name="wz-equip-1"][value="1"]');
    await page.waitForSelector('.wz-pick-item[data-group="1"][data-pos="1"]');
    assert.deepEqual((await draftIn(page)).equipmentChoices[1], { optionIdx: 1, resolved: [] });
    await page.click('.wz-pick-item[data-group="1"][data-pos="0"]');
    await page.locator('.nip-card[data-index="longsword"]').click();
    await page.waitForSelector('.nymra-item-picker', { state: 'detached' });
    await page.click('.wz-pick-item[data-group="1"][data-pos="1"]');
    await page.waitForSelector('.nymra-item-picker.show');
    assert.equal(await page.locator('.nip-card[data-index="longsword"] .nip-badge').textContent(), 'Уже взято');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.nymra-item-picker', { state: 'detached' });
    assert.deepEqual((await draftIn(page)).equipmentChoices[1], { optionIdx: 1, resolved: ['longsword'] });
  });
});

test('a resumed draft opens on its step, held within the step list; a restart drops it', { skip }, async () => {
  for (const [step, label] of [[99, 'Личность'], [-3, 'Раса'], ['x', 'Раса']]) {
    await withPage(ctx.browser, ctx.server.url + '/wizard?mode=create', { beforeLoad: BROWSER_MODE, localStorage: { 'nymra-wizard-draft': fighterDraft(step) } }, async ({ page }) => {
      await page.click('#wz-resume-continue');
      await atStep(page, label);
    });
  }
  await withPage(ctx.browser, ctx.server.url + '/wizard?mode=create', { beforeLoad: BROWSER_MODE, localStorage: { 'nymra-wizard-draft': fighterDraft(6) } }, async ({ page }) => {
    await page.click('#wz-resume-restart');
    await atStep(page, 'Раса');
    assert.equal(await page.locator('.wz-card.selected').count(), 0, '"Начать заново" begins an empty draft');
    assert.equal(await page.evaluate(() => localStorage.getItem('nymra-wizard-draft')), null);
  });
});

test('the spells step follows whether the class casts at level 1, or, for a class that prepares, at its starting level', { skip }, async () => {
  await withPage(ctx.browser, ctx.server.url + '/wizard', { beforeLoad: BROWSER_MODE, localStorage: { 'nymra-wizard-draft': fighterDraft(2) } }, async ({ page }) => {
    await page.click('#wz-resume-continue');
    await atStep(page, 'Класс');
    const hasSpells = () => page.locator('#wz-progress li', { hasText: 'Заклинания' }).count();
    assert.equal(await hasSpells(), 0);
    await page.locator('.wz-card', { has: page.locator('.wz-card-title', { hasText: /^Следопыт$/ }) }).click();
    await page.waitForSelector('#wz-starting-level');
    assert.equal(await hasSpells(), 0, 'a ranger does not cast at level 1');
    await page.fill('#wz-starting-level', '2');
    // The character is stored at level 1; the level-up to 2 asks for the ranger's first spells.
    // A paladin casts from level 2 and, as a class that prepares, picks the spells of its
    // starting level at creation; a fighter casts nothing.
    const spellsStep = (shown) => page.waitForFunction((on) => [...document.querySelectorAll('#wz-progress li')].some((li) => li.textContent.endsWith('Заклинания')) === on, shown);
    for (const [name, shown] of [['Паладин', true], ['Воин', false]]) {
      await page.locator('.wz-card', { has: page.locator('.wz-card-title', { hasText: new RegExp(`^${name}$`) }) }).click();
      await spellsStep(shown);
    }
    await page.locator('.wz-card', { has: page.locator('.wz-card-title', { hasText: /^Волшебник$/ }) }).click();
    await page.waitForFunction(() => [...document.querySelectorAll('#wz-progress li')].some((li) => li.textContent.endsWith('Заклинания')));
    assert.equal(await page.inputValue('#wz-starting-level'), '2');
    const labels = await page.locator('#wz-progress li').allTextContents();
    assert.deepEqual(labels.slice(-2), ['7. Заклинания', '8. Личность']);
    await page.locator('.wz-card', { has: page.locator('.wz-card-title', { hasText: /^Воин$/ }) }).click();
    await page.waitForFunction(() => ![...document.querySelectorAll('#wz-progress li')].some((li) => li.textContent.endsWith('Заклинания')));
    assert.equal(await page.inputValue('#wz-starting-level'), '2', 'the starting level survives a change of class');
  });
});

// The fighter's draft resumed at the class step, on the test's clock.
function atClassStep(body) {
  return withPage(ctx.browser, ctx.server.url + '/wizard', {
    beforeLoad: BROWSER_MODE, localStorage: { 'nymra-wizard-draft': fighterDraft(2) }, setup: (context) => context.clock.install(),
  }, async ({ page }) => {
    await page.click('#wz-resume-continue');
    await atStep(page, 'Класс');
    await page.waitForSelector('#wz-starting-level');
    await body(page);
  });
}

test('a refused starting level holds the class step with its reason; a good one lets it go', { skip }, async () => {
  await atClassStep(async (page) => {
    await page.fill('#wz-starting-level', '2');
    const refusals = [
      ['25', 'Стартовый уровень: не больше 20.'],
      ['0', 'Стартовый уровень: не меньше 1.'],
      ['abc', 'Стартовый уровень: «abc» — не число. Впишите, например, 3.'],
      ['', 'Стартовый уровень: впишите число.'],
    ];
    for (const [typed, message] of refusals) {
      await page.fill('#wz-starting-level', typed);
      assert.equal(await page.textContent('#wz-level-error'), message, `the field says why "${typed}" is refused`);
      // "Далее" takes the focus first (the field's change fires), then refuses with the reason.
      assert.equal(await gateText(page), message, `"Далее" after "${typed}" names the reason`);
      assert.equal(await stepLabel(page), 'Класс', `"Далее" after "${typed}" stays on the class step`);
      assert.equal(await page.inputValue('#wz-starting-level'), typed, `the refused "${typed}" stays in the field to be mended`);
      assert.equal(await page.$eval('#wz-level-error', (n) => n.hidden), false, `the reason for "${typed}" stays in view`);
    }
    await page.fill('#wz-starting-level', '3');
    assert.equal(await page.$eval('#wz-level-error', (n) => n.hidden), true, 'a good level clears the reason');
    await next(page, 'Предыстория');
    assert.equal((await draftIn(page)).startingLevel, 3, 'the level that let the step go is the one stored');
  });
});

// The refusal outlives a redraw of the step: another class chosen, "Назад" and back, a reload.
test('a refused starting level stays refused through a class change, "Назад" and a reload', { skip }, async () => {
  await atClassStep(async (page) => {
    const held = async (typed, message, why) => {
      await page.waitForSelector('#wz-starting-level');
      assert.equal(await page.inputValue('#wz-starting-level'), typed, why + ': the refused text stays in the field');
      assert.equal(await page.textContent('#wz-level-error'), message, why + ': the reason is shown');
      assert.equal(await page.$eval('#wz-level-error', (n) => n.hidden), false, why + ': the reason stays in view');
      assert.equal(await gateText(page), message, why + ': "Далее" refuses with the reason');
      assert.equal(await stepLabel(page), 'Класс', why + ': the step is held');
    };
    await page.fill('#wz-starting-level', '5');
    await page.fill('#wz-starting-level', '25');
    await page.locator('.wz-card', { has: page.locator('.wz-card-title', { hasText: /^Жрец$/ }) }).click();
    await page.waitForSelector('.wz-cards-sub');
    await held('25', 'Стартовый уровень: не больше 20.', 'another class chosen');
    await page.locator('.wz-cards-sub .wz-card').first().click();
    await held('25', 'Стартовый уровень: не больше 20.', 'a domain chosen');

    await page.fill('#wz-starting-level', '7');
    await page.fill('#wz-starting-level', '0');
    await page.click('#wz-back');
    await atStep(page, 'Раса');
    await next(page, 'Класс');
    await held('0', 'Стартовый уровень: не меньше 1.', '"Назад" and "Далее"');

    await page.clock.fastForward(600);
    await page.reload();
    await page.click('#wz-resume-continue');
    await atStep(page, 'Класс');
    await held('0', 'Стартовый уровень: не меньше 1.', 'a reload');

    await page.fill('#wz-starting-level', '4');
    assert.equal(await page.$eval('#wz-level-error', (n) => n.hidden), true, 'a good level clears the reason');
    await next(page, 'Предыстория');
    const draft = await draftIn(page);
    assert.deepEqual([draft.startingLevel, draft.startingLevelText], [4, null], 'the level that let the step go is the one stored');
  });
});
