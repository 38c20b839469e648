// The play sheet in chromium: browser mode with the character in local storage, and desktop
// mode against a stand-in bridge object.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { initScript, useServerAndBrowser, withPage } from '../support/browser.mjs';
import { withSheet, counters, storedDoc } from '../support/sheet_browser.mjs';

const SAMPLE = fs.readFileSync(new URL('../support/sample_character.json', import.meta.url), 'utf8');
const SAVED_RE = /^✓ Лист сохранён в \d\d:\d\d$/;

const ctx = useServerAndBrowser({
  routes: { '/wizard': (req, res) => { res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }); res.end('<title>wizard stand-in</title>'); } },
});

function withName(name, identity = {}) {
  const doc = JSON.parse(SAMPLE);
  Object.assign(doc.identity, identity, { name });
  return JSON.stringify(doc);
}

// Pages that go on to the wizard or show a load error never get ready to save: no wait.
// `ignoreErrors` names the one line a load failure is expected to log.
const withStored = ({ query = '', stored = { 'nymra.character': SAMPLE }, ignoreErrors }, body) =>
  withSheet(ctx.browser, ctx.server.url, undefined, { query, storage: stored, ready: false, ignoreErrors }, body);

async function renameTo(page, name) {
  await page.click('#char-name');
  await page.keyboard.press('Control+A');
  await page.keyboard.type(name);
  await page.keyboard.press('Enter');
}

test('browser mode: the stored character opens with its name and Russian sub-line; an edit is saved 800 ms later', async () => {
  await withStored({}, async ({ page }) => {
    await page.waitForFunction(() => document.querySelector('#char-sub').textContent.includes('Эльф'));
    assert.equal(await page.textContent('#char-name'), 'Мира Тенистая');
    assert.equal(await page.title(), 'Мира Тенистая · Лист персонажа');
    assert.equal(await page.textContent('#char-sub'), 'Эльф · 3 уровень · Волшебник · Мудрец · БМ +2');
    assert.equal(await page.textContent('#char-sub b'), '3 уровень');

    // Times are taken in the page, so a slow test machine cannot blur them.
    await page.evaluate(() => {
      window.__writesAt = [];
      const setItem = Storage.prototype.setItem;
      Storage.prototype.setItem = function (key, value) {
        if (key === 'nymra.character') window.__writesAt.push(performance.now());
        return setItem.call(this, key, value);
      };
      document.addEventListener('keydown', () => { window.__lastKeyAt = performance.now(); }, true);
    });
    await renameTo(page, 'Ария');
    await page.waitForFunction((re) => new RegExp(re).test(document.querySelector('#save-status').textContent), SAVED_RE.source);
    const { writesAt, lastKeyAt } = await page.evaluate(() => ({ writesAt: window.__writesAt, lastKeyAt: window.__lastKeyAt }));
    assert.equal(writesAt.length, 1, 'one write for the edit');
    assert.ok(writesAt[0] - lastKeyAt >= 750, `nothing is written before 800 ms (written after ${writesAt[0] - lastKeyAt} ms)`);
    assert.equal(await page.getAttribute('#save-status', 'class'), 'save-status saved');
    const doc = await storedDoc(page);
    assert.equal(doc.identity.name, 'Ария');
    assert.deepEqual(doc.sealed_extra, { kept: true }, 'unknown members survive the save');
    assert.equal(await page.title(), 'Ария · Лист персонажа');

    // Escape puts the stored name back and queues nothing.
    const before = await counters(page);
    await page.click('#char-name');
    await page.keyboard.type(' и ещё');
    await page.keyboard.press('Escape');
    assert.equal(await page.textContent('#char-name'), 'Ария');
    assert.deepEqual(await counters(page), before, 'Escape queues no save');
    assert.equal((await storedDoc(page)).identity.name, 'Ария');
  });
});

test('an edit made just before the page is left is not lost', async () => {
  await withStored({}, async ({ page }) => {
    await page.waitForSelector('#char-sub b');
    await renameTo(page, 'Перед уходом');
    await page.evaluate(() => window.NymraSheet.navigate('/wizard?mode=levelup'));
    await page.waitForURL(/\/wizard\?mode=levelup$/);
    assert.equal((await storedDoc(page)).identity.name, 'Перед уходом', 'the sheet flushes before its own navigation');

    await page.goto(ctx.server.url + '/play.html');
    await page.waitForSelector('#char-sub b');
    await renameTo(page, 'Перед перезагрузкой');
    await page.reload();
    await page.waitForSelector('#char-sub b');
    assert.equal(await page.textContent('#char-name'), 'Перед перезагрузкой', 'a reload writes the pending save on page hide');
  });
});

