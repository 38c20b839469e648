import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useServerAndBrowser, withPage } from '../support/browser.mjs';
import { loadWizard, missingAreas, readArea } from '../support/wizard_node.mjs';
import { BROWSER_MODE, atStep, next, clickCard, nameRu, storedCharacter, tickSpells, gateText } from '../support/wizard_browser.mjs';

const ctx = useServerAndBrowser();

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

test('a level-up by hand: hit points rolled, an ability increase, applied and saved once', { skip }, async () => {
  const doc = await fighter();
  doc.identity.classes[0].level = 3;
  doc.identity.classes[0].subclass = 'champion';
  // Stored as a hill dwarf: its toughness adds one hit point to every level's gain.
  Object.assign(doc.identity, { race: 'dwarf', subrace: 'hill' });
  const conMod = Math.floor((doc.stats.CON - 10) / 2);
  await withPage(ctx.browser, ctx.server.url + '/wizard?mode=levelup', {
    beforeLoad: BROWSER_MODE, localStorage: { 'nymra.character': JSON.stringify(doc), 'nymra.wizard.targetLevel': '9' },
  }, async ({ page }) => {
    await atStep(page, 'Обзор');
    assert.match(await page.textContent('#wz-title'), /^Повышение уровня: .+ 3 → 4$/);
    assert.equal(await page.evaluate(() => localStorage.getItem('nymra.wizard.targetLevel')), null, 'a level-up by hand ends any chain');
    assert.equal(await page.locator('.wz-chain-note').count(), 0);
    assert.deepEqual(await page.locator('#wz-progress li').allTextContents(), ['1. Обзор', '2. Хиты', '3. Характеристики', '4. Умения', '5. Применить']);
    await next(page, 'Хиты');
    await page.check('#wz-hp-roll');
    assert.equal(await page.textContent('#wz-hp-preview'), 'Брось d10 для предпросмотра новых хитов.');
    assert.equal(await gateText(page), 'Кинь кость здоровья кнопкой [Бросить], чтобы зафиксировать результат.');
    assert.equal(await page.textContent('label:has(#wz-hp-average) b'), '+' + (6 + conMod + 1));
    await page.click('#wz-roll-hp');
    const rolled = Number((await page.textContent('#wz-roll-result')).match(/^Результат: (\d+) → /)[1]);
    const gain = Math.max(1, rolled + conMod) + 1;
    assert.equal(await page.textContent('#wz-roll-result'), `Результат: ${rolled} → +${gain}`);
    await next(page, 'Характеристики');
    await page.click('button[data-type="plus1plus1"]');
    await page.click('.wz-asi-card[data-ability="DEX"]'); // STR, DEX → STR only
    await page.click('.wz-asi-card[data-ability="CON"]'); // STR, CON
    const { STR, CON } = doc.stats;
    assert.equal(await page.textContent('#wz-asi-message'), `Сила: ${STR}→${STR + 1}; Телосложение: ${CON}→${CON + 1}.`);
    await next(page, 'Умения');
    await next(page, 'Применить');
    assert.match(await page.textContent('#wz-main'), new RegExp(`Хиты: ${doc.combat.hp.max} → ${doc.combat.hp.max + gain} \\(максимум\\)`));
    assert.equal(await page.textContent('#wz-next'), 'Применить');
    await Promise.all([page.waitForURL(/\/play\?from=wizard&levelup=ok$/), page.click('#wz-next')]);
    const after = await storedCharacter(page);
    assert.equal(await page.evaluate(() => localStorage.getItem('nymra-wizard-draft')), null);
    assert.equal(after.identity.classes[0].level, 4);
    assert.equal(after.identity.xp, 2700);
    assert.deepEqual([after.stats.STR, after.stats.CON], [STR + 1, CON + 1]);
    assert.equal(after.combat.hit_dice.max, 2);
    assert.equal(after.combat.hp.max, doc.combat.hp.max + gain);
  });
});

