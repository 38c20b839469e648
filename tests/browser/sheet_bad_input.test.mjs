// Typed values the sheet cannot take, through the page's own fields in chromium: each is
// refused with a Russian sentence that says what the field expects, the shown value stays and
// nothing is saved. A worn weapon with an empty damage type deals bludgeoning damage.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useServerAndBrowser } from '../support/browser.mjs';
import { character, editScore, withSheet, counters, text, storedDoc, trayQueue } from '../support/sheet_browser.mjs';

const ctx = useServerAndBrowser();

// Each case types into one field and finishes the edit; `shown` names what must not change.
async function typeWalk(page, typed) {
  await page.click('#speeds-grid [data-speed-edit="walk"]');
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Backspace');
  await page.keyboard.type(typed);
  await page.keyboard.press('Enter');
  await page.waitForSelector('#speeds-grid [data-speed-edit="walk"]');
}
async function typeXp(page, typed) {
  await page.fill('#xp-cur', typed);
  await page.keyboard.press('Enter');
}
async function typeDamage(page, typed) {
  await page.fill('#hp-amount', typed);
  await page.click('#hp-dmg-btn');
}

async function typeAge(page, typed) {
  await page.click('summary:has-text("Пометки о персонаже")');
  await page.click('[data-md-path="identity.age"] .md-field__view');
  await page.fill('[data-md-path="identity.age"] textarea', typed);
  await page.keyboard.press('Enter');
}

const refusal = (page) => page.$eval('#input-refusal', (n) => (n.hidden ? '(hidden)' : n.textContent));

const FIELD_CASES = [
  ['score in letters', (p) => editScore(p, 'str', 'abc'), '⚠ Сила: «abc» — не число. Впишите, например, 15.', '[data-ability="str"] .stat__score', '16'],
  ['empty score', (p) => editScore(p, 'str', ''), '⚠ Сила: впишите число.', '[data-ability="str"] .stat__score', '16'],
  ['score above 30', (p) => editScore(p, 'str', '31'), '⚠ Сила: не больше 30.', '[data-ability="str"] .stat__score', '16'],
  ['fractional score', (p) => editScore(p, 'str', '15.5'), '⚠ Сила: «15.5» — нужно целое число.', '[data-ability="str"] .stat__score', '16'],
  ['negative score', (p) => editScore(p, 'str', '-3'), '⚠ Сила: не меньше 1.', '[data-ability="str"] .stat__score', '16'],
  ['speed in letters', (p) => typeWalk(p, 'abc'), '⚠ Ходьба: «abc» — не число. Впишите, например, 30.', '#topbar-speed', '30'],
  ['speed past the cap', (p) => typeWalk(p, '99999999'), '⚠ Ходьба: не больше 999 футов.', '#topbar-speed', '30'],
  ['experience past any level', (p) => typeXp(p, '99999999999999999999'), '⚠ Опыт: не больше 355 000.', '#xp-to-next', null],
  ['negative damage', (p) => typeDamage(p, '-5'), '⚠ Хиты: не меньше 1.', '#hp-cur', null],
  ['age in letters', (p) => typeAge(p, 'abc'), '⚠ Возраст: «abc» — не число. Впишите, например, 30.', '[data-md-path="identity.age"] .md-field__view', null],
];

const ATTACK_CASES = [
  ['dice in letters', { '#atk-dice': 'abc' }, 'Кубики урона: «abc» — не кубики, впишите кубики, например 1d8 или 2d6+1d4.'],
  ['a die the tray has not', { '#atk-dice': '1d1000000' }, 'Кубики урона: кубика d1 000 000 нет в лотке; есть d4, d6, d8, d10, d12, d20, d100.'],
  ['a bonus past any roll', { '#atk-dice': '1d8', '#atk-bonus': '99999999999' }, 'Доп. бонус к атаке: не больше 999.'],
  ['damage below zero', { '#atk-dice': '-1d6' }, 'Кубики урона: «-1d6» — бросок не начинают с минуса; впишите кубики, например 1d8 или 2d6+1d4.'],
];

