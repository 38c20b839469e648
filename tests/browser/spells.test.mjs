// The sheet's spells in chromium (browser mode, the character in local storage, the reference
// data from /data-srd/): preparing, slot dots, casting with the concentration question, the
// spell catalogue dialog and the infusion catalogue.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { useServerAndBrowser, withPage } from '../support/browser.mjs';
import { withSheet as withSharedSheet, storedDoc } from '../support/sheet_browser.mjs';

const SAMPLE = fs.readFileSync(new URL('../support/sample_character.json', import.meta.url), 'utf8');
const WEB_MODE = () => { window.__NYMRA_MODE_OVERRIDE__ = { isPWA: true }; };

const ctx = useServerAndBrowser();

function wizardDoc(spells = {}, extra = {}) {
  const doc = JSON.parse(SAMPLE);
  Object.assign(doc.spells, {
    cantrips_known: ['fire_bolt', 'light'],
    spells_known: ['magic_missile', 'cure_wounds', 'hold_person', 'sleep', 'shield'],
    spells_prepared: ['magic_missile', 'cure_wounds', 'hold_person', 'sleep'],
  }, spells);
  return Object.assign(doc, extra);
}

const withSheet = (doc, ...rest) => withSharedSheet(ctx.browser, ctx.server.url, doc, ...rest);

const queue = (page) => page.evaluate(() => window.NymraDiceTray.DiceTray.getState().queue);
const rowText = (page, id) => page.textContent(`.spell-row[data-id="${id}"]`);
const slotCounts = (page) => page.$$eval('.spell-slots__count', (els) => els.map((e) => e.textContent));
const waitSaved = (page, check) => page.waitForFunction(check);

test('known spells by level, preparing, slot dots, rolls into the tray; names are text', async () => {
  const doc = wizardDoc();
  doc.stats_bonuses.INT = 2; // the shown Intelligence is 18: +4
  await withSheet(doc, async ({ page }) => {
    await page.waitForSelector('.spell-row');
    assert.deepEqual(await page.$$eval('.spell-group__head', (h) => h.map((e) => e.textContent)), ['Заговоры', '1 уровень', '2 уровень']);
    assert.deepEqual(await page.$$eval('.spell-group', (g) => Array.from(g[1].querySelectorAll('.spell-row__name'), (e) => e.textContent)),
      ['Волшебная стрела', 'Лечение ран', 'Усыпление', 'Щит'], 'Russian collation');
    assert.equal(await page.getAttribute('#open-spellbook', 'hidden'), null);
    assert.equal(await page.getAttribute('#open-infusions', 'hidden'), '');
    assert.match(await rowText(page, 'fire_bolt'), /КастПопадание \+6Урон 1d10/);
    assert.match(await rowText(page, 'cure_wounds'), /Лечение 1d8\+4/);
    assert.equal(await page.$('.spell-row[data-id="shield"] .spell-row__actions'), null, 'unprepared: no actions');

    assert.equal(await page.textContent('.spells-prepared'), 'Подготовлено 4 из 7', 'Intelligence 18 and wizard level 3');
    await page.click('.spell-row[data-id="shield"] [data-action="prepare"]');
    assert.equal(await page.getAttribute('.spell-row[data-id="shield"] [data-action="prepare"]', 'aria-pressed'), 'true');
    assert.equal(await page.textContent('.spells-prepared'), 'Подготовлено 5 из 7');
    assert.match(await rowText(page, 'shield'), /Каст \(1 ур\.\)Каст \(2 ур\.\)/);
    await waitSaved(page, () => JSON.parse(localStorage.getItem('nymra.character')).spells.spells_prepared.includes('shield'));

    assert.equal(await page.textContent('.spell-slots__title'), 'Слоты заклинаний');
    assert.deepEqual(await slotCounts(page), ['4/4', '2/2']);
    await page.click('.spell-slots__row[data-level="1"] .slot-dot:nth-child(3)');
    assert.deepEqual(await slotCounts(page), ['3/4', '2/2']);
    await page.click('.spell-slots__row[data-level="1"] .slot-dot:nth-child(4)');
    assert.deepEqual(await slotCounts(page), ['4/4', '2/2'], 'an empty dot gives one back');
    await page.click('.spell-slots__row[data-level="2"] .slot-dot:nth-child(1)');
    await page.click('.spell-slots__row[data-level="2"] .slot-dot:nth-child(1)');
    assert.deepEqual(await slotCounts(page), ['4/4', '0/2']);
    assert.doesNotMatch(await rowText(page, 'hold_person'), /Каст/, 'no level-2 slot left: no cast');
    await waitSaved(page, () => JSON.parse(localStorage.getItem('nymra.character')).spells.slots[1].current === 0);

    await page.click('.spell-row[data-id="fire_bolt"] [data-action="roll"][data-index="1"]');
    await page.click('.spell-row[data-id="cure_wounds"] [data-action="roll"]');
    assert.deepEqual(await queue(page), [
      { formula: '1d10', mod: 0, label: 'Огненный снаряд — урон', kind: 'damage' },
      { formula: '1d8', mod: 4, label: 'Лечение ран — лечение', kind: 'heal' },
    ]);
    assert.deepEqual(await slotCounts(page), ['4/4', '0/2'], 'rolling spends nothing');

    await page.click('.spell-row[data-id="sleep"] [data-action="details"]');
    assert.equal(await page.textContent('.spell-row[data-id="sleep"] [data-action="details"]'), 'Свернуть');
    assert.match(await page.textContent('.spell-row[data-id="sleep"] .spell-row__details'), /Время: 1 действие.*Дистанция: 90 футов.*Длительность: 1 минута/);
  });
});