test('an older monk without its tool of choice picks it at its next level-up', { skip }, async () => {
  const W = loadWizard();
  const doc = await W.Finalize.assemble({ mode: 'create', data: {
    race: 'human', class: 'monk', background: 'acolyte', startingLevel: 1,
    stats: { STR: 10, DEX: 15, CON: 13, INT: 8, WIS: 14, CHA: 12 }, skillProficiencies: ['acrobatics', 'stealth'],
    equipmentChoices: [], identity: { name: 'Тао', appearance: {} },
  } });
  doc.identity.classes[0] = { name: 'monk', level: 4, subclass: 'open_hand' };
  assert.deepEqual(doc.proficiencies.tools, [], 'a monk kept from before the tool choice');
  await withPage(ctx.browser, ctx.server.url + '/wizard?mode=levelup', {
    beforeLoad: BROWSER_MODE, localStorage: { 'nymra.character': JSON.stringify(doc) },
  }, async ({ page }) => {
    await atStep(page, 'Обзор');
    await next(page, 'Хиты');
    await next(page, 'Умения');
    await page.waitForSelector('#wz-class-tool-0');
    assert.equal(await page.textContent('.wz-tools-backfill'), 'Класс даёт этот выбор с 1-го уровня, а у персонажа его ещё не было — выбери сейчас.');
    const offered = await page.$$eval('#wz-class-tool-0 option', (o) => o.map((e) => e.value).filter(Boolean));
    assert.deepEqual(offered, readArea('classes').find((c) => c.id === 'monk').tool_choices[0].from);
    assert.ok(!offered.includes('disguise_kit') && !offered.includes('forgery_kit'), 'artisan\'s tools and instruments only');
    assert.equal(await gateText(page), 'Выбери ещё 1 инструмент класса.');
    await page.selectOption('#wz-class-tool-0', 'flute');
    await next(page, 'Применить');
    await Promise.all([page.waitForURL(/\/play\?from=wizard&levelup=ok$/), page.click('#wz-next')]);
    const after = await storedCharacter(page);
    assert.deepEqual([after.identity.classes[0].level, after.proficiencies.tools], [5, ['flute']]);
  });
});

test('a character created above level 1 is carried to its target by chained level-ups', { skip }, async () => {
  const doc = await fighter();
  await withPage(ctx.browser, ctx.server.url + '/wizard?mode=levelup&autoTarget=3', {
    beforeLoad: BROWSER_MODE, localStorage: { 'nymra.character': JSON.stringify(doc), 'nymra.wizard.targetLevel': '3' },
  }, async ({ page }) => {
    await atStep(page, 'Обзор');
    assert.equal(await page.textContent('.wz-chain-note'), 'Повышение 1 из 2 (цель — уровень 3). После применения визард продолжит автоматически.');
    for (const label of ['Хиты', 'Умения', 'Применить']) await next(page, label);
    assert.match(await page.textContent('#wz-apply-note'), /^После «Применить» персонаж сразу сохранится на уровне 2\. Затем визард откроет повышение до уровня 3 /,
      'a chained level-up says that it saves this level at once');
    await Promise.all([page.waitForURL(/\/wizard\?mode=levelup&autoTarget=3$/), page.click('#wz-next')]);
    assert.equal((await storedCharacter(page)).identity.classes[0].level, 2, 'the first level of the chain is saved');

    await atStep(page, 'Обзор');
    assert.equal(await page.textContent('.wz-chain-note'), 'Повышение 2 из 2 (цель — уровень 3). После применения визард продолжит автоматически.');
    await next(page, 'Хиты');
    await next(page, 'Архетип');
    await page.click('.wz-card[data-subclass="champion"]');
    await next(page, 'Умения');
    await next(page, 'Применить');
    assert.equal(await page.textContent('#wz-apply-note'), 'После «Применить» персонаж сразу сохранится на уровне 3. Прежняя версия персонажа не хранится.');
    await Promise.all([page.waitForURL(/\/play\?from=wizard&levelup=ok$/), page.click('#wz-next')]);
    const after = await storedCharacter(page);
    assert.deepEqual(after.identity.classes[0], { name: 'fighter', level: 3, subclass: 'champion' });
    assert.equal(after.combat.hit_dice.max, 3);
    assert.equal(await page.evaluate(() => localStorage.getItem('nymra.wizard.targetLevel')), null);
  });
});

