// The wizard's choices where a player changes an earlier one: a class switch with equipment
// picks, a background that gives a class skill already ticked, spell picks that level 1 does
// not open, the half-elf's own bonuses and the bard's instruments, the tools a race gives left
// out of the class's choice, a level-up beside spells
// already known, and a subclass switched inside a level-up after its spells were picked.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useServerAndBrowser, withPage } from '../support/browser.mjs';
import { loadWizard, missingAreas, readArea } from '../support/wizard_node.mjs';
import { BROWSER_MODE, atStep, next, clickCard, nameRu, storedCharacter, tickSpells, gateText } from '../support/wizard_browser.mjs';

const ctx = useServerAndBrowser();

const skip = missingAreas('races', 'classes', 'backgrounds', 'skills', 'srd_equipment', 'class_progression', 'spells', 'xp_to_level');

// A create draft with every earlier step done, resumed at `step`.
function draft(step, data) {
  return JSON.stringify({ version: 1, mode: 'create', step, startedAt: '2026-01-01T00:00:00.000Z', data: Object.assign({
    race: 'human', subrace: null, class: 'fighter', subclass: null, background: 'soldier', startingLevel: 1,
    stats: { STR: 15, DEX: 14, CON: 13, INT: 12, WIS: 10, CHA: 8 }, statsMethod: 'standard_array', _pool: [],
    skillProficiencies: [], equipmentChoices: [], identity: { name: 'Проба', alignment: '', appearance: {} },
  }, data) });
}

// The wizard resumed from the draft in `stored`; the page runs on the test's clock (time
// flows, and a test can jump past the draft's throttled write).
function withResumed(stored, body) {
  return withPage(ctx.browser, ctx.server.url + '/wizard', {
    beforeLoad: BROWSER_MODE, localStorage: stored, setup: (context) => context.clock.install(),
    afterLoad: (page) => page.click('#wz-resume-continue'),
  }, body);
}


test('a class switch keeps only the item picks that fit the new slots; an empty slot is said at "Завершить"', { skip }, async () => {
  // A paladin with a dagger as its simple melee weapon and a longsword beside the shield.
  await withResumed({ 'nymra-wizard-draft': draft(2, {
    class: 'paladin', skillProficiencies: ['insight', 'medicine'],
    equipmentChoices: [{ optionIdx: 0, resolved: ['longsword'] }, { optionIdx: 1, resolved: ['dagger'] }, { optionIdx: 0, resolved: [] }, { optionIdx: 0, resolved: ['amulet'] }],
  }) }, async ({ page }) => {
    await atStep(page, 'Класс');
    await clickCard(page, nameRu('classes', 'fighter'));
    await next(page, 'Предыстория');
    await next(page, 'Характеристики');
    await next(page, 'Навыки');
    await page.click('input[data-skill="perception"]');
    await page.click('input[data-skill="survival"]');
    await next(page, 'Снаряжение');
    // The fighter's second group, option 2: two martial weapons. The carried dagger does not fit.
    await page.check('input[name="wz-equip-1"][value="1"]');
    await page.check('input[name="wz-equip-1"][value="0"]');
    assert.equal(await page.textContent('.wz-pick-item[data-group="1"][data-pos="0"]'), 'Выбрать предмет');
    await next(page, 'Личность');
    assert.equal(await gateText(page), 'Не выбраны предметы снаряжения (группа 2: Воинское оружие). Вернись на шаг «Снаряжение» и выбери их.');
    await page.click('#wz-back');
    await atStep(page, 'Снаряжение');
    await page.click('.wz-pick-item[data-group="1"][data-pos="0"]');
    await page.locator('.nip-card[data-index="warhammer"]').click();
    await page.waitForSelector('.nymra-item-picker', { state: 'detached' });
    await next(page, 'Личность');
    await Promise.all([page.waitForURL(/\/play\?from=wizard$/), page.click('#wz-next')]);
    const doc = await storedCharacter(page);
    const names = doc.inventory.items.map((i) => i.name);
    assert.ok(names.includes(readArea('srd_equipment').find((e) => e.index === 'warhammer').name_ru));
    assert.ok(!names.includes(readArea('srd_equipment').find((e) => e.index === 'dagger').name_ru), 'no dagger among martial weapons');
  });
});

