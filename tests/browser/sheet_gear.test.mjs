// The sheet's attacks, inventory with the item editor, purse, notes and chips in chromium
// (browser mode, the character in local storage, reference data from the static server).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pauseClock, useServerAndBrowser } from '../support/browser.mjs';
import { character as sampleWith, withSheet as withSampleSheet, trayQueue as queue } from '../support/sheet_browser.mjs';

const ctx = useServerAndBrowser();

// STR 16 and DEX 14 at level 3 (proficiency bonus 2).
const character = (extra = {}) => sampleWith((doc) => Object.assign(doc, { stats: { ...doc.stats, STR: 16 } }, extra));

// The sheet with `doc`, from the moment its attack table is drawn.
const withSheet = (doc, body) => withSampleSheet(ctx.browser, ctx.server.url, doc, { afterLoad: (page) => page.waitForSelector('#attacks-tbody tr') }, body);

const rowNames = (page) => page.$$eval('#attacks-tbody .atk-name', (cells) => cells.map((c) => c.textContent));
const modalShown = (page, id) => page.$eval('#' + id, (el) => el.classList.contains('show'));
// Waits until the stored document passes `check` (a function of the document, run in the page).
async function stored(page, check) {
  const handle = await page.waitForFunction((source) => {
    const doc = JSON.parse(localStorage.getItem('nymra.character'));
    return new Function('doc', 'return (' + source + ')(doc)')(doc) ? doc : null;
  }, check.toString());
  return handle.jsonValue();
}

