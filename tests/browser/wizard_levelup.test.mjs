import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startStaticServer } from '../support/static_server.mjs';
import { launchBrowser, openPage } from '../support/browser.mjs';
import { loadWizard, missingAreas } from '../support/wizard_node.mjs';
import { BROWSER_MODE, atStep, next, storedCharacter } from '../support/wizard_browser.mjs';

const skip = missingAreas('races', 'classes', 'backgrounds', 'skills', 'srd_equipment', 'class_progression', 'xp_to_level');

// A level-1 fighter assembled from the project's reference data, as the creation wizard makes it.
async function fighter() {
  const W = loadWizard();
  return W.Finalize.assemble({ mode: 'create', data: {
    race: 'human', class: 'fighter', background: 'soldier', startingLevel: 1,
    stats: { STR: 15, DEX: 14, CON: 13, INT: 8, WIS: 12, CHA: 10 }, skillProficiencies: ['perception', 'survival'],
    equipmentChoices: [], identity: { name: 'Брон', appearance: {} },
  } });
}

test('a level-up by hand: hit points rolled, an ability increase, applied and saved once', { skip, timeout: 60000 }, async () => {
  const doc = await fighter();
  doc.identity.classes[0].level = 3;
  doc.identity.classes[0].subclass = 'champion';
  const server = await startStaticServer();
  const browser = await launchBrowser();
  try {
    const { page, errors } = await openPage(browser, server.url + '/wizard?mode=levelup', {
      beforeLoad: BROWSER_MODE, localStorage: { 'nymra.character': JSON.stringify(doc), 'nymra.wizard.targetLevel': '9' },
    });
    await atStep(page, 'Обзор');
    assert.match(await page.textContent('#wz-title'), /^Повышение уровня: .+ 3 → 4$/);
    assert.equal(await page.evaluate(() => localStorage.getItem('nymra.wizard.targetLevel')), null, 'a level-up by hand ends any chain');
    assert.equal(await page.locator('.wz-chain-note').count(), 0);
    assert.deepEqual(await page.locator('#wz-progress li').allTextContents(), ['1. Обзор', '2. Хиты', '3. ASI', '4. Умения', '5. Применить']);
    await next(page, 'Хиты');
    await page.check('#wz-hp-roll');
    assert.equal(await page.textContent('#wz-hp-preview'), 'Брось d10 для предпросмотра новых хитов.');
    await page.click('#wz-next');
    await page.waitForSelector('#wz-error.show');
    assert.equal(await page.textContent('#wz-error-text'), 'Кинь кость хитов кнопкой [Бросить], чтобы зафиксировать результат.');
    await page.click('#wz-error-close');
    await page.click('#wz-roll-hp');
    assert.match(await page.textContent('#wz-roll-result'), /^Результат: \d+ → \+\d+$/);
    await next(page, 'ASI');
    await page.click('button[data-type="plus1plus1"]');
    await page.click('.wz-asi-card[data-ability="DEX"]'); // STR, DEX → STR only
    await page.click('.wz-asi-card[data-ability="CON"]'); // STR, CON
    const { STR, CON } = doc.stats;
    assert.equal(await page.textContent('#wz-asi-message'), `STR: ${STR}→${STR + 1}; CON: ${CON}→${CON + 1}.`);
    await next(page, 'Умения');
    await next(page, 'Применить');
    assert.equal(await page.textContent('#wz-next'), 'Применить');
    assert.deepEqual(errors, [], 'no page errors in the wizard');
    await Promise.all([page.waitForURL(/\/play\?from=wizard&levelup=ok$/), page.click('#wz-next')]);
    const after = await storedCharacter(page);
    assert.equal(await page.evaluate(() => localStorage.getItem('nymra-wizard-draft')), null);
    assert.equal(after.identity.classes[0].level, 4);
    assert.equal(after.identity.xp, 2700);
    assert.deepEqual([after.stats.STR, after.stats.CON], [STR + 1, CON + 1]);
    assert.equal(after.combat.hit_dice.max, 2);
    assert.ok(after.combat.hp.max > doc.combat.hp.max);
  } finally {
    await browser.close();
    await server.close();
  }
});

