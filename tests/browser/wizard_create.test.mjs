import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startStaticServer } from '../support/static_server.mjs';
import { launchBrowser, openPage } from '../support/browser.mjs';
import { missingAreas, readArea } from '../support/wizard_node.mjs';
import { BROWSER_MODE, atStep, next, clickCard, nameRu, storedCharacter } from '../support/wizard_browser.mjs';

const AREAS = ['races', 'classes', 'backgrounds', 'skills', 'srd_equipment', 'class_progression', 'spells'];
const skip = missingAreas(...AREAS);
const NAME = '<img src=x onerror="window.__pwned=1">Мерлин & "Ко"';

test('a new wizard is created step by step, survives a reload mid-way and lands on the sheet', { skip, timeout: 120000 }, async () => {
  const server = await startStaticServer();
  const browser = await launchBrowser();
  try {
    // A new user without a character is sent from the sheet to the creation wizard.
    const { page, errors } = await openPage(browser, server.url + '/play', { beforeLoad: BROWSER_MODE });
    await page.waitForURL(/\/wizard\?mode=create$/);
    await atStep(page, 'Раса');
    assert.equal(await page.title(), 'Визард персонажа · Нымра');
    assert.equal(await page.isDisabled('#wz-back'), true);

    // Race and subrace: a gate reason first, then the choice.
    await page.click('#wz-next');
    await page.waitForSelector('#wz-error.show');
    assert.equal(await page.textContent('#wz-error-title'), 'Нужно выбрать');
    assert.equal(await page.textContent('#wz-error-text'), 'Сначала выбери расу.');
    assert.equal(await page.isVisible('#wz-error-retry'), false);
    await page.click('#wz-error-close');
    await clickCard(page, nameRu('races', 'elf'));
    const elf = readArea('races').find((r) => r.id === 'elf');
    await clickCard(page, elf.subraces[0].name_ru);
    await page.waitForSelector('.wz-preview');
    await next(page, 'Класс');

    await clickCard(page, nameRu('classes', 'wizard'));
    await page.waitForSelector('#wz-starting-level');
    assert.match(await page.textContent('#wz-progress'), /Заклинания/, 'a class that casts at level 1 adds the spells step');
    await page.fill('#wz-starting-level', '25');
    assert.equal(await page.inputValue('#wz-starting-level'), '20');
    await page.fill('#wz-starting-level', '1');
    assert.match(await page.textContent('#wz-breadcrumb'), new RegExp(nameRu('classes', 'wizard') + ' 1'));

    // The draft survives a reload and resumes on its step.
    await page.waitForTimeout(600);
    await page.reload();
    await page.waitForSelector('#wz-resume-continue');
    assert.match(await page.textContent('#wz-main'), /незавершённый черновик создания персонажа \(шаг 2, обновлён/);
    await page.click('#wz-resume-continue');
    await atStep(page, 'Класс');
    assert.equal(await page.locator('.wz-card.selected .wz-card-title').first().textContent(), nameRu('classes', 'wizard'));
    await next(page, 'Предыстория');

    await clickCard(page, nameRu('backgrounds', 'sage'));
    await next(page, 'Характеристики');

    // Standard array by click: chip, then ability.
    for (const k of ['INT', 'DEX', 'CON', 'WIS', 'CHA', 'STR']) {
      await page.click('#wz-pool .wz-chip >> nth=0');
      await page.click(`.wz-score-btn[data-ability="${k}"]`);
    }
    await page.waitForSelector('text=Набор пуст — все числа распределены.');
    await next(page, 'Навыки');

    const allowed = readArea('classes').find((c) => c.id === 'wizard').skills;
    const bgSkills = readArea('backgrounds').find((b) => b.id === 'sage').skills || [];
    const picks = allowed.from.filter((s) => !bgSkills.includes(s)).slice(0, allowed.choose + 1);
    for (const s of picks) await page.click(`input[data-skill="${s}"]`);
    assert.equal(await page.textContent('#wz-skill-counter'), `Выбрано класс-навыков: ${allowed.choose} из ${allowed.choose}`, 'a pick beyond N is refused');
    await next(page, 'Снаряжение');
    await next(page, 'Заклинания');

    // Spells: exactly the cantrips and the spellbook; the gate explains what is missing.
    await page.click('#wz-next');
    await page.waitForSelector('#wz-error.show');
    assert.match(await page.textContent('#wz-error-text'), /^Выбери ещё \d+ заговор\(ов\)\.$/);
    await page.click('#wz-error-close');
    const pick = async (section) => {
      for (;;) {
        const box = page.locator(`.wz-spell-section:has(h3:text-is("${section}")) input[type=checkbox]:not(:checked):not(:disabled)`).first();
        if (!(await box.count())) return;
        await box.click();
        await page.waitForTimeout(30);
      }
    };
    await pick('Заговоры');
    await pick('Заклинания');
    await next(page, 'Личность');

    await page.fill('#wz-name', NAME);
    await page.click('button[data-alignment="neutral_good"]');
    await page.fill('#wz-app-notes', '<script>window.__pwned=2</script>');
    assert.equal(await page.textContent('#wz-next'), 'Завершить');
    assert.deepEqual(errors, [], 'no page errors in the wizard');
    await Promise.all([page.waitForURL(/\/play\?from=wizard$/), page.click('#wz-next')]);

    const doc = await storedCharacter(page);
    assert.equal(doc.identity.name, NAME);
    assert.equal(doc.identity.alignment, 'neutral_good');
    assert.equal(doc.identity.race, 'elf');
    assert.deepEqual(doc.identity.classes, [{ name: 'wizard', level: 1, subclass: '' }]);
    assert.equal(doc.spells.ability, 'INT');
    assert.equal(doc.spells.spells_known.length, 6);
    assert.equal(doc.spells.cantrips_known.length, readArea('class_progression').wizard.spell_slots[0].cantrips);
    const classFeatures = doc.features.filter((f) => f.source === 'class').map((f) => f.name);
    for (const f of readArea('class_progression').wizard.features.filter((x) => x.level === 1 && !x.upgrades)) assert.ok(classFeatures.includes(f.name_ru), `level-1 feature ${f.name_ru}`);
    assert.ok(doc.inventory.items.length > 0);
    assert.equal(await page.evaluate(() => localStorage.getItem('nymra-wizard-draft')), null, 'the draft is cleared');
    // The sheet opens with the new character, its name shown as text.
    await page.waitForFunction((name) => document.getElementById('char-name') && document.getElementById('char-name').textContent === name, NAME);
    assert.equal(await page.locator('#char-name img').count(), 0);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
  } finally {
    await browser.close();
    await server.close();
  }
});

test('texts from the reference data and the draft reach the page as text', { skip, timeout: 60000 }, async () => {
  const races = readArea('races');
  const evil = '<img src=x onerror="window.__pwned=1">Злодей';
  races[0] = Object.assign({}, races[0], { name_ru: evil, description_short_ru: '<b id="lore-inject">x</b>', traits: [{ id: 't', name_ru: '<i id="trait-inject">т</i>', description_ru: '<u>d</u>' }] });
  const server = await startStaticServer({ routes: { '/data-srd/races.json': (req, res) => { res.writeHead(200, { 'Content-Type': 'application/json' }); res.end(JSON.stringify(races)); } } });
  const browser = await launchBrowser();
  try {
    const draft = { version: 1, mode: 'create', step: 2, startedAt: new Date().toISOString(), data: { race: races[0].id, subrace: (races[0].subraces || [{}])[0].id || null, class: null, background: null,
      startingLevel: 1, stats: {}, statsMethod: 'standard_array', skillProficiencies: [], equipmentChoices: [], identity: { name: NAME, alignment: '', appearance: { notes: '<b>' } } } };
    const { page } = await openPage(browser, server.url + '/wizard', { beforeLoad: BROWSER_MODE, localStorage: { 'nymra-wizard-draft': JSON.stringify(draft) } });
    await page.click('#wz-resume-continue');
    await atStep(page, 'Класс');
    assert.equal(await page.textContent('#wz-breadcrumb'), evil + (races[0].subraces ? ' (' + races[0].subraces[0].name_ru + ')' : ''));
    await page.click('#wz-back');
    await atStep(page, 'Раса');
    assert.equal(await page.locator('.wz-card-title').first().textContent(), evil);
    assert.equal(await page.locator('#lore-inject, #trait-inject, #wz-main img').count(), 0);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
  } finally {
    await browser.close();
    await server.close();
  }
});