test('no character opens the creation wizard; a damaged one is kept and the player told first; after the wizard a block instead', async () => {
  for (const stored of [{}, { 'nymra.character': '{"identity":{},"stats":{}}' }, { 'nymra.character': '{"combat":{},"identity":{},"stats":{}}' }]) {
    await withStored({ stored }, async ({ page }) => {
      if (stored['nymra.character']) {
        await page.waitForSelector('.nymra-modal.show');
        assert.equal(await page.textContent('.nymra-modal.show .modal__title'), 'Персонаж повреждён');
        assert.match(await page.textContent('.nymra-modal.show .modal__body'), /копия сохранена как «nymra\.character\.damaged»/i);
        assert.match(await page.textContent('.nymra-modal.show .modal__body'),
          /^Сохранённый персонаж не открывается: в нём нет (хитов, костей здоровья, спасбросков от смерти|хитов, костей здоровья, спасбросков от смерти, сведений о личности, характеристик)\./,
          'the reason in the player\'s words, not the program\'s');
        assert.equal(await page.evaluate(() => localStorage.getItem('nymra.character.damaged')), stored['nymra.character']);
        assert.match(page.url(), /\/play\.html$/, 'the wizard waits for the answer');
        await page.click('.nymra-modal.show .modal__foot button');
      }
      await page.waitForURL(/\/wizard\?mode=create$/);
      assert.equal(await page.title(), 'wizard stand-in');
    });
  }

  await withStored({ query: '?from=wizard', stored: {} }, async ({ page }) => {
    await page.waitForSelector('.load-error');
    assert.equal(await page.textContent('.load-error'), 'Визард завершился, но персонаж не сохранился. Проверьте логи сервера.');
    assert.match(page.url(), /\/play\.html\?from=wizard$/);
  });

  await withStored({ stored: { 'nymra.character': '{' }, ignoreErrors: /^Не удалось загрузить персонажа: Error: corrupt\n/ }, async ({ page }) => {
    await page.waitForSelector('.load-error');
    assert.equal(await page.textContent('.load-error'), 'Ошибка загрузки персонажа: corrupt. Запусти сервер: node server.mjs.');
    assert.equal(await page.textContent('.load-error code'), 'node server.mjs');
    assert.equal(await page.textContent('#save-status'), '⚠ Персонаж не загружен');
    await page.click('#char-menu-btn');
    assert.equal(await page.isVisible('#char-menu-reset'), true, 'the menu still offers a new character');
  });
});

test('older stored forms are brought up to date at load and saved without an edit', async () => {
  const doc = JSON.parse(SAMPLE);
  doc.inventory = {
    items: [
      { name: 'Gold', qty: 15 },
      { name: ' длинный меч', qty: 2, weight_lb: 0, worn: true, notes: 'фамильный' },
      { name: 'Кинжал', qty: 1, slot: 'weapon', weapon: { properties: ['Finesse', 'Light', 'Thrown'] } },
      { name: 'Копьё', qty: 1, slot: '', weapon: null, armor: null, shield: null },
    ],
  };
  await withStored({ stored: { 'nymra.character': JSON.stringify(doc) } }, async ({ page }) => {
    await page.waitForFunction((re) => new RegExp(re).test(document.querySelector('#save-status').textContent), SAVED_RE.source);
    await page.waitForFunction(() => JSON.parse(localStorage.getItem('nymra.character')).inventory.items.some((i) => i.slot === 'weapon' && i.weapon && i.weapon.damage_dice === '1d8'));
    const saved = await storedDoc(page);
    assert.deepEqual(saved.inventory.coins, { cp: 0, sp: 0, ep: 0, gp: 15, pp: 0 });
    const [sword, dagger, spear] = saved.inventory.items;
    assert.equal(saved.inventory.items.length, 3);
    assert.deepEqual([spear.slot, spear.weapon], ['', null], 'an item kept as other gear stays so');
    assert.deepEqual([sword.slot, sword.weight_lb, sword.qty, sword.worn, sword.notes, sword.weapon.properties],
      ['weapon', 3, 2, true, 'фамильный', ['versatile']]);
    assert.deepEqual(dagger.weapon.properties, ['finesse', 'light', 'thrown']);
  });
});