test('a character created above level 1 is carried to its target by chained level-ups', { skip, timeout: 90000 }, async () => {
  const doc = await fighter();
  const server = await startStaticServer();
  const browser = await launchBrowser();
  try {
    const { page, errors } = await openPage(browser, server.url + '/wizard?mode=levelup&autoTarget=3', {
      beforeLoad: BROWSER_MODE, localStorage: { 'nymra.character': JSON.stringify(doc), 'nymra.wizard.targetLevel': '3' },
    });
    await atStep(page, 'Обзор');
    assert.equal(await page.textContent('.wz-chain-note'), 'Повышение 1 из 2 (цель — уровень 3). После применения визард продолжит автоматически.');
    for (const label of ['Хиты', 'Умения', 'Применить']) await next(page, label);
    await Promise.all([page.waitForURL(/\/wizard\?mode=levelup&autoTarget=3$/), page.click('#wz-next')]);

    await atStep(page, 'Обзор');
    assert.equal(await page.textContent('.wz-chain-note'), 'Повышение 2 из 2 (цель — уровень 3). После применения визард продолжит автоматически.');
    await next(page, 'Хиты');
    await next(page, 'Архетип');
    await page.click('.wz-card[data-subclass="champion"]');
    await next(page, 'Умения');
    await next(page, 'Применить');
    assert.deepEqual(errors, [], 'no page errors in the wizard');
    await Promise.all([page.waitForURL(/\/play\?from=wizard&levelup=ok$/), page.click('#wz-next')]);
    const after = await storedCharacter(page);
    assert.deepEqual(after.identity.classes[0], { name: 'fighter', level: 3, subclass: 'champion' });
    assert.equal(after.combat.hit_dice.max, 3);
    assert.equal(await page.evaluate(() => localStorage.getItem('nymra.wizard.targetLevel')), null);
  } finally {
    await browser.close();
    await server.close();
  }
});

test('a level-up refuses a character without class and one at level 20', { skip, timeout: 60000 }, async () => {
  const server = await startStaticServer();
  const browser = await launchBrowser();
  try {
    for (const [doc, text] of [
      [{ combat: { hp: {} }, stats: {} }, 'У персонажа не задан класс или уровень. Завершить визард нельзя.'],
      [{ combat: {}, identity: { classes: [{ name: 'fighter', level: 20 }] } }, 'Персонаж уже на максимальном уровне (20). Повышение недоступно.'],
    ]) {
      const { page, errors, context } = await openPage(browser, server.url + '/wizard?mode=levelup', { beforeLoad: BROWSER_MODE, localStorage: { 'nymra.character': JSON.stringify(doc) } });
      await page.waitForSelector('#wz-error.show');
      assert.equal(await page.textContent('#wz-error-text'), text);
      assert.deepEqual(errors, []);
      await context.close();
    }
  } finally {
    await browser.close();
    await server.close();
  }
});

test('a known-spell caster picks exactly its new spell at a level-up; slots follow the new level', { skip, timeout: 60000 }, async () => {
  const W = loadWizard();
  const doc = await W.Finalize.assemble({ mode: 'create', data: {
    race: 'tiefling', class: 'warlock', subclass: 'fiend', background: 'charlatan', startingLevel: 1,
    stats: { STR: 8, DEX: 14, CON: 13, INT: 12, WIS: 10, CHA: 15 }, equipmentChoices: [],
    cantripsKnownIds: ['eldritch_blast', 'mage_hand'], spellsKnownIds: ['hellish_rebuke', 'charm_person'], identity: { name: 'Ава' },
  } });
  const server = await startStaticServer();
  const browser = await launchBrowser();
  try {
    const { page, errors } = await openPage(browser, server.url + '/wizard?mode=levelup', { beforeLoad: BROWSER_MODE, localStorage: { 'nymra.character': JSON.stringify(doc) } });
    await atStep(page, 'Обзор');
    assert.deepEqual(await page.locator('#wz-progress li').allTextContents(), ['1. Обзор', '2. Хиты', '3. Заклинания', '4. Умения', '5. Применить']);
    await next(page, 'Хиты');
    await next(page, 'Заклинания');
    assert.equal(await page.locator('.wz-spell-section h3', { hasText: 'Заговоры' }).count(), 0, 'no new cantrips at this level');
    assert.match(await page.textContent('.wz-spell-head'), /Заклинаний: 0 \/ 1 \(новых на уровне 2\)\./);
    await page.click('#wz-next');
    await page.waitForSelector('#wz-error.show');
    assert.equal(await page.textContent('#wz-error-text'), 'Выбери ещё 1 заклинание(й).');
    await page.click('#wz-error-close');
    await page.click('input[data-spell="unseen_servant"]');
    await page.waitForSelector('input[data-spell="comprehend_languages"]:disabled');
    await next(page, 'Умения');
    await next(page, 'Применить');
    assert.deepEqual(errors, [], 'no page errors in the wizard');
    await Promise.all([page.waitForURL(/levelup=ok$/), page.click('#wz-next')]);
    const after = await storedCharacter(page);
    assert.deepEqual(after.spells.spells_known, ['hellish_rebuke', 'charm_person', 'unseen_servant']);
    assert.ok(after.spells.spells_prepared.includes('unseen_servant'));
    assert.deepEqual(after.spells.slots, [{ level: 1, max: 2, current: 2 }]);
  } finally {
    await browser.close();
    await server.close();
  }
});