test('attack rows: explicit attacks and worn weapons, their cells queue the shown numbers', async () => {
  const doc = character({
    attacks: [
      { name: 'Длинный меч', ability: 'STR', proficient: true, attack_bonus_misc: 1, damage_dice: '1d8', damage_uses_ability: true, damage_bonus_misc: 0, damage_type: 'руб.', range: '5 фт', properties: ['versatile', 'фехтовальное'] },
      { name: 'Старый лук', attack_bonus: '4', damage_formula: '1d6+2', notes: '<img src=x onerror="window.__owned=1">' },
    ],
  });
  doc.inventory.items = [
    { id: 'it_0000001', name: 'Лук <i>дальний</i>', qty: 1, weight_lb: 2, worn: true, magic: true, slot: 'weapon',
      weapon: { ability: 'DEX', proficient: true, damage_dice: '1d8', damage_type: 'кол.', range: '150 фт', properties: 'ammunition', magic_bonus: 1 } },
  ];
  await withSheet(doc, async ({ page }) => {
    assert.deepEqual(await rowNames(page), ['Длинный меч', 'Старый лук', 'Лук <i>дальний</i> (надето)']);
    const cells = await page.$$eval('#attacks-tbody .atk-row', (rows) => rows.map((r) => [r.querySelector('.atk-bonus').textContent, r.querySelector('.atk-dmg').textContent]));
    assert.deepEqual(cells, [['+6', '1d8+3 руб.'], ['+4', '1d6+2'], ['+5', '1d8+3 кол.']]);
    assert.equal(await page.getAttribute('.atk-row:nth-child(1) .atk-bonus', 'data-tip'), 'СИЛ мод +3 + БМ +2 + доп +1 = +6 · клик — бросить попадание');
    assert.equal(await page.$eval('.atk-row:nth-child(1) .atk-props', (c) => c.textContent), 'универсальное, фехтовальное');
    assert.equal(await page.getAttribute('.atk-row:nth-child(1) .atk-prop:nth-child(2)', 'data-tip'), 'Фехтовальное — атака и урон могут использовать ЛОВ вместо СИЛ.');
    assert.equal(await page.$$eval('.atk-row[data-kind="weapon"] .atk-edit', (b) => b.length), 0, 'a worn weapon is edited through its item');

    await page.click('.atk-row:nth-child(1) .atk-bonus');
    await page.click('.atk-row:nth-child(1) .atk-dmg');
    await page.click('.atk-row:nth-child(2) .atk-dmg');
    await page.click('.atk-row:nth-child(3) .atk-bonus');
    assert.deepEqual(await queue(page), [
      { formula: '1d20', mod: 6, label: 'Длинный меч — попадание', kind: 'd20' },
      { formula: '1d8', mod: 3, label: 'Длинный меч — урон', kind: 'damage' },
      { formula: '1d6+2', mod: 0, label: 'Старый лук — урон', kind: 'damage' },
      { formula: '1d20', mod: 5, label: 'Лук <i>дальний</i> (надето) — попадание', kind: 'd20' },
    ]);

    // The older record: a change of its notes alone keeps its ready numbers.
    await page.click('.atk-row:nth-child(2) .atk-edit');
    assert.equal(await page.textContent('#atk-modal-title'), 'Атака');
    assert.equal(await page.inputValue('#atk-notes'), '<img src=x onerror="window.__owned=1">');
    await page.fill('#atk-notes', 'стрел мало');
    await page.click('#atk-modal-save');
    assert.equal(await modalShown(page, 'atk-modal'), false);
    assert.equal(await page.textContent('.atk-row:nth-child(2) .atk-bonus'), '+4');

    // A new attack with an empty name; a comma decimal in a bonus is refused, not cut.
    await page.click('#atk-add-btn');
    assert.equal(await page.textContent('#atk-modal-title'), 'Новая атака');
    assert.equal(await page.isHidden('#atk-modal-del'), true);
    await page.fill('#atk-bonus', '2,5');
    await page.selectOption('#atk-ability', 'DEX');
    await page.click('#atk-modal-save');
    assert.equal(await page.textContent('#atk-error'), 'Доп. бонус к атаке: «2,5» — нужно целое число.');
    await page.fill('#atk-bonus', '2');
    await page.click('#atk-modal-save');
    assert.deepEqual(await rowNames(page), ['Длинный меч', 'Старый лук', '—', 'Лук <i>дальний</i> (надето)']);
    assert.equal(await page.textContent('.atk-row:nth-child(3) .atk-bonus'), '+4');
    await page.click('.atk-row:nth-child(3) .atk-bonus');
    assert.equal((await queue(page)).at(-1).label, 'Атака — попадание');

    const saved = await stored(page, (doc) => doc.attacks.length === 3);
    assert.deepEqual(saved.attacks[1], { name: 'Старый лук', attack_bonus: '4', damage_formula: '1d6+2', notes: 'стрел мало' }, 'only the notes are written');
    assert.deepEqual([saved.attacks[2].ability, saved.attacks[2].attack_bonus_misc], ['DEX', 2]);

    // Delete asks first.
    await page.click('.atk-row:nth-child(3) .atk-edit');
    await page.click('#atk-modal-del');
    await page.waitForSelector('.nymra-modal.show');
    assert.equal(await page.textContent('.nymra-modal .modal__title'), 'Удалить атаку?');
    await page.click('.nymra-modal .btn--danger');
    await page.waitForFunction(() => document.querySelectorAll('#attacks-tbody .atk-row').length === 3);
    assert.equal(await page.evaluate(() => window.__owned), undefined);
  });
});