test('casting: slots spent, dice queued, the concentration question cancelled by the backdrop and then confirmed', async () => {
  const doc = wizardDoc({}, {});
  doc.combat.concentration = 'Благословение <b>';
  doc.spells.spells_known.push('fly', 'feather_fall');
  doc.spells.spells_prepared.push('fly', 'feather_fall');
  doc.spells.slots.push({ level: 3, max: 2, current: 2 });
  await withSheet(doc, async ({ page }) => {
    await page.waitForSelector('.spell-row');
    assert.equal(await page.textContent('#topbar-conc'), 'Благословение <b>');
    await page.click('.spell-row[data-id="magic_missile"] [data-action="cast"][data-slot="2"]');
    assert.deepEqual(await slotCounts(page), ['4/4', '1/2', '2/2'], 'the chosen (higher) level pays');
    assert.deepEqual(await queue(page), [{ formula: '3d4+3+1d4+1', mod: 0, label: 'Волшебная стрела — урон', kind: 'damage' }], 'one more dart');
    await page.click('.spell-row[data-id="feather_fall"] [data-action="cast"]');
    assert.equal(await page.textContent('#topbar-conc'), 'Благословение <b>', 'a spell without concentration asks nothing');
    assert.equal((await queue(page)).length, 1, 'a utility spell puts nothing in the tray');

    await page.click('.spell-row[data-id="hold_person"] [data-action="cast"][data-slot="2"]');
    await page.waitForSelector('#conc-swap-modal.show');
    assert.equal(await page.textContent('#conc-swap-text'),
      'Сменить концентрацию с «Благословение <b>» на «Удержание личности»? Старое заклинание перестанет действовать.');
    await page.mouse.click(5, 5); // the backdrop
    await page.waitForSelector('#conc-swap-modal:not(.show)', { state: 'attached' }); // it fades out, then hides
    assert.deepEqual(await slotCounts(page), ['3/4', '1/2', '2/2'], 'cancelled: nothing spent');
    assert.equal(await page.textContent('#topbar-conc'), 'Благословение <b>');

    await page.click('.spell-row[data-id="fly"] [data-action="cast"][data-slot="3"]');
    await page.waitForSelector('#conc-swap-modal.show');
    assert.match(await page.textContent('#conc-swap-text'), /на «Полёт»/);
    await page.click('#conc-swap-yes');
    assert.deepEqual(await slotCounts(page), ['3/4', '1/2', '1/2'], 'only the spell of the question shown, once');
    assert.equal(await page.textContent('#topbar-conc'), 'Полёт');
    await waitSaved(page, () => JSON.parse(localStorage.getItem('nymra.character')).combat.concentration === 'Полёт');
    const stored = await storedDoc(page);
    assert.deepEqual(stored.spells.slots.map((s) => s.current), [3, 1, 1]);

    await page.click('.spell-row[data-id="fly"] [data-action="cast"][data-slot="3"]');
    assert.equal(await page.$('#conc-swap-modal.show'), null, 'recasting the concentrated spell asks nothing');
    assert.deepEqual(await slotCounts(page), ['3/4', '1/2', '0/2']);
  });
});

