// A stored document the sheet never wrote, edited in one place in chromium: the save writes that
// place and leaves every other stored value as it was, byte for byte (values out of bounds or of
// the wrong type, members the sheet does not know, parts that are absent).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useServerAndBrowser } from '../support/browser.mjs';
import { character, withSheet, storedDoc, text, waitSaved } from '../support/sheet_browser.mjs';
import { loadPublic } from '../support/load_public.mjs';
import { withHostileValues } from '../support/hostile_values.mjs';

const Patch = loadPublic('document_patch.js');
const ctx = useServerAndBrowser();

// Items as a hand-written file may hold them; the item editor shows each and saves none of
// them anew while its form is not changed.
const ITEMS = [
  { name: { ru: 'Меч' }, qty: 1, slot: 'weapon', worn: true, weapon: { ability: 'STR', damage_dice: '1d8', range: { normal: 20 }, properties: 'finesse' } },
  { name: 'Кольцо', qty: 1, slot: 'ring', worn: true, attuned: 'no' },
  { name: 'Стрелы', qty: -5, weight_lb: -5 },
  { name: 'Латы', qty: 1, slot: 'armor', worn: false, armor: { ac_base: '18', type: 'plate', dex_max: 0, stealth_disadvantage: 'yes' } },
  { name: 'Щит', qty: '2', slot: 'shield', shield: null, magic: 'yes' },
];

// Attacks as a hand-written file may hold them; the attack editor saves none of them anew while
// its form is not changed.
const ATTACKS = [
  { name: { ru: 'Удар' }, ability: 'STR', range: { normal: 20 }, properties: 'finesse', damage_dice: '1D8', attack_bonus_misc: '2', proficient: 'yes' },
  { name: 'Старый', attack_bonus: 5, damage_formula: '1D8+3', notes: null },
];

function hostile() {
  return character((d) => {
    withHostileValues(d);
    delete d.proficiencies.tools;
    d.spells.spells_prepared = { a: 1 };
    d.spells.cantrips_known = 5;
    d.features = [{ name: 'Ярость', uses: { max: -5, current: 2, recovery: 'long_rest' } }];
    d.inventory.items = ITEMS;
    d.inventory.coins = { cp: 'x', gp: 3, note: 'в сапоге' };
    d.attacks = ATTACKS;
  });
}

// [what the player does, the paths it writes with their values]
const EDITS = [
  ['adds a language chip', async (page) => {
    await page.click('#languages-chips .chip-add');
    await page.fill('#languages-chips .chips__input', 'Драконий');
    await page.press('#languages-chips .chips__input', 'Enter');
  }, [['languages', ['Общий', 'Эльфийский', 'Драконий']]]],
  ['adds a tool chip', async (page) => {
    await page.click('#tools-chips .chip-add');
    await page.fill('#tools-chips .chips__input', 'Кости');
    await page.press('#tools-chips .chips__input', 'Enter');
  }, [['proficiencies.tools', ['Кости']]]],
  ['toggles «Действие»', (page) => page.click('#actions-block [data-act="action"]'), [['combat.actions_used.action', true]]],
  ...ITEMS.map((item, i) => ['saves item ' + i + ' in the editor without a change', async (page) => {
    await page.click('#inv-list .inv-item[data-index="' + i + '"] .inv-edit');
    await page.waitForSelector('#item-modal.show');
    await page.click('#item-modal-save');
    await page.waitForSelector('#item-modal:not(.show)', { state: 'attached' });
  }, []]),
  ...ATTACKS.map((attack, i) => ['saves attack ' + i + ' in the editor without a change', async (page) => {
    await page.click('#attacks-tbody .atk-row[data-kind="attack"][data-index="' + i + '"] .atk-edit');
    await page.waitForSelector('#atk-modal.show');
    await page.click('#atk-modal-save');
  }, []]),
  ['adds gold to the purse', async (page) => {
    await page.fill('#coins-input', '2зм');
    await page.click('#coins-add');
  }, [['inventory.coins.gp', 5]]],
  ['edits one item\'s notes', async (page) => {
    await page.click('#inv-list .inv-item[data-index="0"] .inv-edit');
    await page.waitForSelector('#item-modal.show');
    await page.fill('#it-notes', 'заточен');
    await page.click('#item-modal-save');
  }, [['inventory.items.0.notes', 'заточен']]],
];