test('the item editor: three closings change nothing, one save adds one item; wearing moves the attack row', async () => {
  await withSheet(character(), async ({ page }) => {
    assert.equal(await page.textContent('#attacks-tbody'), '— атак нет. Добавь снизу или надень оружие из инвентаря —');
    assert.equal(await page.textContent('#inv-list'), '— инвентарь пуст —');
    for (const close of [
      () => page.click('#item-modal [data-close].btn'),
      () => page.click('#item-modal .modal__close'),
      () => page.keyboard.press('Escape'),
    ]) {
      await page.click('#inv-add-btn');
      assert.equal(await page.textContent('#item-modal-title'), 'Новый предмет');
      await page.fill('#it-notes', 'черновик');
      await close();
      assert.equal(await modalShown(page, 'item-modal'), false);
    }
    await page.click('#inv-add-btn');
    assert.equal(await page.inputValue('#it-notes'), '', 'a new editor starts empty');
    await page.fill('#it-name', 'Боевой топор');
    await page.fill('#it-qty', '5шт');
    await page.click('#item-modal-save');
    assert.equal(await modalShown(page, 'item-modal'), true, 'a quantity in letters is refused, the editor stays');
    assert.equal(await page.textContent('#it-error'), 'Количество: «5шт» — не число. Впишите, например, 3.');
    await page.fill('#it-qty', '1');
    await page.fill('#it-weight', '4,5');
    await page.selectOption('#it-slot', 'weapon');
    await page.fill('#item-modal-grid [data-field="damage_dice"]', '1d8');
    await page.fill('#item-modal-grid [data-field="damage_type"]', 'руб.');
    await page.check('#item-modal-grid [data-field="proficient"]');
    await page.click('#item-modal-save');
    assert.equal(await page.$$eval('#inv-list .inv-item', (rows) => rows.length), 1);
    assert.equal(await page.textContent('#carry-text'), '4.5 / 240 фунтов');
    assert.equal(await page.textContent('#inv-list .inv-item__name'), 'Боевой топор (оружие)');

    await page.click('#inv-list .inv-wear');
    assert.deepEqual(await rowNames(page), ['Боевой топор (надето)']);
    assert.equal(await page.textContent('.atk-row .atk-bonus'), '+5');
    await page.click('#inv-list .inv-wear');
    assert.equal(await page.$$eval('#attacks-tbody .atk-row', (r) => r.length), 0);
    await page.click('#inv-list .inv-wear');

    const [axe] = (await stored(page, (doc) => doc.inventory.items.length === 1 && doc.inventory.items[0].worn)).inventory.items;
    assert.deepEqual([axe.name, axe.weight_lb, axe.worn, axe.slot, axe.weapon.damage_dice, axe.weapon.proficient, axe.armor], ['Боевой топор', 4.5, true, 'weapon', '1d8', true, null]);

    // Editing keeps fields outside the form; cancelling after changes leaves the item as it was.
    await page.evaluate(() => {
      const item = NymraSheet.base.inventory.items[0];
      item.id = 'it_kept123';
      item.magic = true;
      item.weapon.magic_bonus = 1;
      NymraSheet.redraw('attacks');
      window.nymraQueueSave();
    });
    assert.equal(await page.textContent('.atk-row .atk-bonus'), '+6');
    await page.click('#inv-list .inv-item__name');
    await page.fill('#it-name', 'Другое имя');
    await page.keyboard.press('Escape');
    await page.click('#inv-list .inv-edit');
    assert.equal(await page.inputValue('#it-name'), 'Боевой топор');
    await page.fill('#it-qty', '0');
    await page.click('#item-modal-save');
    const [edited] = (await stored(page, (doc) => doc.inventory.items[0].qty === 1 && doc.inventory.items[0].id)).inventory.items;
    assert.deepEqual([edited.id, edited.qty, edited.weapon.magic_bonus], ['it_kept123', 1, 1]);
    assert.equal(await page.textContent('.atk-row .atk-bonus'), '+6');

    // Delete from the list asks with the name in guillemets.
    await page.click('#inv-list .inv-del');
    await page.waitForSelector('.nymra-modal.show');
    assert.equal(await page.textContent('.nymra-modal .modal__title'), 'Удалить «Боевой топор»?');
    await page.click('.nymra-modal .btn--danger');
    await page.waitForFunction(() => document.querySelector('#inv-list').textContent === '— инвентарь пуст —');
    assert.equal(await page.$$eval('#attacks-tbody .atk-row', (r) => r.length), 0);

    // Attunement: three items light three dots; a fourth shows the warning.
    const attune = (count) => page.evaluate((n) => {
      NymraSheet.base.inventory.items = Array.from({ length: n }, (_, i) => ({ name: 'Кольцо ' + i, attuned: true, magic: true }));
      NymraSheet.redraw('inventory');
      return [document.querySelectorAll('.attune-dot--on').length, document.getElementById('attune-warn').hidden];
    }, count);
    assert.deepEqual(await attune(3), [3, true]);
    assert.deepEqual(await attune(4), [3, false]);
  });
});

