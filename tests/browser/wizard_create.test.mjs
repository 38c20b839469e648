import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { useServerAndBrowser, withPage } from '../support/browser.mjs';
import { missingAreas, readArea } from '../support/wizard_node.mjs';
import { BROWSER_MODE, atStep, next, clickCard, nameRu, storedCharacter, tickSpells, gateText } from '../support/wizard_browser.mjs';

const ctx = useServerAndBrowser();

const AREAS = ['races', 'classes', 'backgrounds', 'skills', 'srd_equipment', 'class_progression', 'spells'];
const skip = missingAreas(...AREAS);
const NAME = '<img src=x onerror="window.__pwned=1">Мерлин & "Ко"';

test('a new wizard is created step by step, survives a reload mid-way and lands on the sheet', { skip }, async () => {
  // A new user without a character is sent from the sheet to the creation wizard.
  await withPage(ctx.browser, ctx.server.url + '/play', { beforeLoad: BROWSER_MODE }, async ({ page }) => {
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
    // The high elf's wizard cantrip is the player's to choose before the step passes.
    assert.equal(await gateText(page), 'Выбери заговор волшебника, который даёт раса.');
    await page.selectOption('#wz-race-cantrip', 'fire_bolt');
    await next(page, 'Класс');

    await clickCard(page, nameRu('classes', 'wizard'));
    await page.waitForSelector('#wz-starting-level');
    assert.match(await page.textContent('#wz-progress'), /Заклинания/, 'a class that casts at level 1 adds the spells step');
    // The draft holds each edit once it is written: first the refused text, then the level
    // typed over it (a wait for level 1 alone would pass on the level held before the 25).
    const draftHolds = (want) => page.waitForFunction((w) => {
      const data = JSON.parse(localStorage.getItem('nymra-wizard-draft') || 'null')?.data;
      return data?.class === 'wizard' && data.startingLevel === w.level && (data.startingLevelText ?? null) === w.text;
    }, want);
    await page.fill('#wz-starting-level', '25');
    await page.waitForSelector('#wz-level-error:not([hidden])');
    await draftHolds({ level: 1, text: '25' });
    await page.fill('#wz-starting-level', '1');
    assert.match(await page.textContent('#wz-breadcrumb'), new RegExp(nameRu('classes', 'wizard') + ' 1'));

    // The draft survives a reload and resumes on its step.
    await draftHolds({ level: 1, text: null });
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
    assert.match(await gateText(page), /^Выбери ещё \d+ заговор(а|ов)?\.$/);
    // The race's cantrip is shown as known and cannot be picked again.
    assert.equal(await page.isChecked('input[data-spell="fire_bolt"]'), true);
    assert.equal(await page.isDisabled('input[data-spell="fire_bolt"]'), true);
    const cantrips = await tickSpells(page, 'Заговоры');
    const spells = await tickSpells(page, 'Заклинания');
    assert.match(await page.textContent('.wz-spell-head'), new RegExp(`Заговоров: ${cantrips.length} / ${cantrips.length}\\.`));
    await next(page, 'Личность');

    // The summary names every skill the character gets, the background's and the race's too.
    const skillName = (ids) => ids.map((id) => nameRu('skills', id)).join(', ');
    assert.equal(await page.textContent('.wz-summary div:has-text("Навыки:")'),
      `Навыки: ${skillName(picks.slice(0, allowed.choose))} (класс); ${skillName(bgSkills)} (предыстория); ${skillName(['perception'])} (раса)`);
    await page.fill('#wz-name', NAME);
    await page.click('button[data-alignment="neutral_good"]');
    await page.fill('#wz-app-notes', '<script>window.__pwned=2</script>');
    assert.equal(await page.textContent('#wz-next'), 'Завершить');
    await Promise.all([page.waitForURL(/\/play\?from=wizard$/), page.click('#wz-next')]);

    const doc = await storedCharacter(page);
    assert.equal(doc.identity.name, NAME);
    assert.equal(doc.identity.alignment, 'neutral_good');
    assert.equal(doc.identity.race, 'elf');
    assert.deepEqual(doc.identity.classes, [{ name: 'wizard', level: 1, subclass: '' }]);
    assert.equal(doc.spells.ability, 'INT');
    // Exactly the ticked cantrips and the six spellbook spells, as many of them prepared as a
    // level-1 wizard may (INT modifier + 1, the first chosen first); the level-1 slots.
    const row1 = readArea('class_progression').wizard.spell_slots.find((r) => r.level === 1);
    assert.equal(cantrips.length, row1.cantrips);
    assert.equal(spells.length, 6);
    assert.deepEqual(doc.spells.cantrips_known, cantrips.concat('fire_bolt'), 'the class cantrips, then the race\'s');
    assert.deepEqual(doc.spells.spells_known, spells);
    const limit = Math.max(1, Math.floor((doc.stats.INT - 10) / 2) + 1);
    assert.ok(limit < spells.length, 'the spellbook holds more than a level-1 wizard prepares');
    assert.deepEqual(doc.spells.spells_prepared, spells.slice(0, limit));
    const byId = new Map(readArea('spells').map((x) => [x.id, x]));
    assert.ok(cantrips.every((id) => byId.get(id).level === 0 && byId.get(id).classes.includes('wizard')));
    assert.ok(spells.every((id) => byId.get(id).level === 1 && byId.get(id).classes.includes('wizard')));
    assert.deepEqual(doc.spells.slots, [{ level: 1, max: row1.slots[0], current: row1.slots[0] }]);
    const classFeatures = doc.features.filter((f) => f.source === 'class').map((f) => f.name);
    for (const f of readArea('class_progression').wizard.features.filter((x) => x.level === 1 && !x.upgrades)) assert.ok(classFeatures.includes(f.name_ru), `level-1 feature ${f.name_ru}`);
    assert.ok(doc.inventory.items.length > 0);
    assert.equal(await page.evaluate(() => localStorage.getItem('nymra-wizard-draft')), null, 'the draft is cleared');
    // The sheet opens with the new character, its name shown as text.
    await page.waitForFunction((name) => document.getElementById('char-name') && document.getElementById('char-name').textContent === name, NAME);
    assert.equal(await page.locator('#char-name img').count(), 0);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    // Its spells on the sheet: the cantrips and the prepared spellbook spells by level, with the slots.
    await page.waitForSelector('.spell-row');
    assert.deepEqual(await page.$$eval('.spell-group__head', (h) => h.map((e) => e.textContent)), ['Заговоры', '1 уровень']);
    assert.deepEqual((await page.$$eval('.spell-row', (r) => r.map((e) => e.dataset.id))).sort(), cantrips.concat('fire_bolt', spells).sort());
    assert.equal(await page.$$eval('.spell-row [data-action="prepare"][aria-pressed="true"]', (b) => b.length), limit);
    assert.equal(await page.textContent('.spells-prepared'), `Подготовлено ${limit} из ${limit}`);
    assert.equal(await page.$('.spells-prepared--over'), null, 'a character fresh from the wizard is within its limit');
    assert.deepEqual(await page.$$eval('.spell-slots__count', (c) => c.map((e) => e.textContent)), [`${row1.slots[0]}/${row1.slots[0]}`]);
  });
});