test('a cleric created at level 5 is carried up by four chained level-ups and lands on the sheet', { skip: skip || missingAreas('spells') }, async () => {
  await withPage(ctx.browser, ctx.server.url + '/wizard?mode=create', { beforeLoad: BROWSER_MODE }, async ({ page }) => {
    await atStep(page, 'Раса');
    await clickCard(page, nameRu('races', 'human'));
    await next(page, 'Класс');
    await clickCard(page, nameRu('classes', 'cleric'));
    await page.fill('#wz-starting-level', '5');
    await clickCard(page, readArea('classes').find((c) => c.id === 'cleric').subclasses.find((s) => s.id === 'life').name_ru);
    assert.equal(await page.inputValue('#wz-starting-level'), '5', 'the starting level survives the subclass click');
    await next(page, 'Предыстория');
    await clickCard(page, nameRu('backgrounds', 'acolyte'));
    await next(page, 'Характеристики');
    for (const k of ['WIS', 'CON', 'STR', 'DEX', 'CHA', 'INT']) {
      await page.click('#wz-pool .wz-chip >> nth=0');
      await page.click(`.wz-score-btn[data-ability="${k}"]`);
    }
    await next(page, 'Навыки');
    await page.click('input[data-skill="history"]');
    await page.click('input[data-skill="medicine"]');
    await next(page, 'Снаряжение');
    await page.click('.wz-pick-item[data-group="4"][data-pos="0"]');
    await page.locator('.nymra-item-picker .nip-card').first().click();
    await page.waitForSelector('.nymra-item-picker', { state: 'detached' });
    await next(page, 'Заклинания');
    // The cantrips of level 1, at which the character is stored (the chain asks for the later
    // ones), and prepared spells freely among those of level 5, of circles 1 to 3 (here more
    // than it may prepare); each is written when the chain reaches a level that casts it.
    const progression = readArea('class_progression').cleric;
    const [row1, row5] = [1, 5].map((l) => progression.spell_slots.find((r) => r.level === l));
    const cantrips = await tickSpells(page, 'Заговоры');
    assert.equal(cantrips.length, row1.cantrips);
    // The Life domain's spells up to level 5 are held, never picked.
    const domain = (level) => progression.subclasses.life.always_prepared.filter((r) => r.level <= level).flatMap((r) => r.spells);
    const ofCircle = (n, count) => readArea('spells').filter((s) => s.level === n && s.classes.includes('cleric') && !domain(5).includes(s.id)).slice(0, count).map((s) => s.id);
    const spells = [...ofCircle(1, 6), ...ofCircle(2, 2), ...ofCircle(3, 2)];
    for (const id of spells) {
      await page.click(`input[data-spell="${id}"]`);
      await page.waitForSelector(`input[data-spell="${id}"]:checked`);
    }
    const offered = await page.textContent('.wz-spell-section:has(h3:text-is("Заклинания"))');
    assert.ok(/Ур\. 3 · /.test(offered) && !/Ур\. 4 · /.test(offered), 'spells of circles 1 to 3');
    await next(page, 'Личность');
    assert.match(await page.textContent('#wz-main'), /Целевой уровень: 5\./);
    await page.fill('#wz-name', 'Сестра Ирма');
    await Promise.all([page.waitForURL(/\/wizard\?mode=levelup&autoTarget=5$/), page.click('#wz-next')]);
    assert.equal(await page.evaluate(() => localStorage.getItem('nymra.wizard.targetLevel')), '5');
    const created = await storedCharacter(page);
    // The Life domain's spells of level 1 come with it, besides the picks of the first circle.
    assert.deepEqual([created.identity.classes[0].level, created.spells.cantrips_known, created.spells.spells_known], [1, cantrips, spells.slice(0, 6).concat(domain(1))],
      'stored at level 1 with the spells of the first circle only, and the domain\'s');
    // WIS 16 at level 1 prepares 3 + 1, the first picked first, and the domain's beside them.
    assert.deepEqual(created.spells.spells_prepared, spells.slice(0, 4).concat(domain(1)));

    let newCantrip = null;
    for (let from = 1; from < 5; from++) {
      await atStep(page, 'Обзор');
      assert.equal(await page.textContent('.wz-chain-note'), `Повышение ${from} из 4 (цель — уровень 5). После применения визард продолжит автоматически.`);
      assert.match(await page.textContent('#wz-title'), new RegExp(` ${from} → ${from + 1}$`));
      const labels = (await page.locator('#wz-progress li').allTextContents()).map((l) => l.replace(/^\d+\.\s*/, ''));
      // Level 4 brings an ability increase and a new cantrip, chosen there.
      assert.deepEqual(labels, from === 3 ? ['Обзор', 'Хиты', 'Характеристики', 'Заклинания', 'Умения', 'Применить'] : ['Обзор', 'Хиты', 'Умения', 'Применить'], `level-up ${from} → ${from + 1}`);
      for (const label of labels.slice(1)) {
        await next(page, label);
        if (label === 'Характеристики') await page.click('.wz-asi-card[data-ability="WIS"]');
        if (label === 'Заклинания') [newCantrip] = await tickSpells(page, 'Заговоры');
      }
      // Levels 3 and 5 open the second and the third circle: the apply step names their picks.
      const due = { 3: spells.slice(6, 8), 5: spells.slice(8) }[from + 1];
      const note = page.locator('.wz-chain-spells-due');
      if (due) assert.equal(await note.textContent(), 'Заклинания, выбранные при создании, которые можно творить с этого уровня: ' + due.map((id) => readArea('spells').find((s) => s.id === id).name_ru).join(', ') + '.');
      else assert.equal(await note.count(), 0, `level ${from + 1} writes no pick`);
      const end = from === 4 ? /\/play\?from=wizard&levelup=ok$/ : /\/wizard\?mode=levelup&autoTarget=5$/;
      await Promise.all([page.waitForURL(end), page.click('#wz-next')]);
    }

    const doc = await storedCharacter(page);
    assert.deepEqual(doc.identity.classes, [{ name: 'cleric', level: 5, subclass: 'life' }]);
    assert.equal(doc.identity.xp, readArea('xp_to_level').find((r) => r.level === 5).xp_required);
    // Human +1 to all; WIS 15 + 1 + 2 from the fourth level.
    assert.deepEqual(doc.stats, { STR: 14, DEX: 13, CON: 15, INT: 9, WIS: 18, CHA: 11 });
    // d8 + 2 at level 1, then the average 5 + 2 four times.
    assert.deepEqual(doc.combat.hp, { current: 38, max: 38, temp: 0 });
    assert.deepEqual(doc.combat.hit_dice, { type: 'd8', max: 5, current: 5 });
    assert.deepEqual(doc.spells.slots, row5.slots.map((n, i) => ({ level: i + 1, max: n, current: n })).filter((s) => s.max > 0));
    assert.equal(row5.cantrips, cantrips.length + 1);
    // WIS 18 at level 5 prepares 4 + 5, still the first picked, with the domain's spells of
    // levels 1, 3 and 5 beside them; the sheet counts the picks only.
    const picksPrepared = doc.spells.spells_prepared.filter((id) => !domain(5).includes(id));
    // The chain writes each circle's picks and the domain's spells at the level that brings them.
    const sorted = (ids) => [...ids].sort();
    assert.deepEqual([doc.spells.ability, doc.spells.cantrips_known, sorted(doc.spells.spells_known), picksPrepared], ['WIS', cantrips.concat(newCantrip), sorted(spells.concat(domain(5))), spells.slice(0, 9)]);
    assert.deepEqual(domain(5).filter((id) => !doc.spells.spells_prepared.includes(id)), [], 'every domain spell up to level 5 is prepared');
    await page.waitForSelector('.spells-prepared');
    assert.equal(await page.textContent('.spells-prepared'), 'Подготовлено 9 из 9');
    // 10 gold of a level-1 start, 500 for starting at level 5, and the acolyte's own purse.
    const acolyteGold = readArea('backgrounds').find((b) => b.id === 'acolyte').equipment.find((it) => it.id === 'gold').quantity;
    assert.equal(doc.inventory.coins.gp, 510 + acolyteGold);
    // Every class and domain feature up to level 5 is on the sheet, each once.
    const names = doc.features.filter((f) => f.source === 'class').map((f) => f.name);
    const expected = progression.features.filter((f) => f.level <= 5 && !(f.level === 1 && f.upgrades))
      .concat(progression.subclasses.life.features.filter((f) => f.level <= 5)).map((f) => f.name_ru);
    assert.deepEqual([...names].sort(), [...expected].sort());
    assert.equal(await page.evaluate(() => localStorage.getItem('nymra.wizard.targetLevel')), null, 'the chain is over');
    assert.equal(await page.evaluate(() => localStorage.getItem('nymra-wizard-draft')), null);
  });
});