test('one edit on a hostile stored document writes its own paths; every other value stays as stored', async () => {
  for (const [name, act, paths] of EDITS) {
    const doc = hostile();
    await withSheet(ctx.browser, ctx.server.url, doc, async ({ page }) => {
      await act(page);
      await page.waitForFunction(() => window.__queued > 0);
      await waitSaved(page);
      let expected = doc;
      for (const [path, value] of paths) expected = Patch.withPath(expected, path, value);
      const stored = await page.evaluate(() => localStorage.getItem('nymra.character'));
      assert.deepEqual(JSON.parse(stored), expected, name + ': only its own paths change');
      assert.equal(stored, JSON.stringify(expected), name + ': the stored text is the same byte for byte');
    });
  }
});

test('a long rest refills what it counts as spent and leaves the rest as stored', async () => {
  const doc = hostile();
  await withSheet(ctx.browser, ctx.server.url, doc, async ({ page }) => {
    await page.click('#long-rest-btn');
    await page.click('#confirm-rest');
    await page.waitForFunction(() => window.__queued > 0);
    await waitSaved(page);
    const stored = await storedDoc(page);
    assert.deepEqual(stored.spells.slots, [doc.spells.slots[0], { level: 1, max: 4, current: 4 }, doc.spells.slots[2]],
      'a row without a level the game knows, and a full row, stay as stored');
    assert.deepEqual(stored.features, doc.features, 'uses that count as none spent stay as stored');
    assert.equal(stored.combat.hp.current, 20);
    for (const path of ['combat.conditions', 'skills.arcana', 'identity.xp', 'combat.death_saves', 'spells.spells_prepared', 'spells.cantrips_known']) {
      assert.deepEqual(Patch.getPath(stored, path), Patch.getPath(doc, path), path + ' stays as stored');
    }
    assert.equal(stored.combat.hp.source, 'хитрость', 'a member of the hit points the sheet does not know stays');
    assert.equal(Patch.getPath(stored, 'combat.actions_used'), undefined, 'an absent part stays absent');
  });
});

test('stored values the sheet acts on count as it shows them', async () => {
  await withSheet(ctx.browser, ctx.server.url, hostile(), async ({ page }) => {
    assert.equal(await text(page, '[data-skill="arcana"] .prof-row__total'), '+7', '"Expertise" counts as expertise');
    const counter = '#features-list [data-uses="0"]';
    assert.equal(await text(page, counter), '0/0', 'uses {max: −5, current: 2} count within bounds');
    assert.match(await page.getAttribute(counter, 'data-stored-warning'), /записано «-5» — не меньше 0; считается 0/);
    await page.click(counter, { modifiers: ['Shift'] });
    assert.equal(await page.evaluate(() => window.__queued), 0, 'Shift-click on a full counter changes nothing');
  });
});

test('a value stored more than once shows as one chip, and its cross takes every copy', async () => {
  const doc = character((d) => { d.languages = ['Общий', 'Эльфийский', 'Общий', 5, 'Общий', 5]; });
  await withSheet(ctx.browser, ctx.server.url, doc, async ({ page }) => {
    const chips = () => page.$$eval('#languages-chips .chip__text', (nodes) => nodes.map((n) => n.textContent));
    await page.waitForSelector('#languages-chips .chip');
    assert.deepEqual(await chips(), ['Общий', 'Эльфийский', '5'], 'each stored value once, in the order of its first copy');

    const remove = async (shown) => {
      const queued = await page.evaluate(() => window.__queued);
      await page.click(`#languages-chips .chip:has(.chip__text:text-is("${shown}")) .chip__del`);
      await page.waitForFunction((before) => window.__queued > before, queued);
      await waitSaved(page);
      return storedDoc(page);
    };
    let stored = await remove('Общий');
    assert.deepEqual(stored, Patch.withPath(doc, ['languages'], ['Эльфийский', 5, 5]), 'every «Общий» goes, nothing else changes');
    assert.deepEqual(await chips(), ['Эльфийский', '5']);
    stored = await remove('5');
    assert.deepEqual(stored.languages, ['Эльфийский'], 'a value that is not a text goes with all its copies too');
  });
});