test('an attack spell cast with a higher slot: the attack roll is queued, the row\'s damage then rolls that slot\'s dice', async () => {
  const doc = wizardDoc({ spells_known: ['guiding_bolt'], spells_prepared: ['guiding_bolt'] });
  await withSheet(doc, async ({ page }) => {
    const damage = '.spell-row[data-id="guiding_bolt"] [data-action="roll"][data-index="1"]';
    await page.waitForSelector(damage);
    assert.equal(await page.textContent(damage), 'Урон 4d6');
    await page.click('.spell-row[data-id="guiding_bolt"] [data-action="cast"][data-slot="2"]');
    assert.deepEqual((await queue(page)).map((e) => e.formula), ['1d20']);
    assert.equal(await page.textContent(damage), 'Урон 4d6+1d6');
    await page.click(damage);
    assert.deepEqual((await queue(page))[1], { formula: '4d6+1d6', mod: 0, label: 'Направленный снаряд — урон', kind: 'damage' });
  });
});

test('spell catalogue dialog: class chip, filters, immediate saves, a failed save note, Escape settles the promise', async () => {
  await withSheet(wizardDoc(), { ignoreErrors: /\[spellbook\] save failed/ }, async ({ page }) => {
    await page.waitForSelector('.spell-row');
    await page.click('#open-spellbook');
    await page.waitForSelector('.sb-card');
    assert.deepEqual(await page.$$eval('#sb-class-chips [aria-pressed="true"]', (b) => b.map((e) => e.textContent)), ['Волшебник']);
    assert.equal(await page.isVisible('#sb-reset'), true);
    await page.fill('#sb-search', 'ОГНЕННЫЙ');
    await page.waitForFunction(() => !document.querySelector('#sb-count').textContent.startsWith('204 /'));
    const names = await page.$$eval('.sb-card .sb-card__name', (n) => n.map((e) => e.textContent));
    assert.ok(names.length > 0 && names.every((n) => n.toLowerCase().includes('огненн')), names.join());
    await page.click('#sb-reset');
    assert.equal(await page.isVisible('#sb-reset'), false);
    assert.equal(await page.textContent('#sb-count'), '319 / 319');
    await page.click('#sb-level-chips [data-value="3"]');
    await page.click('#sb-school-chips [data-value="evocation"]');
    assert.ok(await page.$$eval('.sb-card', (cards) => cards.length > 0 && cards.length < 20));
    assert.deepEqual(await page.$$eval('.sb-group-head', (h) => h.map((e) => e.firstChild.textContent.trim())), ['Уровень 3']);

    await page.click('.sb-card[data-id="fireball"] .sb-card__add');
    await page.waitForFunction(() => document.querySelector('.sb-card[data-id="fireball"] .sb-card__add').textContent === '✓ Добавлено · Убрать');
    assert.ok((await storedDoc(page)).spells.spells_known.includes('fireball'), 'saved at once');
    assert.match(await page.textContent('.sb-group-head'), /1 \/ \d+ в листе/);
    assert.match(await page.textContent('#spells-known'), /Огненный шар/, 'the sheet follows');
    assert.equal(await page.getAttribute('.spell-row[data-id="fireball"] [data-action="prepare"]', 'aria-pressed'), 'false');

    await page.click('.sb-card[data-id="fireball"] .sb-card__toggle');
    assert.match(await page.textContent('.sb-card[data-id="fireball"] .sb-card__panel'), /Компоненты:В, С, М \(/);

    await page.evaluate(() => { window.NymraAPI.saveCharacter = () => Promise.reject(new Error('диск <полон>')); });
    await page.click('.sb-card[data-id="lightning_bolt"] .sb-card__add');
    await page.waitForSelector('.sb-note');
    assert.equal(await page.textContent('.sb-note'), 'Не удалось сохранить: диск <полон>');
    assert.equal(await page.textContent('.sb-card[data-id="lightning_bolt"] .sb-card__add'), '+ Добавить');
    assert.equal(await page.textContent('#save-status'), '⚠ Не сохранилось: диск <полон>');
    assert.equal((await storedDoc(page)).spells.spells_known.includes('lightning_bolt'), false);

    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !window.NymraSpellbookPopup.isOpen() && !document.querySelector('.sb-popup'));
  });
});