test('a background that gives a ticked class skill frees that pick for another', { skip }, async () => {
  await withResumed({ 'nymra-wizard-draft': draft(3, {
    background: null, skillProficiencies: ['athletics', 'perception'],
  }) }, async ({ page }) => {
    await atStep(page, 'Предыстория');
    await clickCard(page, nameRu('backgrounds', 'soldier')); // athletics and intimidation
    await next(page, 'Характеристики');
    await next(page, 'Навыки');
    assert.equal(await page.textContent('#wz-skill-counter'), 'Выбрано класс-навыков: 1 из 2');
    assert.equal(await page.isChecked('input[data-skill="athletics"]'), true);
    assert.equal(await page.isDisabled('input[data-skill="athletics"]'), true);
    assert.equal(await gateText(page), 'Выбери ещё 1 навык из списка класса.');
    await page.click('input[data-skill="survival"]');
    assert.equal(await page.textContent('#wz-skill-counter'), 'Выбрано класс-навыков: 2 из 2');
    await next(page, 'Снаряжение');
  });
});

test('a rock gnome monk is not offered the tinker\'s tools its race gives; a stored pick of them is freed', { skip }, async () => {
  await withResumed({ 'nymra-wizard-draft': draft(5, {
    race: 'gnome', subrace: 'rock', class: 'monk', skillProficiencies: ['acrobatics', 'stealth'], classToolPicks: ['tinkers_tools'],
  }) }, async ({ page }) => {
    await atStep(page, 'Навыки');
    assert.equal(await page.locator('#wz-class-tool-0 option[value="tinkers_tools"]').count(), 0, 'the race\'s tinker\'s tools are not offered');
    assert.equal(await page.locator('#wz-class-tool-0 option[value="smiths_tools"]').count(), 1);
    assert.equal(await page.inputValue('#wz-class-tool-0'), '');
    assert.equal(await gateText(page), 'Выбери ещё 1 инструмент класса.');
    await page.selectOption('#wz-class-tool-0', 'smiths_tools');
    await next(page, 'Снаряжение');
  });
});

test('a character created above level 1 picks the spells of level 1; picks that level does not open are dropped and named', { skip }, async () => {
  const spells = readArea('spells').filter((s) => s.classes.includes('wizard'));
  const cantrips = spells.filter((s) => s.level === 0).slice(0, 3).map((s) => s.id);
  const first = spells.filter((s) => s.level === 1).slice(0, 8).map((s) => s.id);
  const second = spells.filter((s) => s.level === 2).slice(0, 2);
  await withResumed({ 'nymra-wizard-draft': draft(2, {
    race: 'human', class: 'wizard', background: 'sage', startingLevel: 3, skillProficiencies: ['insight', 'investigation'],
    cantripsKnownIds: cantrips, spellsKnownIds: first.concat(second.map((s) => s.id)),
  }) }, async ({ page }) => {
    await atStep(page, 'Класс');
    for (const label of ['Предыстория', 'Характеристики', 'Навыки', 'Снаряжение', 'Заклинания']) await next(page, label);
    assert.equal(await page.textContent('.wz-chain-spells'), 'Персонаж появится на 1 уровне: здесь — заговоры и заклинания 1 уровня; новые, которые приносит каждый следующий уровень, выберешь при его повышении.');
    const notice = await page.textContent('.wz-dropped-spells');
    for (const s of second) assert.ok(notice.includes(s.name_ru), `${s.name_ru} is named`);
    assert.match(await page.textContent('.wz-spell-head'), /Заклинаний: 8 \/ 6\./);
    assert.equal(await gateText(page), 'Слишком много заклинаний: убери 2.');
    await page.click(`input[data-spell="${first[7]}"]`);
    await page.waitForSelector(`input[data-spell="${first[7]}"]:not(:checked)`);
    await page.click(`input[data-spell="${first[6]}"]`);
    await page.waitForSelector(`input[data-spell="${first[6]}"]:not(:checked)`);
    await next(page, 'Личность');
    await Promise.all([page.waitForURL(/\/wizard\?mode=levelup&autoTarget=3$/), page.click('#wz-next')]);
    const doc = await storedCharacter(page);
    assert.deepEqual([doc.identity.classes[0].level, doc.spells.spells_known], [1, first.slice(0, 6)]);
  });
});