test('after a level-up the banner shows once and the address loses its query', async () => {
  await withStored({ query: '?from=wizard&levelup=ok' }, async ({ page }) => {
    await page.waitForSelector('.banner--levelup');
    assert.match(await page.textContent('.banner--levelup'), /^Уровень повышен\./);
    assert.equal(new URL(page.url()).search, '');
    await page.click('.banner--levelup .banner__close');
    assert.equal(await page.$('.banner--levelup'), null);
  });
});

test('a name with markup shows as text, and leaving it untouched saves nothing', async () => {
  const evil = '<img src=x onerror="window.__pwned=1">Зло  и  тьма';
  await withStored({ stored: { 'nymra.character': withName(evil, { race: 'constructor' }) } }, async ({ page }) => {
    await page.waitForSelector('#char-sub b');
    assert.equal(await page.textContent('#char-name'), evil);
    assert.match(await page.textContent('#char-sub'), /^constructor · 3 уровень · /, 'an unknown race shows its id');
    assert.equal(await page.$('.topbar img'), null);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);

    await page.waitForFunction(() => typeof window.nymraQueueSave === 'function');
    await page.click('#char-name');
    await page.keyboard.press('Tab');
    assert.deepEqual(await counters(page), { writes: 0, queued: 0 }, 'an untouched name queues no save');
    assert.equal(await page.textContent('#save-status'), '✓ Сохранено');
    assert.equal((await storedDoc(page)).identity.name, evil);
  });
});

test('theme picker switches among the five themes and the choice survives a reload', async () => {
  await withStored({}, async ({ page }) => {
    await page.waitForSelector('#char-sub b');
    assert.equal(await page.getAttribute('html', 'data-theme'), 'witchlight');
    await page.click('#theme-picker-btn');
    await page.waitForSelector('#theme-picker-modal.show');
    const cards = await page.$$eval('.theme-card', (els) => els.map((e) => [e.dataset.themeId, e.textContent.trim(), e.classList.contains('theme-card--active')]));
    assert.deepEqual(cards, [
      ['witchlight', 'Колдовской огонёк', true], ['light', 'Светлая', false], ['dark', 'Тёмная', false],
      ['parchment', 'Пергамент', false], ['nymra-feathers', 'Перья Нымра', false],
    ]);
    const swatch = await page.$eval('.theme-card[data-theme-id="dark"] .theme-card__swatch--bg', (e) => getComputedStyle(e).backgroundColor);
    assert.equal(swatch, 'rgb(26, 21, 48)', 'a card shows its own theme colours');

    for (const [id, bg] of [['parchment', 'rgb(236, 225, 196)'], ['dark', 'rgb(26, 21, 48)']]) {
      await page.click(`.theme-card[data-theme-id="${id}"]`);
      assert.equal(await page.getAttribute('html', 'data-theme'), id);
      assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), bg);
      assert.equal(await page.getAttribute(`.theme-card[data-theme-id="${id}"]`, 'class'), 'theme-card theme-card--active');
    }
    await page.keyboard.press('Escape');
    assert.equal(await page.$('#theme-picker-modal.show'), null);
    await page.reload();
    await page.waitForSelector('#char-sub b');
    assert.equal(await page.getAttribute('html', 'data-theme'), 'dark');
    assert.equal(await page.evaluate(() => localStorage.getItem('nymra-theme')), 'dark');
  });
});