test('dialog promises: a change fulfils with the saved document, a backdrop click without changes with null', async () => {
  await withSheet(wizardDoc(), async ({ page }) => {
    await page.waitForSelector('.spell-row');
    const result = await page.evaluate(async () => {
      const doc = JSON.parse(localStorage.getItem('nymra.character'));
      const first = window.NymraSpellbookPopup.open(doc, {});
      while (!document.querySelector('.sb-popup')) await new Promise((r) => setTimeout(r, 20));
      document.querySelector('.sb-popup').dispatchEvent(new MouseEvent('click', { bubbles: true }));
      const none = await first;
      const second = window.NymraSpellbookPopup.open(doc, {});
      while (!document.querySelector('.sb-card[data-id="light"]')) await new Promise((r) => setTimeout(r, 20));
      document.querySelector('.sb-card[data-id="light"] .sb-card__add').click();
      while (!document.querySelector('.sb-card[data-id="light"]:not(.sb-card--known)')) await new Promise((r) => setTimeout(r, 20));
      document.querySelector('.sb-popup .modal__close').click();
      const changed = await second;
      return { none, cantrips: changed && changed.spells.cantrips_known, listeners: document.querySelectorAll('.sb-popup').length };
    });
    assert.deepEqual(result, { none: null, cantrips: ['fire_bolt'], listeners: 0 });
  });
});

test('an eldritch knight adds from the wizard list; a fighter sees every card unavailable', async () => {
  for (const [subclass, expectChip, expectAdd] of [['eldritch_knight', ['Волшебник'], '+ Добавить'], ['champion', [], '— недоступно']]) {
    const doc = wizardDoc({ cantrips_known: [], spells_known: [], spells_prepared: [], slots: [{ level: 1, max: 2, current: 2 }] });
    doc.identity.classes = [{ name: 'fighter', level: 3, subclass }];
    await withSheet(doc, async ({ page }) => {
      await page.waitForSelector('#open-spellbook:not([hidden])');
      await page.click('#open-spellbook');
      await page.waitForSelector('.sb-card');
      assert.deepEqual(await page.$$eval('#sb-class-chips [aria-pressed="true"]', (b) => b.map((e) => e.textContent)), expectChip, subclass);
      const labels = new Set(await page.$$eval('.sb-card__add', (b) => b.map((e) => e.textContent)));
      assert.deepEqual([...labels], [expectAdd], subclass);
    });
  }
});

test('a failed spell load says so instead of loading forever', async () => {
  await withPage(ctx.browser, ctx.server.url + '/play.html', {
    localStorage: { 'nymra.character': JSON.stringify(wizardDoc()) },
    beforeLoad: () => {
      window.__NYMRA_MODE_OVERRIDE__ = { isPWA: true };
      const realFetch = window.fetch;
      window.fetch = (url, init) => (String(url).includes('spells.json') ? Promise.resolve(new Response('', { status: 503 })) : realFetch(url, init));
    },
  }, async ({ page }) => {
    await page.waitForFunction(() => document.querySelector('#spells-known').textContent.startsWith('Не удалось загрузить заклинания: '));
  });
});