test('the half-elf places its +1 in two other abilities and picks two skills; the bard picks three instruments', { skip }, async () => {
  await withResumed({ 'nymra-wizard-draft': draft(4, {
    race: 'half-elf', class: 'bard', background: 'entertainer', equipmentChoices: [{ optionIdx: 0, resolved: [] }, { optionIdx: 0, resolved: [] }, { optionIdx: 0, resolved: [] }],
  }) }, async ({ page }) => {
    await atStep(page, 'Характеристики');
    assert.equal(await gateText(page), 'Выбери 2 характеристики для бонуса расы +1.');
    assert.equal(await page.locator('#wz-choice-0 option[value="CHA"]').count(), 0, 'Charisma has its own +2');
    await page.selectOption('#wz-choice-0', 'DEX');
    await page.waitForSelector('#wz-choice-1 option[value="DEX"]:disabled', { state: 'attached' });
    await page.selectOption('#wz-choice-1', 'CON');
    await page.waitForFunction(() => /^15 /.test(document.querySelector('tr[data-ability="DEX"] .wz-total').textContent));
    await next(page, 'Навыки');
    for (const s of ['deception', 'history', 'insight']) await page.click(`input[data-skill="${s}"]`);
    assert.equal(await gateText(page), 'Выбери ещё 2 навыка расы.');
    await page.click('input[data-race-skill="stealth"]');
    await page.click('input[data-race-skill="arcana"]');
    assert.equal(await page.isDisabled('input[data-skill="stealth"]'), true, 'a race pick is not a class pick too');
    const tagOf = (skill) => page.locator(`label:has(input[data-skill="${skill}"]) .wz-tag`).textContent();
    assert.deepEqual([await tagOf('stealth'), await tagOf('arcana')], ['от расы', 'от расы'], 'a race pick shows in the class list tagged as the race\'s');
    await page.click('input[data-race-skill="arcana"]');
    assert.equal(await page.isVisible(`label:has(input[data-skill="arcana"]) .wz-tag`), false, 'an unticked race pick loses its tag');
    await page.click('input[data-race-skill="arcana"]');
    // The bard's three instruments; one taken in a list cannot be taken in another.
    await page.selectOption('#wz-class-tool-0', 'lute');
    await page.selectOption('#wz-class-tool-1', 'flute');
    assert.equal(await gateText(page), 'Выбери ещё 1 инструмент класса.');
    assert.equal(await page.locator('#wz-class-tool-2 option[value="lute"]:disabled').count(), 1);
    await page.selectOption('#wz-class-tool-2', 'drum');
    await next(page, 'Снаряжение');
    await next(page, 'Заклинания');
    await page.click('#wz-back');
    await atStep(page, 'Снаряжение');
    await page.click('#wz-back');
    await atStep(page, 'Навыки');
    assert.equal(await page.textContent('#wz-race-skill-counter'), 'Выбрано навыков расы: 2 из 2');
    await page.clock.fastForward(600); // past the draft's trailing write
    const data = await page.evaluate(() => JSON.parse(localStorage.getItem('nymra-wizard-draft')).data);
    const doc = await loadWizard().Finalize.assemble({ mode: 'create', data });
    assert.deepEqual([doc.stats.DEX, doc.stats.CON, doc.stats.CHA], [15, 14, 10]);
    assert.deepEqual(['arcana', 'stealth'].map((s) => doc.skills[s].proficiency), ['proficiency', 'proficiency']);
    assert.deepEqual(doc.proficiencies.tools.slice(-3), ['lute', 'flute', 'drum']);
  });
});