test('name suggestions: keyboard and mouse, Escape closes only the list or the question, typed fields survive', async () => {
  await withSheet(character(), async ({ page }) => {
    await page.click('#inv-add-btn');
    await page.fill('#it-qty', '3');
    await page.fill('#it-notes', 'из сундука');
    await page.click('#it-name');
    await page.keyboard.type('ки');
    await page.waitForSelector('#it-autofill-dropdown:not([hidden])');
    const shown = await page.$$eval('.it-autofill-item', (items) => items.length);
    assert.ok(shown > 0 && shown <= 20);
    assert.equal(await page.$$eval('.it-autofill-item--active', (a) => a.length), 1);
    assert.equal(await page.$eval('.it-autofill-item', (a) => a.classList.contains('it-autofill-item--active')), true);
    assert.equal((await page.textContent('.it-autofill-item--active .it-autofill-highlight')).toLowerCase(), 'ки');

    await page.keyboard.press('Escape');
    assert.equal(await page.isHidden('#it-autofill-dropdown'), true);
    assert.equal(await modalShown(page, 'item-modal'), true, 'the editor stays open');
    assert.equal(await page.inputValue('#it-notes'), 'из сундука');

    // Keyboard: the dagger, chosen with the arrows and Enter.
    await page.fill('#it-name', 'кинж');
    await page.waitForSelector('#it-autofill-dropdown:not([hidden])');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('Enter');
    assert.equal(await page.isHidden('#it-autofill-dropdown'), true);
    assert.deepEqual(await page.evaluate(() => [document.querySelector('#it-name').value, document.querySelector('#it-slot').value,
      document.querySelector('#it-qty').value, document.querySelector('#it-notes').value,
      document.querySelector('[data-field="damage_type"]').value, document.querySelector('[data-field="properties"]').value]),
    ['Кинжал', 'weapon', '3', 'из сундука', 'кол.', 'finesse, light, thrown, monk']);

    // Mouse on a bow: the weapon record differs, so the question comes; Escape closes only it.
    await page.fill('#it-weight', '9');
    await page.fill('#it-name', 'длинный л');
    await page.waitForSelector('.it-autofill-item');
    await page.click('.it-autofill-item');
    assert.equal(await modalShown(page, 'item-autofill-confirm-modal'), true);
    assert.equal(await page.textContent('#item-autofill-conflicts'), 'weight_lb, weapon');
    await page.keyboard.press('Escape');
    assert.equal(await modalShown(page, 'item-autofill-confirm-modal'), false);
    assert.equal(await modalShown(page, 'item-modal'), true);
    assert.equal(await page.inputValue('[data-field="damage_type"]'), 'кол.', 'nothing applied');

    // "Только пустые" keeps the typed weight and the weapon record; "Перезаписать" takes the bow's.
    await page.fill('#it-name', 'длинный л');
    await page.waitForSelector('.it-autofill-item');
    await page.click('.it-autofill-item');
    await page.click('#item-autofill-merge-btn');
    assert.deepEqual([await page.inputValue('#it-name'), await page.inputValue('#it-weight'), await page.inputValue('[data-field="damage_dice"]')], ['Длинный лук', '9', '1d4']);
    await page.fill('#it-name', 'длинный л');
    await page.waitForSelector('.it-autofill-item');
    await page.click('.it-autofill-item');
    await page.click('#item-autofill-overwrite-btn');
    assert.deepEqual([await page.inputValue('#it-weight'), await page.inputValue('[data-field="damage_dice"]'),
      await page.inputValue('[data-field="ability"]'), await page.inputValue('#it-qty')], ['2', '1d8', 'DEX', '3']);

    // A click outside the field and the list hides the list.
    await page.fill('#it-name', 'мо');
    await page.waitForSelector('#it-autofill-dropdown:not([hidden])');
    await page.click('#item-modal-title');
    assert.equal(await page.isHidden('#it-autofill-dropdown'), true);
    await page.fill('#it-name', 'Длинный лук');
    await page.click('#item-modal-save');
    const [bow] = (await stored(page, (doc) => doc.inventory.items.length === 1)).inventory.items;
    assert.deepEqual([bow.name, bow.qty, bow.notes, bow.weight_lb, bow.weapon.ability, bow.weapon.range], ['Длинный лук', 3, 'из сундука', 2, 'DEX', '150 фт']);
  });
});