test('a warlock created at level 5: every document of the chain is right for its own level, and the sheet opens armoured and armed', { skip: skip || missingAreas('spells') }, async () => {
  const rows = readArea('class_progression').warlock.spell_slots;
  const circle = new Map(readArea('spells').map((s) => [s.id, s.level]));
  const draft = JSON.stringify({ version: 1, mode: 'create', step: 7, startedAt: '2026-01-01T00:00:00.000Z', data: {
    race: 'human', subrace: null, class: 'warlock', subclass: 'fiend', background: 'acolyte', startingLevel: 5,
    stats: { STR: 8, DEX: 14, CON: 13, INT: 12, WIS: 10, CHA: 15 }, statsMethod: 'standard_array', _pool: [],
    skillProficiencies: ['arcana', 'deception'], identity: { name: 'Ава', alignment: '', appearance: {} },
    equipmentChoices: [{ optionIdx: 0, resolved: [] }, { optionIdx: 0, resolved: [] }, { optionIdx: 0, resolved: [] }, { optionIdx: 0, resolved: ['dagger'] }],
  } });
  // What the stored character holds at a level: the row's cantrips and spells, of circles it can cast.
  const check = (doc, level) => {
    const row = rows.find((r) => r.level === level);
    const sp = doc.spells;
    assert.equal(doc.identity.classes[0].level, level);
    assert.deepEqual([sp.cantrips_known.length, sp.spells_known.length], [row.cantrips, row.spells_known], `level ${level}: cantrips and spells`);
    assert.ok(sp.spells_known.every((id) => circle.get(id) >= 1 && circle.get(id) <= row.slot_level), `level ${level}: circles up to ${row.slot_level}`);
    assert.deepEqual(sp.slots, [{ level: row.slot_level, max: row.slot_count, current: row.slot_count }], `level ${level}: pact slots`);
  };
  await withPage(ctx.browser, ctx.server.url + '/wizard', { beforeLoad: BROWSER_MODE, localStorage: { 'nymra-wizard-draft': draft } }, async ({ page }) => {
    await page.click('#wz-resume-continue');
    await atStep(page, 'Заклинания');
    assert.match(await page.textContent('.wz-spell-head'), /Заговоров: 0 \/ 2\..*Заклинаний: 0 \/ 2\./);
    assert.equal(await page.locator('.wz-spell-row', { hasText: 'Ур. 2 · ' }).count(), 0, 'the first circle only');
    await tickSpells(page, 'Заговоры');
    await tickSpells(page, 'Заклинания');
    await next(page, 'Личность');
    await Promise.all([page.waitForURL(/\/wizard\?mode=levelup&autoTarget=5$/), page.click('#wz-next')]);
    check(await storedCharacter(page), 1);

    for (let from = 1; from < 5; from++) {
      await atStep(page, 'Обзор');
      const labels = (await page.locator('#wz-progress li').allTextContents()).map((l) => l.replace(/^\d+\.\s*/, ''));
      assert.ok(labels.includes('Заклинания'), `level-up ${from} → ${from + 1} asks for its spells`);
      for (const label of labels.slice(1)) {
        await next(page, label);
        if (label === 'Заклинания') { await tickSpells(page, 'Заговоры'); await tickSpells(page, 'Заклинания'); }
      }
      const end = from === 4 ? /\/play\?from=wizard&levelup=ok$/ : /\/wizard\?mode=levelup&autoTarget=5$/;
      await Promise.all([page.waitForURL(end), page.click('#wz-next')]);
      check(await storedCharacter(page), from + 1);
    }
    // Leather armour worn (11 + DEX 14's +2), the crossbow and the daggers in the attack table.
    await page.waitForFunction(() => document.getElementById('topbar-ac').textContent === '13');
    const attacks = await page.textContent('#attacks-tbody');
    for (const index of ['crossbow-light', 'dagger']) assert.ok(attacks.includes(readArea('srd_equipment').find((e) => e.index === index).name_ru), index);
  });
});