function artificerDoc(level, extra = {}) {
  const doc = JSON.parse(SAMPLE);
  doc.identity.classes = [{ name: 'artificer', level, subclass: '' }];
  doc.spells = { ability: 'INT', save_dc_override: null, attack_bonus_override: null,
    slots: [{ level: 1, max: 4, current: 1 }, { level: 2, max: 2, current: 0 }], cantrips_known: ['fire_bolt'], spells_known: [], spells_prepared: [] };
  doc.inventory = { items: [{ name: 'Кожаный доспех', qty: 1, slot: 'armor', armor: { ac_base: 11, type: 'light' } }, { name: 'Посох', qty: 1, slot: '' }] };
  doc.artificer = null;
  return Object.assign(doc, extra);
}

test('an artificer loads with its slots intact and gets a row the table lacks no more', async () => {
  await withSheet(artificerDoc(5), async ({ page }) => {
    await page.waitForSelector('.spell-slots__row');
    assert.deepEqual(await slotCounts(page), ['1/4', '0/2']);
    await page.waitForSelector('.spell-row[data-id="fire_bolt"]');
    assert.match(await rowText(page, 'fire_bolt'), /Урон 2d10/, 'a level-5 character throws two dice');
    // Start-up has run once the infusions button shows; whatever it queued has been written.
    await waitSaved(page, () => !document.getElementById('open-infusions').hidden
      && (window.__queued === 0 || window.__lastWriteAt > window.__lastQueuedAt));
    const stored = await storedDoc(page);
    assert.deepEqual(stored.spells.slots, [{ level: 1, max: 4, current: 1 }, { level: 2, max: 2, current: 0 }]);
    assert.equal(await page.getAttribute('#open-infusions', 'hidden'), null);
  });
  const wrong = artificerDoc(3);
  wrong.spells.slots = [{ current: 2, level: 1, max: 9 }, { level: 2, max: 1, current: 1 }];
  await withSheet(wrong, async ({ page }) => {
    await page.waitForSelector('.spell-slots__row');
    assert.deepEqual(await slotCounts(page), ['2/3']);
    await waitSaved(page, () => JSON.parse(localStorage.getItem('nymra.character')).spells.slots.length === 1);
  });
});