test('a level-up shows spells already known as known and counts only new picks; a raised CON counts for every level', { skip }, async () => {
  const bard = readArea('class_progression').bard.spell_slots;
  const [row3, row4] = [3, 4].map((l) => bard.find((r) => r.level === l));
  const list = readArea('spells').filter((s) => s.classes.includes('bard'));
  const cantrips = list.filter((s) => s.level === 0).slice(0, row3.cantrips).map((s) => s.id);
  const known = list.filter((s) => s.level === 1).slice(0, row3.spells_known).map((s) => s.id);
  const doc = await loadWizard().Finalize.assemble({ mode: 'create', data: {
    race: 'human', class: 'bard', background: 'entertainer', startingLevel: 1,
    stats: { STR: 8, DEX: 14, CON: 13, INT: 10, WIS: 12, CHA: 15 }, equipmentChoices: [], classToolPicks: ['lute', 'flute', 'drum'],
    identity: { name: 'Лира' },
  } });
  Object.assign(doc.identity.classes[0], { level: 3, subclass: 'lore' });
  Object.assign(doc.spells, { cantrips_known: cantrips, spells_known: known, spells_prepared: known.slice() });
  doc.combat.hp = { current: 24, max: 24, temp: 0 };
  doc.combat.hit_dice.max = 3;
  await withPage(ctx.browser, ctx.server.url + '/wizard?mode=levelup', { beforeLoad: BROWSER_MODE, localStorage: { 'nymra.character': JSON.stringify(doc) } }, async ({ page }) => {
    await atStep(page, 'Обзор');
    assert.match(await page.textContent('#wz-main'), new RegExp(nameRu('classes', 'bard') + ' · ' + readArea('class_progression').bard.subclasses.lore.name_ru));
    await next(page, 'Хиты');
    await next(page, 'Характеристики');
    await page.click('.wz-asi-card[data-ability="CON"]'); // CON 14 → 16: +2 → +3
    await next(page, 'Заклинания');
    for (const id of cantrips.concat(known)) {
      assert.equal(await page.isChecked(`input[data-spell="${id}"]`), true, id);
      assert.equal(await page.isDisabled(`input[data-spell="${id}"]`), true, id);
    }
    assert.match(await page.textContent('.wz-spell-head'), new RegExp(`Заговоров: 0 / ${row4.cantrips - row3.cantrips} \\(новых на уровне 4\\)\\.`));
    assert.match(await page.textContent('.wz-spell-head'), new RegExp(`Заклинаний: 0 / ${row4.spells_known - row3.spells_known} \\(новых на уровне 4\\)\\.`));
    const freshCantrip = list.find((s) => s.level === 0 && !cantrips.includes(s.id)).id;
    const freshSpell = list.find((s) => s.level === 1 && !known.includes(s.id)).id;
    await page.click(`input[data-spell="${freshCantrip}"]`);
    await page.waitForSelector(`input[data-spell="${freshCantrip}"]:checked`);
    await page.click(`input[data-spell="${freshSpell}"]`);
    await page.waitForSelector(`input[data-spell="${freshSpell}"]:checked`);
    await next(page, 'Умения');
    await next(page, 'Применить');
    // Average 5 with the old +2, and the new +3 once more for each of the four levels.
    assert.match(await page.textContent('#wz-main'), /Хиты: 24 → 35 \(максимум\)/);
    await Promise.all([page.waitForURL(/levelup=ok$/), page.click('#wz-next')]);
    const after = await storedCharacter(page);
    assert.deepEqual(after.spells.cantrips_known, cantrips.concat(freshCantrip));
    assert.deepEqual(after.spells.spells_known, known.concat(freshSpell));
    assert.equal(after.combat.hp.max, 35);
  });
});

// A level-2 fighter's level-up: the body starts on the spells step after the eldritch knight
// was chosen.
async function withEldritchSpells(body) {
  const doc = await loadWizard().Finalize.assemble({ mode: 'create', data: {
    race: 'human', class: 'fighter', background: 'soldier', startingLevel: 1,
    stats: { STR: 15, DEX: 13, CON: 14, INT: 12, WIS: 10, CHA: 8 }, skillProficiencies: ['perception', 'survival'],
    equipmentChoices: [], identity: { name: 'Кай' },
  } });
  doc.identity.classes[0].level = 2;
  const toSpells = async (page) => {
    await atStep(page, 'Обзор');
    await next(page, 'Хиты');
    await next(page, 'Архетип');
    await page.click('.wz-card[data-subclass="eldritch_knight"]');
    await page.waitForFunction(() => [...document.querySelectorAll('#wz-progress li')].some((li) => li.textContent.endsWith('Заклинания')));
    await next(page, 'Заклинания');
  };
  return withPage(ctx.browser, ctx.server.url + '/wizard?mode=levelup', {
    beforeLoad: BROWSER_MODE, localStorage: { 'nymra.character': JSON.stringify(doc) }, afterLoad: toSpells,
  }, body);
}

test('an eldritch knight chosen at level 3 gets its spells step from its own table', { skip }, async () => {
  const row3 = readArea('class_progression').fighter.subclasses.eldritch_knight.spell_slots.find((r) => r.level === 3);
  await withEldritchSpells(async ({ page }) => {
    assert.match(await page.textContent('.wz-spell-head'), new RegExp(`Заговоров: 0 / ${row3.cantrips} .*Заклинаний: 0 / ${row3.spells_known} `));
    const wizardOnly = (id) => readArea('spells').find((s) => s.id === id).classes.includes('wizard');
    const ids = await page.locator('.wz-spell-section input[type=checkbox]').evaluateAll((boxes) => boxes.map((b) => b.dataset.spell));
    assert.ok(ids.length && ids.every(wizardOnly), 'the wizard\'s list');
    for (const section of ['Заговоры', 'Заклинания']) {
      for (;;) {
        const box = page.locator(`.wz-spell-section:has(h3:text-is("${section}")) input[type=checkbox]:not(:checked):not(:disabled)`).first();
        if (!(await box.count())) break;
        const id = await box.getAttribute('data-spell');
        await box.click();
        await page.waitForSelector(`input[data-spell="${id}"]:checked`);
      }
    }
    await next(page, 'Умения');
    await next(page, 'Применить');
    await Promise.all([page.waitForURL(/levelup=ok$/), page.click('#wz-next')]);
    const after = await storedCharacter(page);
    assert.deepEqual([after.spells.ability, after.spells.cantrips_known.length, after.spells.spells_known.length], ['INT', row3.cantrips, row3.spells_known]);
    assert.deepEqual(after.spells.slots, [{ level: 1, max: row3.slots[0], current: row3.slots[0] }]);
  });
});