test('a cancelled level-up leaves the character as it was, ends the chain, keeps the spells waiting for the character and goes back to the sheet', { skip }, async () => {
  const doc = await fighter();
  const stored = JSON.stringify(doc);
  const waiting = JSON.stringify({ classId: 'fighter', uid: doc.uid, ids: ['x'] });
  await withPage(ctx.browser, ctx.server.url + '/wizard?mode=levelup&autoTarget=4', {
    beforeLoad: BROWSER_MODE, localStorage: { 'nymra.character': stored, 'nymra.wizard.targetLevel': '4', 'nymra.wizard.chainSpells': waiting },
  }, async ({ page }) => {
    await atStep(page, 'Обзор');
    assert.equal(await page.isVisible('#wz-cancel'), true);
    await next(page, 'Хиты');
    await page.check('#wz-hp-roll');
    await page.click('#wz-roll-hp');
    await page.waitForFunction(() => JSON.parse(localStorage.getItem('nymra-wizard-draft') || 'null')?.hp?.method === 'roll');
    const dialogs = [];
    // Declined: nothing changes and the wizard stays on its step.
    page.once('dialog', (d) => { dialogs.push(d.message()); d.dismiss(); });
    await page.click('#wz-cancel');
    await atStep(page, 'Хиты');
    assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('nymra-wizard-draft'))).hp.method, 'roll');
    // Accepted: the draft and the chain's target go, the character stays as stored.
    page.once('dialog', (d) => { dialogs.push(d.message()); d.accept(); });
    await Promise.all([page.waitForURL(/\/play$/), page.click('#wz-cancel')]);
    const question = 'Уверены? Все изменения повышения уровня будут отменены. Заклинания, выбранные при создании (ещё 1), не пропадут: они попадут в лист при повышении до уровня, с которого их можно творить.';
    assert.deepEqual(dialogs, [question, question]);
    await page.waitForFunction(() => document.getElementById('char-name') && document.getElementById('char-name').textContent === 'Брон');
    assert.equal(await page.evaluate(() => localStorage.getItem('nymra.character')), stored);
    assert.equal(await page.evaluate(() => localStorage.getItem('nymra-wizard-draft')), null);
    assert.equal(await page.evaluate(() => localStorage.getItem('nymra.wizard.targetLevel')), null);
    assert.equal(await page.evaluate(() => localStorage.getItem('nymra.wizard.chainSpells')), waiting, 'the spells wait for the level that casts them');
  });
});