// [name, slot, {panel field: typed}, message]: the item editor's slot panel.
const ITEM_CASES = [
  ['a shield past any in the game', 'shield', { ac_bonus: '99999999999' }, 'Бонус к КБ: не больше 10.'],
  ['armour below no armour', 'armor', { ac_base: '-5' }, 'База КБ: не меньше 10.'],
  ['a negative dexterity cap', 'armor', { ac_base: '14', dex_max: '-5' }, 'Макс ЛОВ: не меньше 0.'],
  ['a dexterity cap past any modifier', 'armor', { ac_base: '14', dex_max: '99999999999' }, 'Макс ЛОВ: не больше 10.'],
  ['weapon damage below zero', 'weapon', { damage_dice: '-1d6' }, 'Кубики урона: «-1d6» — бросок не начинают с минуса; впишите кубики, например 1d8 или 2d6+1d4.'],
];

test('bad input: each field refuses with its message, keeps the old value and saves nothing', async () => {
  const doc = character((d) => {
    d.stats.STR = 16;
    d.stats_bonuses.STR = 0;
    d.combat.speed = { walk: 30, fly: 0, swim: 0, climb: 0 };
    d.identity.xp = 900;
  });
  await withSheet(ctx.browser, ctx.server.url, doc, async ({ page }) => {
    for (const [name, act, message, selector, value] of FIELD_CASES) {
      const before = await text(page, selector);
      if (value !== null) assert.equal(before, value, name + ': the value before');
      await act(page);
      assert.equal(await refusal(page), message, name);
      assert.equal(await text(page, selector), before, name + ': the shown value stays');
    }
    assert.equal(await page.inputValue('#xp-cur'), '900', 'the refused experience gives way to the stored one');
    assert.equal(await page.inputValue('#hp-amount'), '-5', 'the refused amount stays to be mended');

    const rows = await page.$$eval('#attacks-tbody .atk-row', (r) => r.length);
    for (const [name, fields, message] of ATTACK_CASES) {
      await page.click('#atk-add-btn');
      await page.fill('#atk-name', 'Проба');
      for (const [selector, typed] of Object.entries(fields)) await page.fill(selector, typed);
      await page.click('#atk-modal-save');
      assert.equal(await text(page, '#atk-error'), message, name);
      assert.equal(await page.$eval('#atk-modal', (m) => m.classList.contains('show')), true, name + ': the editor stays open');
      await page.keyboard.press('Escape');
      assert.equal(await page.$$eval('#attacks-tbody .atk-row', (r) => r.length), rows, name + ': no row added');
    }
    await page.click('#atk-add-btn');
    assert.equal(await page.$eval('#atk-error', (n) => n.hidden), true, 'a new editor starts without the old message');
    await page.keyboard.press('Escape');

    const items = await page.$$eval('#inv-list .inv-item', (r) => r.length);
    for (const [name, slot, fields, message] of ITEM_CASES) {
      await page.click('#inv-add-btn');
      await page.fill('#it-name', 'Проба');
      await page.selectOption('#it-slot', slot);
      for (const [field, typed] of Object.entries(fields)) await page.fill(`#item-modal-grid [data-field="${field}"]`, typed);
      await page.click('#item-modal-save');
      assert.equal(await text(page, '#it-error'), message, name);
      assert.equal(await page.$eval('#item-modal', (m) => m.classList.contains('show')), true, name + ': the editor stays open');
      await page.keyboard.press('Escape');
      assert.equal(await page.$$eval('#inv-list .inv-item', (r) => r.length), items, name + ': no item added');
    }

    assert.equal((await counters(page)).queued, 0, 'nothing refused is saved');
  });
});