test('a subclass switched inside a level-up leaves the spells picked for the first one behind', { skip }, async () => {
  await withEldritchSpells(async ({ page }) => {
    assert.ok((await tickSpells(page, 'Заговоры')).length > 0 && (await tickSpells(page, 'Заклинания')).length > 0, 'the eldritch knight\'s picks');
    await page.click('#wz-back');
    await atStep(page, 'Архетип');
    await page.click('.wz-card[data-subclass="champion"]');
    await page.waitForFunction(() => ![...document.querySelectorAll('#wz-progress li')].some((li) => li.textContent.endsWith('Заклинания')));
    await next(page, 'Умения');
    await next(page, 'Применить');
    await Promise.all([page.waitForURL(/levelup=ok$/), page.click('#wz-next')]);
    const after = await storedCharacter(page);
    assert.deepEqual(after.identity.classes[0], { name: 'fighter', level: 3, subclass: 'champion' });
    assert.deepEqual([after.spells.ability, after.spells.cantrips_known, after.spells.spells_known, after.spells.spells_prepared, after.spells.slots], [null, [], [], [], []]);
  });
});

test('a Life cleric at level 1 with WIS 16: its domain spells are held and prepared, four picks besides, and the sheet counts 4 of 4', { skip }, async () => {
  const domain = readArea('class_progression').cleric.subclasses.life.always_prepared.find((r) => r.level === 1).spells;
  const row1 = readArea('class_progression').cleric.spell_slots.find((r) => r.level === 1);
  await withResumed({ 'nymra-wizard-draft': draft(7, {
    class: 'cleric', subclass: 'life', background: 'acolyte', stats: { STR: 10, DEX: 12, CON: 14, INT: 8, WIS: 16, CHA: 10 },
    skillProficiencies: ['history', 'medicine'], equipmentChoices: [0, 1, 0, 0, 0].map((optionIdx, group) => ({ optionIdx, resolved: group === 4 ? ['amulet'] : [] })),
  }) }, async ({ page }) => {
    await atStep(page, 'Заклинания');
    for (const id of domain) {
      const box = page.locator(`input[data-spell="${id}"]`);
      assert.deepEqual([await box.isChecked(), await box.isDisabled()], [true, true], `${id} is held, not a pick`);
      assert.equal(await page.locator('label.wz-spell-row', { has: box }).locator('.wz-tag').textContent(), 'всегда подготовлено');
    }
    assert.match(await page.textContent('.wz-always-prepared'), /всегда подготовлены и не входят в предел: .*Благословение/);
    assert.equal((await tickSpells(page, 'Заговоры')).length, row1.cantrips);
    const picks = await tickSpells(page, 'Заклинания', 5);
    assert.equal(picks.filter((id) => domain.includes(id)).length, 0);
    await next(page, 'Личность');
    await Promise.all([page.waitForURL(/\/play\?from=wizard$/), page.click('#wz-next')]);

    const doc = await storedCharacter(page);
    assert.deepEqual(doc.spells.spells_known, picks.concat(domain));
    assert.deepEqual(doc.spells.spells_prepared, picks.slice(0, 4).concat(domain), 'four picks and the two domain spells');
    await page.waitForSelector('.spells-prepared');
    assert.equal(await page.textContent('.spells-prepared'), 'Подготовлено 4 из 4');
    for (const id of domain) {
      const row = page.locator(`.spell-row[data-id="${id}"]`);
      assert.equal(await row.locator('.spell-row__prep').count(), 0, `${id} has no prepare toggle`);
      assert.match(await row.locator('.spell-row__star--always').getAttribute('data-tip'), /Всегда подготовлено/);
      assert.ok(await row.locator('.spell-btn--cast').count() > 0, `${id} can be cast`);
    }
    assert.equal(await page.locator(`.spell-row[data-id="${picks[4]}"] .spell-row__prep`).getAttribute('aria-pressed'), 'false', 'the fifth pick waits on the sheet');
  });
});