test('the purse: words added and taken away, the status and its clearing', async () => {
  await withSheet(character(), async ({ page }) => {
    // A success message stays 2.5 s of the page's time: the paused clock holds it to be read.
    await page.clock.install();
    await pauseClock(page);
    const counts = () => page.$$eval('.coin__value', (els) => els.map((e) => e.textContent));
    assert.deepEqual(await counts(), ['0', '0', '25', '0']);
    await page.fill('#coins-input', '15зм 3см');
    await page.click('#coins-add');
    assert.deepEqual(await counts(), ['0', '3', '40', '0']);
    assert.equal(await page.textContent('#coins-status'), '✓ +3см 15зм');
    assert.equal(await page.getAttribute('#coins-status', 'class'), 'coins-status ok');
    assert.equal(await page.inputValue('#coins-input'), '');
    await page.clock.runFor(2500);
    assert.equal(await page.textContent('#coins-status'), '', 'the success message goes after 2.5 s');

    await page.fill('#coins-input', '9007199254740991зм');
    await page.click('#coins-add');
    assert.equal(await page.textContent('#coins-status'), '⚠ столько зм в кошельке не сосчитать');
    assert.deepEqual(await counts(), ['0', '3', '40', '0'], 'a purse past the exact range is refused, not rounded');

    await page.fill('#coins-input', '1,5зм');
    await page.click('#coins-sub');
    assert.equal(await page.textContent('#coins-status'), '⚠ только целые числа: «1,5»');
    assert.equal(await page.getAttribute('#coins-status', 'class'), 'coins-status error');
    assert.equal(await page.inputValue('#coins-input'), '1,5зм');
    await page.clock.fastForward(2700); // past the time a success message stays
    assert.equal(await page.textContent('#coins-status'), '⚠ только целые числа: «1,5»', 'an error stays');

    await page.fill('#coins-input', '');
    await page.click('#coins-add');
    assert.equal(await page.textContent('#coins-status'), '⚠ пусто');
    await page.fill('#coins-input', '50 золотых');
    await page.press('#coins-input', 'Enter');
    await page.fill('#coins-input', '100зм 2см');
    await page.click('#coins-sub');
    assert.deepEqual(await counts(), ['0', '1', '0', '0']);
    assert.equal(await page.textContent('#coins-status'), '✓ −2см 100зм');
    await page.clock.resume(); // the autosave's timer runs again
    assert.ok(await stored(page, (doc) => JSON.stringify(doc.inventory.coins) === '{"cp":0,"sp":1,"ep":0,"gp":0,"pp":0}'));
  });
});

test('notes and chips: markdown commit and Escape, markup shown as text; chips by Enter, Escape and blur', async () => {
  const doc = character({ languages: ['common', 'Эльфийский', 'constructor'], proficiencies: undefined });
  doc.personality.trait = '**смелая** <img src=x onerror="window.__owned=1">';
  doc.personality.ideal = 42;
  delete doc.child_specifics;
  await withSheet(doc, async ({ page }) => {
    const trait = '.md-field[data-md-path="personality.trait"]';
    assert.equal(await page.innerHTML(trait + ' .md-field__view'), '<p><strong>смелая</strong> &lt;img src=x onerror="window.__owned=1"&gt;</p>');
    assert.equal(await page.textContent('.md-field[data-md-path="personality.ideal"] .md-field__view'), '42');

    await page.click(trait + ' .md-field__view');
    await page.fill(trait + ' textarea', '# Заголовок\n- раз\n- два\n`код`');
    await page.click('#char-sub');
    assert.equal(await page.innerHTML(trait + ' .md-field__view'), '<h2>Заголовок</h2><ul><li>раз</li><li>два</li></ul><p><code>код</code></p>');

    await page.click(trait + ' .md-field__view');
    await page.fill(trait + ' textarea', 'не то');
    await page.keyboard.press('Escape');
    assert.equal(await page.isHidden(trait + ' textarea'), true);
    assert.equal(await page.textContent(trait + ' h2'), 'Заголовок');

    // Opening a note and leaving it creates nothing; an age is a number with " лет".
    const fear = '.md-field[data-md-path="child_specifics.biggest_fear"]';
    await page.click('.md-fold summary');
    await page.click(fear + ' .md-field__view');
    await page.click('#char-sub');
    const age = '.md-field[data-md-path="identity.age"]';
    assert.equal(await page.textContent(age + ' .md-field__view'), '120 лет');
    await page.click(age + ' .md-field__view');
    await page.fill(age + ' textarea', '');
    await page.keyboard.press('Enter');
    assert.equal(await page.textContent(age + ' .md-field__view'), '0 лет');

    // Chips: translated display, Enter adds, Escape adds nothing, blur adds, × removes.
    const chips = (id) => page.$$eval('#' + id + ' .chip__text', (els) => els.map((e) => e.textContent));
    assert.deepEqual(await chips('languages-chips'), ['Общий', 'Эльфийский', 'constructor']);
    await page.click('#languages-chips .chip-add');
    await page.keyboard.type('  elvish ');
    await page.keyboard.press('Enter');
    assert.deepEqual(await chips('languages-chips'), ['Общий', 'Эльфийский', 'constructor', 'Эльфийский']);
    await page.click('#languages-chips .chip-add');
    await page.keyboard.type('Драконий');
    await page.keyboard.press('Escape');
    assert.equal(await page.$$eval('#languages-chips .chips__input', (f) => f.length), 0);
    await page.click('#languages-chips .chip:nth-of-type(3) .chip__del');
    await page.click('#tools-chips .chip-add');
    await page.keyboard.type('<b>thieves_tools</b>');
    await page.click('#tools-chips .chip-add'); // the open field commits, a fresh one opens
    assert.equal(await page.$$eval('#tools-chips .chips__input', (f) => f.length), 1);
    await page.keyboard.type('thieves_tools');
    await page.click('#char-sub');
    await page.click('#vehicles-chips .chip-add');
    await page.click('#char-sub');
    assert.deepEqual(await chips('tools-chips'), ['<b>thieves_tools</b>', 'Воровские инструменты']);
    assert.deepEqual(await chips('vehicles-chips'), []);

    const saved = await stored(page, (doc) => doc.proficiencies && doc.proficiencies.tools.length === 2 && doc.identity.age === 0);
    assert.deepEqual(saved.languages, ['common', 'Эльфийский', 'elvish']);
    assert.deepEqual(saved.proficiencies, { tools: ['<b>thieves_tools</b>', 'thieves_tools'] }, 'only the list that changed is made');
    assert.equal(saved.personality.trait, '# Заголовок\n- раз\n- два\n`код`');
    assert.equal(saved.personality.ideal, 42, 'a note left alone keeps its stored value');
    assert.equal(saved.identity.age, 0);
    assert.equal(saved.child_specifics, undefined, 'opening a note creates nothing');
    assert.equal(await page.evaluate(() => window.__owned), undefined);
  });
});