// Stored before the editors refused them, or imported: shown marked with the reason, never
// rolled, named by the editor as it opens, and left in the document as they are.
test('stored values the readers refuse: the row says why instead of rolling, the editor names them, the armour class holds', async () => {
  const doc = character((d) => {
    d.stats.DEX = 10;
    d.stats_bonuses.DEX = 0;
    d.attacks = [{ name: 'Кинжал', ability: 'STR', proficient: false, attack_bonus_misc: 'abc', damage_dice: 'abc', damage_uses_ability: true, damage_bonus_misc: 0, damage_type: 'кол.' }];
    d.inventory.items = [
      { name: 'Кожаный доспех', qty: 1, worn: true, slot: 'armor', armor: { ac_base: 11, type: 'light', dex_max: null } },
      { name: 'Щит великана', qty: 1, worn: true, slot: 'shield', shield: { ac_bonus: 99999999999 } },
      { name: 'Посох', qty: 1, worn: true, slot: 'weapon', weapon: { ability: 'STR', damage_dice: '-1d6', damage_type: 'дроб' } },
    ];
  });
  await withSheet(ctx.browser, ctx.server.url, doc, async ({ page }) => {
    const before = await storedDoc(page);
    assert.equal(await text(page, '#topbar-ac'), '21', 'a stored shield past the game counts as +10');
    assert.match(await page.getAttribute('#topbar-ac', 'data-tip'), /\+10 \(Щит великана\) = 21$/);

    const cell = (kind, roll) => `#attacks-tbody .atk-row[data-kind="${kind}"] [data-roll="${roll}"]`;
    const rows = [
      [cell('attack', 'dmg'), '⚠ abc', 'Не бросить «Кинжал»: Кубики урона: «abc» — не кубики, впишите кубики, например 1d8 или 2d6+1d4.'],
      [cell('attack', 'hit'), '⚠ abc', 'Не бросить «Кинжал»: Доп. бонус к атаке: «abc» — не число. Впишите, например, 3.'],
      [cell('weapon', 'dmg'), '⚠ -1d6', 'Не бросить «Посох (надето)»: Кубики урона: «-1d6» — бросок не начинают с минуса; впишите кубики, например 1d8 или 2d6+1d4.'],
    ];
    for (const [selector, shown, message] of rows) {
      assert.equal(await text(page, selector), shown, selector);
      assert.equal(await page.getAttribute(selector, 'data-tip'), message, selector + ': the tip says why');
      await page.click(selector);
      assert.equal(await refusal(page), '⚠ ' + message, selector + ': the click says why');
      assert.deepEqual(await trayQueue(page), [], selector + ': nothing is queued');
    }
    await page.click(cell('weapon', 'hit'));
    assert.equal((await trayQueue(page)).length, 1, 'the weapon\'s to-hit, which nothing refuses, still rolls');

    await page.click('#attacks-tbody .atk-row[data-kind="attack"] .atk-edit');
    assert.equal(await text(page, '#atk-error'), 'Кубики урона: «abc» — не кубики, впишите кубики, например 1d8 или 2d6+1d4.', 'the attack editor names the refusal at once');
    await page.click('#atk-modal-save');
    assert.equal(await page.$eval('#atk-modal', (m) => m.classList.contains('show')), true, 'unmended, the attack is not saved');
    await page.keyboard.press('Escape');

    await page.click('#inv-list .inv-item[data-index="1"] .inv-edit');
    await page.waitForSelector('#item-modal.show');
    assert.equal(await text(page, '#it-error'), 'Бонус к КБ: не больше 10.', 'the item editor names the refusal at once');
    await page.keyboard.press('Escape');

    assert.equal((await counters(page)).queued, 0, 'nothing is saved');
    assert.deepEqual(await storedDoc(page), before, 'nothing of it is rewritten');
  });
});

test('a worn weapon with an empty damage type deals bludgeoning damage', async () => {
  const doc = character((d) => {
    d.inventory.items = [{ id: 'it_0000009', name: 'Дубинка', qty: 1, worn: true, slot: 'weapon',
      weapon: { ability: 'STR', proficient: true, damage_dice: '1d4', damage_type: '', range: '5 фт', properties: [] } }];
  });
  await withSheet(ctx.browser, ctx.server.url, doc, async ({ page }) => {
    await page.waitForSelector('#attacks-tbody .atk-row');
    const cells = await page.$eval('#attacks-tbody .atk-row', (row) => [row.querySelector('.atk-dmg').textContent, row.children[3].textContent]);
    assert.match(cells[0], / дроб$/, 'the damage names its type');
    assert.equal(cells[1], 'дроб', 'the type column shows the fallback, not "—"');
  });
});