test('modal dialogs: answers, escaping, keys', async () => {
  await withStored({}, async ({ page }) => {
    await page.waitForSelector('#char-sub b');
    const ask = (fn) => page.evaluate(fn);
    const answer = (kind, options) => page.evaluate(([k, o]) => { window.__answer = window.NymraModal[k](o); }, [kind, options]);
    const result = () => page.evaluate(() => window.__answer);

    await answer('alert', { title: 'Т', message: '<b>жирный</b>' });
    assert.equal(await page.textContent('.nymra-modal .modal__body p'), '<b>жирный</b>');
    assert.equal(await page.$('.nymra-modal .modal__body b'), null);
    assert.equal(await page.textContent('.nymra-modal .modal__title'), 'Т');
    await page.keyboard.press('Escape');
    assert.equal(await result(), true);
    assert.equal(await page.$('.nymra-modal'), null);

    for (const close of ['backdrop', 'x', 'escape']) {
      await answer('confirm', { message: 'да?' });
      if (close === 'backdrop') await page.mouse.click(5, 5);
      if (close === 'x') await page.click('.nymra-modal .modal__close');
      if (close === 'escape') await page.keyboard.press('Escape');
      assert.equal(await result(), false, close);
    }

    await answer('confirm', { message: 'удалить?', okLabel: 'Удалить', danger: true });
    await page.keyboard.press('Enter');
    assert.notEqual(await page.$('.nymra-modal'), null, 'Enter does nothing without a primary button');
    assert.equal(await page.getAttribute('.nymra-modal [data-modal-btn="1"]', 'class'), 'btn btn--danger');
    await page.click('.nymra-modal [data-modal-btn="1"]');
    assert.equal(await result(), true);

    await answer('confirm', {});
    await page.keyboard.press('Enter');
    assert.equal(await result(), true, 'Enter takes the primary button');

    // The page's own dialogs: Escape closes every open one.
    await ask(() => { document.getElementById('theme-picker-modal').classList.add('show'); document.getElementById('reset-confirm-modal').classList.add('show'); });
    await page.keyboard.press('Escape');
    assert.equal(await page.$$eval('.modal-backdrop.show', (els) => els.length), 0);
  });
});

test('tooltips: shown from data-tip as text, placed inside the window, hidden on leave and scroll', async () => {
  await withStored({}, async ({ page }) => {
    await page.waitForSelector('#char-sub b');
    await page.hover('#theme-picker-btn');
    await page.waitForSelector('.nymra-tooltip');
    const first = await page.$eval('.nymra-tooltip', (t) => ({ id: t.id, text: t.textContent, role: t.getAttribute('role') }));
    assert.deepEqual(first, { id: 'nymra-tooltip-1', text: 'Выбор темы', role: 'tooltip' });
    assert.equal(await page.getAttribute('#theme-picker-btn', 'aria-describedby'), 'nymra-tooltip-1');
    const place = await page.evaluate(() => {
      const a = document.getElementById('theme-picker-btn').getBoundingClientRect();
      const t = document.querySelector('.nymra-tooltip').getBoundingClientRect();
      return { below: t.top >= a.bottom, right: window.innerWidth - t.right };
    });
    assert.ok(place.below, 'an anchor near the top gets its tooltip below');
    assert.ok(place.right >= 3.5, 'the tooltip stays inside the window');

    await page.hover('#char-name');
    assert.equal(await page.$('.nymra-tooltip'), null);
    await page.hover('#char-menu-btn');
    assert.equal(await page.$eval('.nymra-tooltip', (t) => t.id), 'nymra-tooltip-2');
    await page.evaluate(() => document.getElementById('col-left').dispatchEvent(new Event('scroll')));
    assert.equal(await page.$('.nymra-tooltip'), null);

    await page.evaluate(() => {
      const b = document.createElement('b');
      b.setAttribute('data-tip', '<i>не разметка</i>');
      b.id = 'tip-probe';
      b.textContent = 'probe';
      document.getElementById('col-center').prepend(b);
    });
    await page.hover('#tip-probe');
    assert.equal(await page.$eval('.nymra-tooltip', (t) => t.textContent), '<i>не разметка</i>');
    assert.equal(await page.$('.nymra-tooltip i'), null);
  });
});

// ---- desktop mode against a stand-in bridge ----

function fakeBridge({ doc, loadError = null, saveError = null, deleteError = null }) {
  return [({ doc, loadError, saveError, deleteError }) => {
    window.__calls = [];
    let stored = doc;
    window.__NYMRA__ = {
      invoke(command, args) {
        window.__calls.push([command, args ? JSON.parse(JSON.stringify(args)) : args]);
        if (window.__record) window.__record(command);
        if (command === 'load_character') return loadError ? Promise.reject(loadError) : Promise.resolve(stored);
        if (command === 'save_character') {
          if (saveError) return Promise.reject(saveError);
          stored = args.data;
          return new Promise((ok) => setTimeout(() => ok(null), 50));
        }
        if (command === 'delete_character') return deleteError ? Promise.reject(deleteError) : Promise.resolve(null);
        if (command === 'load_srd_resource') return Promise.reject('srd: no such area');
        return Promise.reject('no session');
      },
      listen: () => Promise.resolve(() => {}),
    };
  }, { doc, loadError, saveError, deleteError }];
}