test('click order: a press on the note below an open one opens that note; a chip\'s cross while a chip is typed deletes it and keeps the typed one', async () => {
  const doc = character({ languages: ['common', 'elvish', 'dwarvish'] });
  Object.assign(doc.personality, { trait: '', ideal: 'Идеал', bond: 'Связь' });
  await withSheet(doc, async ({ page }) => {
    const field = (path) => `.md-field[data-md-path="personality.${path}"]`;
    await page.click(field('trait') + ' .md-field__view');
    for (const [open, next] of [['trait', 'ideal'], ['ideal', 'bond']]) {
      await page.keyboard.type(' — черта');
      await page.click(field(next) + ' .md-field__view');
      assert.equal(await page.evaluate((sel) => document.activeElement === document.querySelector(sel + ' textarea'), field(next)), true,
        'the press on ' + next + ' opened ' + next);
      await page.waitForFunction((sel) => document.querySelector(sel + ' textarea').hidden, field(open));
    }
    await page.keyboard.type(' и ещё');
    await page.click('#char-sub');
    const saved = await stored(page, (d) => d.personality.bond === 'Связь и ещё');
    assert.deepEqual([saved.personality.trait, saved.personality.ideal], [' — черта', 'Идеал — черта']);

    const chips = () => page.$$eval('#languages-chips .chip__text', (els) => els.map((e) => e.textContent));
    await page.click('#languages-chips .chip-add');
    await page.keyboard.type('Гоблинский');
    await page.click('#languages-chips .chip:nth-of-type(2) .chip__del');
    assert.deepEqual(await chips(), ['Общий', 'Дварфский'], 'the pressed chip is deleted');
    assert.equal(await page.inputValue('#languages-chips .chips__input'), 'Гоблинский', 'the typed chip is kept');
    await page.keyboard.press('Enter');
    assert.deepEqual(await chips(), ['Общий', 'Дварфский', 'Гоблинский']);
    assert.deepEqual((await stored(page, (d) => d.languages.length === 3 && d.languages[2] === 'Гоблинский')).languages, ['common', 'dwarvish', 'Гоблинский']);
  });
});