test('a level-up refuses a character without class and one at level 20 with no choice missed, under the level-up\'s heading', { skip }, async () => {
  for (const [doc, text, title, dialog] of [
    [{ combat: { hp: {} }, stats: {} }, 'У персонажа не задан класс или уровень. Завершить визард нельзя.', 'Повышение уровня', true],
    [{ combat: {}, identity: { classes: [{ name: 'fighter', level: 20 }] } }, 'Персонаж уже на максимальном уровне (20). Повышение недоступно.', 'Повышение уровня: Воин 20', false],
  ]) {
    await withPage(ctx.browser, ctx.server.url + '/wizard?mode=levelup', { beforeLoad: BROWSER_MODE, localStorage: { 'nymra.character': JSON.stringify(doc) } }, async ({ page }) => {
      await page.waitForSelector('#wz-refusal-text');
      assert.equal(await page.textContent('#wz-refusal-text'), text);
      assert.equal(await page.textContent('#wz-title'), title);
      assert.doesNotMatch(await page.textContent('#wz-main'), /Загрузка/, 'the refusal stands in place of the loading line');
      assert.equal(await page.getAttribute('.wz-refusal a', 'href'), '/play');
      assert.equal(await page.isVisible('#wz-error'), dialog, dialog ? 'a fault is shown in the dialog too' : 'the highest level is no fault');
      if (dialog) assert.equal(await page.textContent('#wz-error-text'), text);
    });
  }
});

test('at level 20 a warlock stored without its mystic arcanum and a Land druid without its land choose them alone; the level stays', { skip: skip || missingAreas('spells') }, async () => {
  const warlock = await raised('warlock', 20);
  await withPage(ctx.browser, ctx.server.url + '/wizard?mode=levelup', { beforeLoad: BROWSER_MODE, localStorage: { 'nymra.character': JSON.stringify(warlock) } }, async ({ page }) => {
    await atStep(page, 'Арканум');
    assert.deepEqual(await page.locator('#wz-progress li').allTextContents(), ['1. Арканум']);
    assert.equal(await page.textContent('#wz-title'), 'Пропущенный выбор: ' + nameRu('classes', 'warlock') + ' 20');
    assert.match(await page.textContent('#wz-choices-banner'), /Уровень не меняется/);
    assert.equal(await gateText(page), 'Выбери заклинания арканума 6-го, 7-го, 8-го и 9-го кругов.');
    const picks = [];
    for (const circle of [6, 7, 8, 9]) {
      const radio = page.locator(`.wz-arcanum[data-circle="${circle}"] input`).first();
      picks.push({ level: circle, id: await radio.getAttribute('data-spell') });
      await radio.check();
      await page.waitForFunction((n) => JSON.parse(localStorage.getItem('nymra-wizard-draft') || 'null')?.featureSpellPicks?.[n], circle);
    }
    assert.equal(await page.textContent('#wz-next'), 'Применить');
    await Promise.all([page.waitForURL(/\/play\?from=wizard$/), page.click('#wz-next')]);
    const doc = await storedCharacter(page);
    assert.deepEqual(doc.spells.arcanum, picks);
    assert.deepEqual([doc.identity.classes, doc.identity.xp, doc.combat, doc.features], [warlock.identity.classes, warlock.identity.xp, warlock.combat, warlock.features], 'level, experience, hit points and features as they were');
    assert.equal(await page.evaluate(() => localStorage.getItem('nymra-wizard-draft')), null);
    // Nothing is missed any more.
    await page.goto(ctx.server.url + '/wizard?mode=levelup');
    await page.waitForSelector('#wz-refusal-text');
    assert.equal(await page.textContent('#wz-refusal-text'), 'Персонаж уже на максимальном уровне (20). Повышение недоступно.');
  });

  const druid = await raised('druid', 20, { subclass: 'land' });
  const circle = readArea('class_progression').druid.subclasses.land.always_prepared.filter((r) => r.land === 'forest').flatMap((r) => r.spells);
  await withPage(ctx.browser, ctx.server.url + '/wizard?mode=levelup', { beforeLoad: BROWSER_MODE, localStorage: { 'nymra.character': JSON.stringify(druid) } }, async ({ page }) => {
    await atStep(page, 'Местность');
    assert.deepEqual(await page.locator('#wz-progress li').allTextContents(), ['1. Местность']);
    assert.match(await page.textContent('#wz-main'), /не записана местность/);
    assert.equal(await gateText(page), 'Выбери местность круга, чтобы продолжить.');
    await clickCard(page, 'Лес');
    await Promise.all([page.waitForURL(/\/play\?from=wizard$/), page.click('#wz-next')]);
    const doc = await storedCharacter(page);
    assert.deepEqual(doc.identity.classes, [Object.assign({}, druid.identity.classes[0], { land: 'forest' })]);
    assert.deepEqual(circle.filter((id) => !doc.spells.spells_known.includes(id) || !doc.spells.spells_prepared.includes(id)), [], 'the circle spells of every level arrive prepared');
    assert.deepEqual([doc.identity.xp, doc.combat], [druid.identity.xp, druid.combat], 'experience and hit points as they were');
  });
});