// Point buy through the "+" buttons, one point at a time (each click redraws the step).
async function pointBuy(page, scores) {
  for (const [k, target] of Object.entries(scores)) {
    for (let v = 8; v < target; v++) {
      await page.click(`.wz-pb-plus[data-ability="${k}"]`);
      await page.waitForSelector(`tr[data-ability="${k}"] .wz-pb-value:text-is("${v + 1}")`);
    }
  }
}

test('a level-1 hill dwarf fighter by point buy, with a weapon from the picker: hit points, hit dice, equipment and coins are stored', { skip }, async () => {
  await withPage(ctx.browser, ctx.server.url + '/wizard?mode=create', { beforeLoad: BROWSER_MODE }, async ({ page }) => {
    await atStep(page, 'Раса');
    const dwarf = readArea('races').find((r) => r.id === 'dwarf');
    const hill = dwarf.subraces.find((s) => s.id === 'hill');
    await clickCard(page, nameRu('races', 'dwarf'));
    await clickCard(page, hill.name_ru);
    await page.selectOption('#wz-race-tool', 'smiths_tools');
    await next(page, 'Класс');
    await clickCard(page, nameRu('classes', 'fighter'));
    await page.waitForSelector('#wz-starting-level');
    await next(page, 'Предыстория');
    await clickCard(page, nameRu('backgrounds', 'soldier'));
    await next(page, 'Характеристики');

    await page.click('.wz-tab[data-method="point_buy"]');
    await page.waitForSelector('.wz-pb-plus');
    await pointBuy(page, { STR: 15, DEX: 13, CON: 15, WIS: 10, CHA: 10 });
    assert.equal(await page.textContent('#wz-budget-text'), 'Потрачено 27 из 27 очков (осталось 0)');
    assert.equal(await page.isDisabled('.wz-pb-plus[data-ability="INT"]'), true, 'the budget is spent');
    // A look at the standard array does not cost the point buy.
    await page.click('.wz-tab[data-method="standard_array"]');
    await page.waitForSelector('#wz-pool');
    await page.click('.wz-tab[data-method="point_buy"]');
    await page.waitForSelector('.wz-pb-plus');
    assert.equal(await page.textContent('#wz-budget-text'), 'Потрачено 27 из 27 очков (осталось 0)', 'the point buy comes back as it was left');
    // The hill dwarf's +2 Constitution and +1 Wisdom show in the totals.
    assert.match(await page.textContent('tr[data-ability="CON"] .wz-total'), /^17 \(мод \+3\)$/);
    assert.match(await page.textContent('tr[data-ability="WIS"] .wz-total'), /^11 \(мод \+0\)$/);
    await next(page, 'Навыки');
    await page.click('input[data-skill="perception"]');
    await page.click('input[data-skill="survival"]');
    await next(page, 'Снаряжение');

    // Group 2, option 1: a martial weapon (from the picker) and a shield; group 3: two handaxes; group 4: the explorer's pack.
    await page.click('.wz-pick-item[data-group="1"][data-pos="0"]');
    await page.waitForSelector('.nymra-item-picker.show');
    await page.fill('.nip-search', 'топор');
    await page.locator('.nip-card[data-index="battleaxe"]').click();
    await page.waitForSelector('.nymra-item-picker', { state: 'detached' });
    const equipment = readArea('srd_equipment');
    const entry = (index) => equipment.find((e) => e.index === index);
    assert.equal(await page.textContent('.wz-pick-item[data-group="1"][data-pos="0"]'), entry('battleaxe').name_ru);
    await page.check('input[name="wz-equip-2"][value="1"]');
    await page.check('input[name="wz-equip-3"][value="1"]');
    await next(page, 'Личность');
    await page.fill('#wz-name', 'Торин');
    await page.click('button[data-alignment="lawful_good"]');
    await Promise.all([page.waitForURL(/\/play\?from=wizard$/), page.click('#wz-next')]);

    const doc = await storedCharacter(page);
    assert.deepEqual([doc.identity.race, doc.identity.subrace, doc.identity.background, doc.identity.alignment], ['dwarf', 'hill', 'soldier', 'lawful_good']);
    assert.deepEqual(doc.identity.classes, [{ name: 'fighter', level: 1, subclass: '' }]);
    assert.deepEqual(doc.stats, { STR: 15, DEX: 13, CON: 17, INT: 8, WIS: 11, CHA: 10 });
    assert.deepEqual(Object.keys(doc.saves).filter((k) => doc.saves[k]).sort(), ['CON', 'STR']);
    // d10 + the Constitution modifier of the final score (17 → +3) + 1 for the hill dwarf's toughness.
    assert.deepEqual(doc.combat.hp, { current: 14, max: 14, temp: 0 });
    assert.deepEqual(doc.combat.hit_dice, { type: 'd10', max: 1, current: 1 });
    assert.deepEqual(Object.keys(doc.skills).filter((k) => doc.skills[k].proficiency === 'proficiency').sort(), ['athletics', 'intimidation', 'perception', 'survival']);

    // The class kit first (chain mail; the picked battleaxe and a shield; two handaxes; the pack), then the soldier's kit.
    const soldier = readArea('backgrounds').find((b) => b.id === 'soldier');
    const expected = [['chain-mail', 1, 'armor'], ['battleaxe', 1, 'weapon'], ['shield', 1, 'shield'], ['handaxe', 2, 'weapon'], ['explorers-pack', 1, undefined]]
      .map(([index, qty, slot]) => [entry(index).name_ru, qty, slot])
      .concat(soldier.equipment.filter((it) => it.id !== 'gold').map((it) => [it.name_ru, it.quantity, undefined]));
    assert.deepEqual(doc.inventory.items.map((it) => [it.name, it.qty, it.slot]), expected);
    const axe = doc.inventory.items[1];
    assert.deepEqual([axe.weight_lb, axe.weapon.damage_dice, axe.weapon.damage_type], [entry('battleaxe').weight, entry('battleaxe').damage.damage_dice, 'руб.']);
    assert.equal(doc.inventory.items[0].armor.ac_base, entry('chain-mail').armor_class.base);
    // The dwarf's weapon training and chosen tools beside the class's and the soldier's.
    assert.ok(['battleaxes', 'handaxes', 'light_hammers', 'warhammers'].every((w) => doc.proficiencies.weapons.includes(w)));
    assert.ok(doc.proficiencies.tools.includes('smiths_tools'));
    // 10 gold pieces of a level-1 start and the soldier's own 10.
    const soldierGold = soldier.equipment.find((it) => it.id === 'gold').quantity;
    assert.deepEqual(doc.inventory.coins, { pp: 0, gp: 10 + soldierGold, ep: 0, sp: 0, cp: 0 });
    const features = doc.features.map((f) => [f.source, f.name]);
    for (const t of hill.traits || []) assert.ok(features.some(([s, n]) => s === 'race' && n === t.name_ru), `subrace trait ${t.name_ru}`);
    for (const f of readArea('class_progression').fighter.features.filter((x) => x.level === 1 && !x.upgrades)) assert.ok(features.some(([s, n]) => s === 'class' && n === f.name_ru), `level-1 feature ${f.name_ru}`);
    assert.equal(await page.evaluate(() => localStorage.getItem('nymra-wizard-draft')), null, 'the draft is cleared');
  });
});