// The edit and the reset's three clicks in one turn of the page, so the edit's save is still
// queued when the reset starts however slow the machine running the test is.
async function renameThenReset(page, name) {
  await page.evaluate((typed) => {
    const el = document.getElementById('char-name');
    el.focus();
    el.textContent = typed;
    el.blur();
    for (const id of ['char-menu-btn', 'char-menu-reset', 'reset-confirm-yes']) document.getElementById(id).click();
  }, name);
}

// The sheet in desktop mode against fakeBridge(options); `page.commands` lists the commands
// it was asked for.
// `ignoreErrors` names the one line a failure of the bridge is expected to log.
function withDesktop({ ignoreErrors, ...bridge }, body) {
  const log = [];
  return withPage(ctx.browser, ctx.server.url + '/play.html', {
    ignoreErrors,
    setup: (context) => context.exposeFunction('__record', (command) => { log.push(command); }),
    beforeLoad: initScript(...fakeBridge(bridge)),
    afterLoad: (page) => { page.commands = log; },
  }, body);
}


test('desktop: load failures show the store text as text, "not found" opens the wizard', async () => {
  await withDesktop({ loadError: 'io: <b>broken</b> file', ignoreErrors: /^Не удалось загрузить персонажа: Error: io: <b>broken<\/b> file\n/ }, async ({ page }) => {
    await page.waitForSelector('.load-error');
    assert.equal(await page.textContent('.load-error'), 'Ошибка загрузки персонажа: io: <b>broken</b> file.');
    assert.equal(await page.$('.load-error b'), null);
  });
  await withDesktop({ loadError: 'character default not found' }, async ({ page }) => {
    await page.waitForURL(/\/wizard\?mode=create$/);
  });
});

test('desktop: saves through the bridge; a failed save shows the store text; reset drops a queued save', async () => {
  const doc = JSON.parse(SAMPLE);
  await withDesktop({ doc, saveError: 'dpapi: DPAPI: <i>refused</i>' }, async ({ page }) => {
    await page.waitForSelector('#char-sub b');
    await renameTo(page, 'Ошибка');
    await page.waitForFunction(() => document.querySelector('#save-status').classList.contains('error'));
    assert.equal(await page.textContent('#save-status'), '⚠ Не сохранилось: dpapi: DPAPI: <i>refused</i>');
    assert.equal(await page.$('#save-status i'), null);
  });

  await withDesktop({ doc }, async (ok) => {
    await ok.page.waitForSelector('#char-sub b');
    await renameTo(ok.page, 'Новое имя');
    await ok.page.waitForFunction((re) => new RegExp(re).test(document.querySelector('#save-status').textContent), SAVED_RE.source);
    const save = await ok.page.evaluate(() => window.__calls.find((c) => c[0] === 'save_character')[1]);
    assert.equal(save.id, 'default');
    assert.equal(save.data.identity.name, 'Новое имя');

    // An edit, then at once the reset: the queued save must not follow the delete.
    await renameThenReset(ok.page, 'Не сохранять');
    // Once the wizard has loaded, the sheet's page and its timers are gone: whatever it sent
    // (a flush on leaving included) has been recorded.
    await ok.page.waitForURL(/\/wizard\?mode=create$/);
    assert.equal(ok.page.commands.at(-1), 'delete_character', ok.page.commands.join(', '));
    assert.equal(ok.page.commands.filter((c) => c === 'save_character').length, 1);
  });
});

test('desktop: a failed reset shows the store text, stays, and keeps the queued edit', async () => {
  await withDesktop({ doc: JSON.parse(SAMPLE), deleteError: 'io: <u>locked</u>', ignoreErrors: /^Reset failed: io: <u>locked<\/u>$/ }, async ({ page }) => {
    await page.waitForSelector('#char-sub b');
    await renameThenReset(page, 'Сохранится');
    await page.waitForSelector('.nymra-modal');
    assert.equal(await page.textContent('.nymra-modal .modal__title'), 'Не удалось сбросить персонажа');
    assert.equal(await page.textContent('.nymra-modal .modal__body p'), 'io: <u>locked</u>');
    await page.keyboard.press('Escape');
    await page.waitForFunction((re) => new RegExp(re).test(document.querySelector('#save-status').textContent), SAVED_RE.source);
    assert.equal(page.commands.filter((c) => c === 'save_character').length, 1);
    assert.ok(page.commands.indexOf('save_character') > page.commands.indexOf('delete_character'));
    assert.match(page.url(), /\/play\.html$/);
  });
});