test('infusion dialog: limits, a new item, a linked item, copies, charges, forgetting; saved at once', async () => {
  await withSheet(artificerDoc(2), async ({ page }) => {
    await page.waitForSelector('#open-infusions:not([hidden])');
    await page.click('#open-infusions');
    await page.waitForSelector('.inf-card');
    const counts = () => page.$$eval('.inf-count__value', (v) => v.map((e) => e.textContent));
    assert.deepEqual(await counts(), ['0/4', '0/2', '0/3']);
    await page.waitForFunction(() => JSON.parse(localStorage.getItem('nymra.character')).inventory.items.every((i) => /^it_[0-9a-z]{7}$/.test(i.id)));
    assert.match(await page.textContent('.inf-list'), /Уровень 6 · откроется на 6 ур\./);

    for (const id of ['enhanced_defense', 'replicate_magic_item', 'enhanced_arcane_focus', 'homunculus_servant']) {
      await page.click(`.inf-card[data-id="${id}"] [data-action="learn"]`);
    }
    assert.deepEqual(await counts(), ['4/4', '0/2', '0/3']);
    assert.ok(await page.$$eval('.inf-learn', (b) => b.length > 0 && b.every((x) => x.disabled && x.dataset.tip === 'Достигнут лимит известных инфузий')));
    assert.match(await page.textContent('.inf-card[data-id="homunculus_servant"]'), /Статблок гомункула/);

    await page.click('.inf-card[data-id="enhanced_defense"] [data-action="open-picker"]');
    assert.deepEqual(await page.$$eval('.inf-picker__select option', (o) => o.map((e) => e.textContent)), ['Кожаный доспех', '➕ Новый предмет…']);
    await page.selectOption('.inf-picker__select', '__new__');
    await page.click('[data-action="infuse"]');
    assert.equal(await page.evaluate(() => document.activeElement.className), 'inf-picker__name', 'empty name: focus, nothing else');
    await page.fill('.inf-picker__name', 'Латы <тест>');
    await page.click('[data-action="infuse"]');
    assert.deepEqual(await counts(), ['4/4', '1/2', '0/3']);
    assert.equal(await page.textContent('.inf-card[data-id="enhanced_defense"] .inf-chip__label'), 'Латы <тест>');

    await page.click('.inf-card[data-id="replicate_magic_item"] [data-action="open-picker"]');
    await page.click('.inf-copy [data-rid="bag_of_holding"]');
    assert.deepEqual(await counts(), ['4/4', '2/2', '0/3']);
    assert.match(await page.textContent('.inf-card[data-id="enhanced_arcane_focus"]'), /Лимит внедрённых предметов исчерпан\./);

    await page.click('.inf-card[data-id="enhanced_defense"] [data-action="unlink"]');
    assert.deepEqual(await counts(), ['4/4', '1/2', '0/3']);
    await page.waitForFunction(() => {
      const d = JSON.parse(localStorage.getItem('nymra.character'));
      return d.artificer.infused_items.length === 1 && d.inventory.items.length === 4;
    });

    await page.click('.inf-card[data-id="replicate_magic_item"] [data-action="forget"]');
    assert.deepEqual(await counts(), ['3/4', '0/2', '0/3']);
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('nymra.character')));
    assert.deepEqual(stored.artificer.infusions_known, ['enhanced_defense', 'enhanced_arcane_focus', 'homunculus_servant']);
    assert.equal(stored.inventory.items.length, 4, 'items made for infusions stay');

    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !window.NymraInfusionsPopup.isOpen() && !document.querySelector('.sb-popup'));
  });
});

test('infusion charges: pips spend and restore, a failed save shows in the dialog and on the sheet', async () => {
  const doc = artificerDoc(10);
  doc.inventory.items[1].id = 'it_staff01';
  doc.artificer = { infusions_known: ['radiant_weapon'], infused_items: [{ infusion_id: 'radiant_weapon', item_id: 'it_staff01', attuned: true, notes: '', charges_current: 4 }], keep: 1 };
  doc.inventory.items[0].id = 'it_armor01';
  await withSheet(doc, { ignoreErrors: /^\[infusions\] save failed Error: нет места/ }, async ({ page }) => {
    await page.waitForSelector('#open-infusions:not([hidden])');
    await page.click('#open-infusions');
    await page.waitForSelector('.inf-chip');
    assert.equal(await page.getAttribute('.inf-pips', 'data-tip'), 'заряды 4/4');
    assert.deepEqual(await page.$$eval('.inf-count__value', (v) => v.map((e) => e.textContent)), ['1/8', '1/4', '1/4']);
    await page.click('.inf-pip:nth-child(1)');
    assert.equal(await page.getAttribute('.inf-pips', 'data-tip'), 'заряды 3/4');
    await page.waitForFunction(() => JSON.parse(localStorage.getItem('nymra.character')).artificer.infused_items[0].charges_current === 3);
    assert.equal((await storedDoc(page)).artificer.keep, 1, 'unknown keys of the field stay');
    await page.evaluate(() => { window.NymraAPI.saveCharacter = () => Promise.reject(new Error('нет места')); });
    await page.click('.inf-pip:nth-child(4)');
    await page.waitForSelector('.inf-note');
    assert.equal(await page.textContent('.inf-note'), 'Не удалось сохранить: нет места');
    await page.waitForFunction(() => document.querySelector('#save-status').textContent.startsWith('⚠ Не сохранилось: нет места'));
  });
});