test('texts from the reference data and the draft reach the page as text', { skip }, async () => {
  const races = readArea('races');
  const evil = '<img src=x onerror="window.__pwned=1">Злодей';
  races[0] = Object.assign({}, races[0], { name_ru: evil, description_short_ru: '<b id="lore-inject">x</b>', traits: [{ id: 't', name_ru: '<i id="trait-inject">т</i>', description_ru: '<u>d</u>' }] });
  const draft = { version: 1, mode: 'create', step: 2, startedAt: new Date().toISOString(), data: { race: races[0].id, subrace: (races[0].subraces || [{}])[0].id || null, class: null, background: null,
    startingLevel: 1, stats: {}, statsMethod: 'standard_array', skillProficiencies: [], equipmentChoices: [], identity: { name: NAME, alignment: '', appearance: { notes: '<b>' } } } };
  await withPage(ctx.browser, ctx.server.url + '/wizard', {
    beforeLoad: BROWSER_MODE, localStorage: { 'nymra-wizard-draft': JSON.stringify(draft) },
    setup: (context) => context.route(ctx.server.url + '/data-srd/races.json', (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(races) })),
  }, async ({ page }) => {
    await page.click('#wz-resume-continue');
    await atStep(page, 'Класс');
    assert.equal(await page.textContent('#wz-breadcrumb'), evil + (races[0].subraces ? ' (' + races[0].subraces[0].name_ru + ')' : ''));
    await page.click('#wz-back');
    await atStep(page, 'Раса');
    assert.equal(await page.locator('.wz-card-title').first().textContent(), evil);
    assert.equal(await page.locator('#lore-inject, #trait-inject, #wz-main img').count(), 0);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
  });
});