test('a known-spell caster picks exactly its new spell at a level-up; slots follow the new level', { skip }, async () => {
  const W = loadWizard();
  const doc = await W.Finalize.assemble({ mode: 'create', data: {
    race: 'tiefling', class: 'warlock', subclass: 'fiend', background: 'charlatan', startingLevel: 1,
    stats: { STR: 8, DEX: 14, CON: 13, INT: 12, WIS: 10, CHA: 15 }, equipmentChoices: [],
    cantripsKnownIds: ['eldritch_blast', 'mage_hand'], spellsKnownIds: ['hellish_rebuke', 'charm_person'], identity: { name: 'Ава' },
  } });
  await withPage(ctx.browser, ctx.server.url + '/wizard?mode=levelup', { beforeLoad: BROWSER_MODE, localStorage: { 'nymra.character': JSON.stringify(doc) } }, async ({ page }) => {
    await atStep(page, 'Обзор');
    assert.deepEqual(await page.locator('#wz-progress li').allTextContents(), ['1. Обзор', '2. Хиты', '3. Заклинания', '4. Умения', '5. Применить']);
    await next(page, 'Хиты');
    await next(page, 'Заклинания');
    assert.equal(await page.locator('.wz-spell-section h3', { hasText: 'Заговоры' }).count(), 0, 'no new cantrips at this level');
    assert.match(await page.textContent('.wz-spell-head'), /Заклинаний: 0 \/ 1 \(новых на уровне 2\)\./);
    assert.equal(await gateText(page), 'Выбери ещё 1 заклинание.');
    await page.click('input[data-spell="unseen_servant"]');
    await page.waitForSelector('input[data-spell="comprehend_languages"]:disabled');
    await next(page, 'Умения');
    await next(page, 'Применить');
    await Promise.all([page.waitForURL(/levelup=ok$/), page.click('#wz-next')]);
    const after = await storedCharacter(page);
    assert.deepEqual(after.spells.spells_known, ['hellish_rebuke', 'charm_person', 'unseen_servant']);
    assert.ok(after.spells.spells_prepared.includes('unseen_servant'));
    assert.deepEqual(after.spells.slots, [{ level: 1, max: 2, current: 2 }]);
  });
});

// A character of the class assembled at level 1 and raised in node to `level` by the wizard's
// own level-up (average hit points, no picks), with `patch` on its class entry.
async function raised(cls, level, patch = {}) {
  const W = loadWizard();
  let doc = await W.Finalize.assemble({ mode: 'create', data: {
    race: 'human', class: cls, subclass: cls === 'warlock' ? 'fiend' : null, background: 'acolyte', startingLevel: 1,
    stats: { STR: 10, DEX: 14, CON: 13, INT: 10, WIS: 15, CHA: 15 }, equipmentChoices: [], identity: { name: 'Ива', appearance: {} },
  } });
  const progression = readArea('class_progression');
  const clsData = readArea('classes').find((c) => c.id === cls);
  for (let to = 2; to <= level; to++) {
    doc = W.Finalize.applyLevelupDelta(doc, { forClassId: cls, fromLevel: to - 1, toLevel: to, hp: { method: 'average' } }, { cls_data: clsData, classProg: progression[cls] });
  }
  Object.assign(doc.identity.classes[0], patch);
  return doc;
}

// Goes through the open level-up's steps as the player would (CON at an increase, the offered
// cantrips and spells), reading the step list afresh at each step (a subclass may add one);
// stops on the step `stopAt`, or on the last one without it.
async function walkTo(page, stopAt = null) {
  await page.waitForSelector('#wz-progress li.active');
  for (;;) {
    const labels = (await page.locator('#wz-progress li').allTextContents()).map((l) => l.replace(/^\d+\.\s*/, ''));
    const at = await page.locator('#wz-progress li').evaluateAll((lis) => lis.findIndex((li) => li.classList.contains('active')));
    if (labels[at] === stopAt || at === labels.length - 1) return labels;
    const step = labels[at + 1];
    await next(page, step);
    if (step === stopAt) return labels;
    if (step === 'Характеристики') await page.click('.wz-asi-card[data-ability="CON"]');
    if (step === 'Заклинания') { await tickSpells(page, 'Заговоры'); await tickSpells(page, 'Заклинания'); }
    if (step === 'Умения' && await page.locator('#wz-subclass-cantrip').count()) await page.selectOption('#wz-subclass-cantrip', { index: 1 });
  }
}

async function applyTo(page) {
  await walkTo(page);
  await Promise.all([page.waitForURL(/\/play\?from=wizard&levelup=ok$/), page.click('#wz-next')]);
}