test('the standalone catalogue page: top bar, and without a stored character an addition stores only the spells', async () => {
  const doc = wizardDoc();
  doc.identity.name = 'Мира <i>';
  await withPage(ctx.browser, ctx.server.url + '/spellbook.html', { localStorage: { 'nymra.character': JSON.stringify(doc) }, beforeLoad: WEB_MODE }, async ({ page }) => {
    await page.waitForSelector('.sb-card');
    assert.equal(await page.title(), 'Книга заклинаний · Нымра');
    assert.equal(await page.textContent('#sb-char-name'), 'Мира <i>');
    assert.equal(await page.textContent('#sb-char-sub'), 'Волшебник · 3 ур.');
    assert.equal(await page.getAttribute('.sb-back', 'href'), '/play');
  });
  await withPage(ctx.browser, ctx.server.url + '/spellbook.html', { beforeLoad: WEB_MODE }, async ({ page }) => {
    await page.waitForSelector('.sb-card');
    assert.deepEqual(await page.$$eval('#sb-class-chips [aria-pressed="true"]', (b) => b.length), 0);
    assert.equal(await page.textContent('#sb-count'), '319 / 319');
    await page.click('.sb-card[data-id="light"] .sb-card__add');
    await page.waitForFunction(() => localStorage.getItem('nymra.character'));
    const stored = await storedDoc(page);
    assert.deepEqual(Object.keys(stored), ['spells']);
    assert.deepEqual(stored.spells.cantrips_known, ['light']);
  });
});

test('rests: a warlock gets its pact slots back on a short rest, a wizard only on a long one; cast buttons follow', async () => {
  for (const [cls, rest, back] of [['warlock', '#short-rest-btn', true], ['wizard', '#short-rest-btn', false], ['wizard', '#long-rest-btn', true]]) {
    const doc = wizardDoc({ slots: [{ level: 2, max: 2, current: 0 }], cantrips_known: [], spells_known: ['hold_person'], spells_prepared: ['hold_person'] });
    doc.identity.classes = [{ name: cls, level: 3, subclass: '' }];
    await withSheet(doc, async ({ page }) => {
      await page.waitForSelector('.spell-row[data-id="hold_person"]');
      assert.equal(await page.textContent('.spell-slots__title'), cls === 'warlock' ? 'Слоты пакта' : 'Слоты заклинаний');
      assert.equal(await page.$('.spell-row[data-id="hold_person"] [data-action="cast"]'), null);
      await page.click(rest);
      await page.click('#confirm-rest');
      assert.deepEqual(await slotCounts(page), [back ? '2/2' : '0/2'], cls + ' ' + rest);
      assert.equal(!!(await page.$('.spell-row[data-id="hold_person"] [data-action="cast"]')), back, cls + ' ' + rest);
    });
  }
});