// The sheet's reset dialog as play.html writes it: title, paragraphs and button labels.
function sheetQuestion() {
  const html = fs.readFileSync(new URL('../../public/play.html', import.meta.url), 'utf8');
  const dialog = html.match(/<div id="reset-confirm-modal"[\s\S]*?<\/div>\s*<\/div>\s*<\/div>/)[0];
  const texts = (re) => [...dialog.matchAll(re)].map((m) => m[1].trim());
  return { title: texts(/<h3[^>]*>([^<]*)</g)[0], lines: texts(/<p>([^<]*)</g), buttons: texts(/<button [^>]*class="btn\b[^"]*"[^>]*>([^<]*)</g) };
}

const STORED = fs.readFileSync(new URL('../support/sample_character.json', import.meta.url), 'utf8');
// A fighter's creation draft with every step done, on its last step.
const LAST_STEP_DRAFT = JSON.stringify({ version: 1, mode: 'create', step: 7, startedAt: '2026-01-01T00:00:00.000Z', data: {
  race: 'human', subrace: null, class: 'fighter', subclass: null, background: 'soldier', startingLevel: 1,
  stats: { STR: 15, DEX: 14, CON: 13, INT: 12, WIS: 10, CHA: 8 }, statsMethod: 'standard_array', _pool: [],
  skillProficiencies: ['perception', 'survival'], equipmentChoices: [], identity: { name: 'Новичок', alignment: '', appearance: {} } } });


test('a creation opened over a stored character asks the sheet\'s question: "no" keeps the character and the draft, "yes" replaces it', { skip }, async () => {
  // As the Back button or a bookmark opens it: the address alone, a character in the store.
  await withPage(ctx.browser, ctx.server.url + '/wizard?mode=create', { beforeLoad: BROWSER_MODE, localStorage: { 'nymra.character': STORED, 'nymra-wizard-draft': LAST_STEP_DRAFT } }, async ({ page }) => {
    await page.click('#wz-resume-continue');
    await atStep(page, 'Личность');
    const ask = async () => {
      await page.click('#wz-next');
      await page.waitForSelector('.nymra-modal.show');
      return {
        title: await page.textContent('.nymra-modal .modal__title'),
        message: await page.textContent('.nymra-modal .modal__body'),
        buttons: await page.$$eval('.nymra-modal [data-modal-btn]', (b) => b.map((x) => x.textContent)),
      };
    };
    const shown = await ask();
    const sheet = sheetQuestion();
    assert.equal(shown.title, sheet.title, 'the sheet\'s title');
    assert.deepEqual(shown.buttons, sheet.buttons, 'the sheet\'s buttons');
    const sentences = (text) => text.split(/(?<=\.)\s+/).filter(Boolean);
    const said = sentences(sheet.lines.join(' '));
    for (const s of sentences(shown.message)) assert.ok(said.includes(s), `"${s}" is one of the sheet's sentences`);
    assert.match(shown.message, /копия не сохраняется/);

    await page.click('.nymra-modal [data-modal-btn]:text-is("Отмена")');
    await page.waitForSelector('.nymra-modal', { state: 'detached' });
    await atStep(page, 'Личность');
    assert.equal(await page.inputValue('#wz-name'), 'Новичок', 'the draft stays in the wizard');
    assert.equal(await page.evaluate(() => localStorage.getItem('nymra.character')), STORED, '"no" leaves the stored character as it was');
    assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('nymra-wizard-draft'))).data.identity.name, 'Новичок', 'the kept draft');
    assert.match(page.url(), /\/wizard\?mode=create$/);

    await ask();
    await Promise.all([page.waitForURL(/\/play\?from=wizard$/), page.click('.nymra-modal [data-modal-btn]:text-is("Да, создать нового")')]);
    const doc = await storedCharacter(page);
    assert.equal(doc.identity.name, 'Новичок', '"yes" replaces the stored character');
    assert.notEqual(doc.uid, JSON.parse(STORED).uid);
  });
});

test('a creation begun from the sheet\'s "new character" is not asked again: the sheet\'s "yes" already removed the character', { skip }, async () => {
  await withPage(ctx.browser, ctx.server.url + '/play', { beforeLoad: BROWSER_MODE, localStorage: { 'nymra.character': STORED, 'nymra-wizard-draft': LAST_STEP_DRAFT } }, async ({ page }) => {
    await page.click('#char-menu-btn');
    await page.click('#char-menu-reset');
    await Promise.all([page.waitForURL(/\/wizard\?mode=create$/), page.click('#reset-confirm-yes')]);
    await page.click('#wz-resume-continue');
    await atStep(page, 'Личность');
    await Promise.all([page.waitForURL(/\/play\?from=wizard$/), page.click('#wz-next')]);
    assert.equal((await storedCharacter(page)).identity.name, 'Новичок');
  });
});