test('a Land druid chooses its land with the circle; one stored without a land is asked at its next level-up; the circle spells follow', { skip: skip || missingAreas('spells') }, async () => {
  const circle = (land, level) => readArea('class_progression').druid.subclasses.land.always_prepared.filter((r) => r.land === land && r.level <= level).flatMap((r) => r.spells);
  await withPage(ctx.browser, ctx.server.url + '/wizard?mode=levelup', {
    beforeLoad: BROWSER_MODE, localStorage: { 'nymra.character': JSON.stringify(await raised('druid', 1)) },
  }, async ({ page }) => {
    await walkTo(page, 'Архетип');
    await page.click('.wz-card[data-subclass="land"]');
    await page.waitForFunction(() => [...document.querySelectorAll('#wz-progress li')].some((li) => li.textContent.endsWith('Местность')));
    await next(page, 'Местность');
    assert.equal(await gateText(page), 'Выбери местность круга, чтобы продолжить.');
    assert.equal(await page.locator('.wz-lands .wz-card').count(), 7);
    assert.match(await page.textContent('.wz-lands .wz-card:has-text("Лес")'), /Уровни 3: Дубовая кора, Паучье лазание; 5: /);
    await clickCard(page, 'Лес');
    await applyTo(page);
    let doc = await storedCharacter(page);
    assert.deepEqual([doc.identity.classes[0].subclass, doc.identity.classes[0].land], ['land', 'forest']);
    await page.waitForFunction(() => document.querySelector('#char-sub') && document.querySelector('#char-sub').textContent.includes('Круг земли (Лес)'));

    await page.goto(ctx.server.url + '/wizard?mode=levelup');
    await atStep(page, 'Обзор');
    assert.ok(!(await page.locator('#wz-progress li').allTextContents()).some((l) => l.endsWith('Местность')), 'a land kept is not asked again');
    await applyTo(page);
    doc = await storedCharacter(page);
    assert.deepEqual(circle('forest', 3).filter((id) => !doc.spells.spells_known.includes(id) || !doc.spells.spells_prepared.includes(id)), [], 'the circle spells of 3 arrive prepared');
  });

  // Stored at 4 in the circle before lands were kept: asked now, and the spells of 3 and 5 come.
  await withPage(ctx.browser, ctx.server.url + '/wizard?mode=levelup', {
    beforeLoad: BROWSER_MODE, localStorage: { 'nymra.character': JSON.stringify(await raised('druid', 4, { subclass: 'land' })) },
  }, async ({ page }) => {
    await walkTo(page, 'Местность');
    assert.match(await page.textContent('#wz-main'), /не записана местность/);
    await clickCard(page, 'Болото');
    await applyTo(page);
    const doc = await storedCharacter(page);
    assert.equal(doc.identity.classes[0].land, 'swamp');
    assert.deepEqual(circle('swamp', 5).filter((id) => !doc.spells.spells_known.includes(id) || !doc.spells.spells_prepared.includes(id)), [], 'the circle spells of 3 and 5 arrive');
  });
});

test('a warlock picks its mystic arcanum at 11; one stored at 12 without it picks the 6th and the 7th at 13; the sheet casts it with its own use', { skip: skip || missingAreas('spells') }, async () => {
  await withPage(ctx.browser, ctx.server.url + '/wizard?mode=levelup', {
    beforeLoad: BROWSER_MODE, localStorage: { 'nymra.character': JSON.stringify(await raised('warlock', 10)) },
  }, async ({ page }) => {
    await walkTo(page, 'Арканум');
    assert.equal(await gateText(page), 'Выбери заклинание арканума 6-го круга.');
    const offered = await page.locator('.wz-arcanum[data-circle="6"] input').evaluateAll((els) => els.map((e) => e.dataset.spell));
    const warlock6 = readArea('spells').filter((s) => s.level === 6 && s.classes.includes('warlock')).map((s) => s.id);
    assert.deepEqual([...offered].sort(), [...warlock6].sort(), 'the warlock spells of the 6th circle');
    await page.check('input[data-spell="true_seeing"]');
    await applyTo(page);
    const doc = await storedCharacter(page);
    assert.deepEqual(doc.spells.arcanum, [{ level: 6, id: 'true_seeing' }]);
    assert.ok(!doc.spells.spells_known.includes('true_seeing'), 'outside the spells it knows');
    await page.waitForSelector('.spell-row[data-id="true_seeing"] [data-action="cast"]');
    assert.equal(await page.textContent('.spell-row[data-id="true_seeing"] [data-action="cast"]'), 'Каст (арканум)');
  });
  await withPage(ctx.browser, ctx.server.url + '/wizard?mode=levelup', {
    beforeLoad: BROWSER_MODE, localStorage: { 'nymra.character': JSON.stringify(await raised('warlock', 12)) },
  }, async ({ page }) => {
    await walkTo(page, 'Арканум');
    assert.deepEqual(await page.locator('.wz-arcanum h3').allTextContents(), ['Таинственный арканум (6 круг)', 'Таинственный арканум (7 круг)']);
    await page.check('input[data-spell="eyebite"]');
    assert.equal(await gateText(page), 'Выбери заклинание арканума 7-го круга.');
    await page.check('input[data-spell="finger_of_death"]');
    await applyTo(page);
    assert.deepEqual((await storedCharacter(page)).spells.arcanum, [{ level: 6, id: 'eyebite' }, { level: 7, id: 'finger_of_death' }]);
  });
});