test('a mystic arcanum: listed with its circle, cast once with its own use instead of a slot, kept spent by a short rest, back after a long one', async () => {
  const doc = wizardDoc({ slots: [{ level: 5, max: 3, current: 3 }], cantrips_known: [], spells_known: ['hold_monster'], spells_prepared: ['hold_monster'],
    arcanum: [{ level: 6, id: 'eyebite' }, { level: 7, id: 'finger_of_death' }] });
  doc.identity.classes = [{ name: 'warlock', level: 13, subclass: 'fiend' }];
  doc.spells.ability = 'CHA';
  doc.features = [
    { source: 'class', name: 'Таинственный арканум (6 круг)', description: 'Круг 6.', uses: { max: 1, recovery: 'long_rest' }, active: true },
    { source: 'class', name: 'Таинственный арканум (7 круг)', description: 'Круг 7.', uses: { max: 1, current: 0, recovery: 'long_rest' }, active: true },
  ];
  await withSheet(doc, async ({ page }) => {
    const cast = '.spell-row[data-id="eyebite"] [data-action="cast"]';
    await page.waitForSelector(cast);
    assert.deepEqual(await page.$$eval('.spell-group__head', (h) => h.map((e) => e.textContent)), ['5 уровень', '6 уровень', '7 уровень']);
    assert.equal(await page.textContent(cast), 'Каст (арканум)', 'the pact slots of circle 5 cannot pay for it: only the arcanum');
    assert.equal(await page.textContent('.spell-row[data-id="eyebite"] .spell-row__granted'), 'Арканум: доступен (1/1)');
    assert.equal(await page.$('.spell-row[data-id="finger_of_death"] [data-action="cast"]'), null, 'a spent arcanum casts nothing');
    assert.equal(await page.textContent('.spell-row[data-id="finger_of_death"] .spell-row__granted'), 'Арканум: потрачен до длинного отдыха (0/1)');
    await page.click(cast);
    assert.deepEqual(await slotCounts(page), ['3/3'], 'no slot spent');
    assert.equal(await page.$(cast), null);
    assert.equal(await page.textContent('#topbar-conc'), 'Разящее око', 'the arcanum concentrates like any cast');
    await page.waitForFunction(() => JSON.parse(localStorage.getItem('nymra.character')).features[0].uses.current === 0);
    await page.click('#short-rest-btn');
    await page.click('#confirm-rest');
    assert.equal(await page.$(cast), null, 'a short rest leaves the arcanum spent');
    await page.click('#long-rest-btn');
    await page.click('#confirm-rest');
    await page.waitForSelector(cast);
    await page.waitForSelector('.spell-row[data-id="finger_of_death"] [data-action="cast"]');
    await page.waitForFunction(() => JSON.parse(localStorage.getItem('nymra.character')).features.every((f) => f.uses.current === 1));
  });
});

test('an Intelligence edit on the sheet redraws the spell attack labels', async () => {
  await withSheet(wizardDoc(), async ({ page }) => {
    await page.waitForSelector('.spell-row[data-id="fire_bolt"]');
    assert.match(await rowText(page, 'fire_bolt'), /Попадание \+5/);
    await page.click('[data-score="int"]');
    await page.fill('#stats-grid input', '20');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => /Попадание \+7/.test(document.querySelector('.spell-row[data-id="fire_bolt"]').textContent));
    await page.click('.spell-row[data-id="fire_bolt"] [data-action="roll"][data-index="0"]');
    assert.deepEqual(await queue(page), [{ formula: '1d20', mod: 7, label: 'Огненный снаряд — попадание', kind: 'd20' }], 'not saved yet, already counted');
  });
});

test('a catalogue change saved while a sheet write is in flight is not overwritten by it', async () => {
  await withSheet(wizardDoc(), async ({ page }) => {
    await page.waitForSelector('.spell-row');
    // Writes land when they resolve: those that hold fireball at once, the others when released.
    await page.evaluate(() => {
      window.__held = [];
      window.NymraAPI.saveCharacter = (doc) => new Promise((resolve) => {
        const land = () => { localStorage.setItem('nymra.character', JSON.stringify(doc)); resolve(null); };
        if (doc.spells.spells_known.includes('fireball')) land();
        else window.__held.push(land);
      });
    });
    await page.click('.spell-row[data-id="magic_missile"] [data-action="cast"][data-slot="1"]');
    await page.waitForFunction(() => window.__held.length === 1); // the cast's write is in flight
    await page.click('#open-spellbook');
    await page.click('.sb-card[data-id="fireball"] .sb-card__add');
    await page.waitForFunction(() => document.querySelector('.sb-card[data-id="fireball"] .sb-card__add').textContent.startsWith('✓'));
    await page.evaluate(() => window.__held.shift()()); // the older write lands last
    await page.waitForFunction(() => JSON.parse(localStorage.getItem('nymra.character')).spells.spells_known.includes('fireball'));
    const stored = await storedDoc(page);
    assert.ok(stored.spells.spells_known.includes('fireball'), JSON.stringify(stored.spells.spells_known));
    assert.equal(stored.spells.slots[0].current, 3);
  });
});
