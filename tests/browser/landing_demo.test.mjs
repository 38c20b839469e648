// The landing page's demonstration in chromium: the hero's d20, the lab's rolls in text mode
// (WebGL off, faces fixed through the page's random source), casts and slots, the hit-die heal,
// equipment, the history's limit, 3D dice with the real kit, and nothing of it reaching /play.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { pauseClock, NO_WEBGL, REFUSED_REQUESTS, useServerAndBrowser, withPage } from '../support/browser.mjs';
import { routeStandIns } from '../support/landing_stand_ins.mjs';

const SAMPLE = fs.readFileSync(new URL('../support/sample_character.json', import.meta.url), 'utf8');

// No WebGL, and a random source the test feeds: each number of window.__rand is used once,
// then 0.5 (the middle face).
const FED_RANDOM = () => {
  window.__rand = [];
  Math.random = () => (window.__rand.length ? window.__rand.shift() : 0.5);
};
const TEXT_MODE = [NO_WEBGL, FED_RANDOM];

const ctx = useServerAndBrowser({}, { webgl: true });

// The landing page on chromium `on` (the plain one unless given); with `clock`, on the test's
// clock (time flows until the test pauses it).
function withDemo({ on = ctx.browser, init = TEXT_MODE, reducedMotion, blockEngines = false, clock = false }, body) {
  return withPage(on, ctx.server.url + '/', {
    ignoreErrors: REFUSED_REQUESTS,
    beforeLoad: init,
    context: { serviceWorkers: 'block', reducedMotion },
    setup: async (context) => {
      await routeStandIns(context);
      if (blockEngines) await context.route(/\/dice_tray\.js$/, (route) => route.fulfill({ status: 404, body: '' }));
      if (clock) await context.clock.install();
    },
  }, body);
}

const waitLab = (page) => page.waitForSelector('.demo-lab--live');
const historyRows = (page) => page.$$eval('[data-demo-log] .roll-log__item', (items) => items.map((li) => [
  li.querySelector('.roll-log__label').textContent, // A natural 20 or 1 adds a badge after the formula's text: only the text counts here.
  li.querySelector('.roll-log__formula').firstChild.textContent.trim(),
  li.querySelector('.roll-log__result').textContent,
]));
const countRows = (page, n) => page.waitForFunction((k) => document.querySelectorAll('[data-demo-log] .roll-log__item').length === k, n);
const tab = (page, id) => page.click(`[data-demo-tab="${id}"]`);
const toast = (page) => page.textContent('[data-demo-toast]');

test('the hero die settles on the d20 with its headline; without motion it settles at once', async () => {
  await withDemo({ init: () => { Math.random = () => 0.999; }, clock: true }, async ({ page }) => {
    // The roll lasts 842 ms of the page's time: the paused clock holds it until it is read.
    await pauseClock(page);
    await page.click('[data-dice-button]');
    assert.equal(await page.getAttribute('[data-dice-stage]', 'data-state'), 'rolling');
    assert.equal(await page.textContent('[data-dice-kicker]'), 'Катится…');
    assert.equal(await page.isDisabled('[data-dice-button]'), true);
    await page.clock.runFor(841);
    assert.equal(await page.getAttribute('[data-dice-stage]', 'data-state'), 'rolling', 'still rolling 1 ms before it settles');
    await page.clock.runFor(1);
    assert.equal(await page.getAttribute('[data-dice-stage]', 'data-state'), 'crit');
    assert.deepEqual(await page.$eval('[data-dice-stage]', (s) => [s.querySelector('[data-dice-value]').textContent,
      s.querySelector('[data-dice-headline]').textContent, s.querySelector('[data-dice-kicker]').textContent]), ['20', 'Критический успех!', 'Результат d20']);
    assert.equal(await page.isDisabled('[data-dice-button]'), false);
  });
  await withDemo({ init: () => { Math.random = () => 0; }, reducedMotion: 'reduce' }, async ({ page }) => {
    await page.click('[data-dice-button]');
    assert.deepEqual(await page.$eval('[data-dice-stage]', (s) => [s.dataset.state, s.querySelector('[data-dice-value]').textContent,
      s.querySelector('[data-dice-headline]').textContent]), ['fail', '1', 'Критический провал']);
  });
});

test('without the dice engine the lab keeps its paragraph and the hero die still rolls', async () => {
  await withDemo({ blockEngines: true, reducedMotion: 'reduce', init: () => { Math.random = () => 0.3; } }, async ({ page }) => {
    await page.waitForFunction(() => window.NymraDemo);
    assert.equal(await page.$('.demo-lab--live'), null);
    assert.match(await page.textContent('[data-demo-lab]'), /Открыть Nymra/);
    await page.click('[data-dice-button]');
    assert.equal(await page.textContent('[data-dice-value]'), '7');
    assert.equal(await page.textContent('[data-dice-headline]'), '7');
  });
});

test('text mode: saves, skills and attacks roll into the text line and the history; repeat, clear, and ten entries at most', async () => {
  await withDemo({}, async ({ page }) => {
    await waitLab(page);
    await page.waitForFunction(() => !document.getElementById('demo-dice-text').hidden);
    assert.equal(await page.isHidden('#demo-dice-box'), true);
    assert.equal(await page.textContent('#demo-dice-text'), 'Нажми спасбросок, навык, атаку или заклинание — кубик упадёт сюда.');
    assert.equal(await page.textContent('[data-demo-log]'), 'Брось спасбросок, навык, атаку или заклинание.');
    assert.equal(await page.isDisabled('[data-demo-reroll]'), true);

    await tab(page, 'saves');
    assert.equal(await page.isHidden('[data-demo-panel="combat"]'), true);
    await page.evaluate(() => { window.__rand.push(0.9); });
    await page.click('[data-demo-save="4"]');
    await countRows(page, 1);
    assert.equal(await page.textContent('#demo-dice-text'), 'Спас. Мудрость → 21 (1d20+2)');
    await page.click('[data-demo-skill="1"]');
    await countRows(page, 2);
    assert.deepEqual(await historyRows(page), [['Атлетика', '1d20+5', '16'], ['Спас. Мудрость', '1d20+2', '21']]);

    // Quick clicks on a hit and its damage roll once each, in click order.
    await tab(page, 'combat');
    await page.evaluate(() => { document.querySelector('[data-demo-hit="1"]').click(); document.querySelector('[data-demo-dmg="1"]').click(); });
    await countRows(page, 4);
    assert.deepEqual((await historyRows(page)).slice(0, 2), [['Кинжал — урон', '1d4+3', '6'], ['Кинжал — попадание', '1d20+5', '16']]);

    await page.click('[data-demo-reroll]');
    await countRows(page, 5);
    assert.deepEqual((await historyRows(page))[0], ['Кинжал — урон', '1d4+3', '6']);

    // Eleven rolls in all keep the ten newest: the first save drops out.
    for (let i = 0; i < 6; i++) await page.click('[data-demo-hit="0"]');
    await page.waitForFunction(() => [...document.querySelectorAll('[data-demo-log] .roll-log__item')]
      .filter((li) => li.textContent.startsWith('Лёгкий')).length === 6);
    const kept = await historyRows(page);
    assert.equal(kept.length, 10);
    assert.deepEqual(kept.at(-1), ['Атлетика', '1d20+5', '16']);

    await page.click('[data-demo-clear]');
    assert.equal(await page.textContent('[data-demo-log]'), 'Брось спасбросок, навык, атаку или заклинание.');
    assert.equal(await page.isDisabled('[data-demo-reroll]'), true);
    assert.equal(await page.textContent('#demo-dice-text'), 'Нажми спасбросок, навык, атаку или заклинание — кубик упадёт сюда.');
  });
});

test('the crit toggle doubles the damage dice and lets go after the damage roll; advantage rolls two d20', async () => {
  await withDemo({}, async ({ page }) => {
    await waitLab(page);
    await page.click('[data-demo-toggle="crit"]');
    await page.click('[data-demo-dmg="0"]');
    await countRows(page, 1);
    assert.deepEqual((await historyRows(page))[0].slice(0, 2), ['Лёгкий арбалет — урон', '2d8+2']);
    await page.waitForFunction(() => document.querySelector('[data-demo-toggle="crit"]').getAttribute('aria-pressed') === 'false');
    await page.click('[data-demo-toggle="advantage"]');
    await page.click('[data-demo-hit="0"]');
    await countRows(page, 2);
    assert.deepEqual((await historyRows(page))[0].slice(0, 2), ['Лёгкий арбалет — попадание', '2d20kh1+4']);
  });
});

test('casts: the pact slot pays one first-level cast, then the no-slots toast; the counter restores it; cantrips and utility spells toast', async () => {
  await withDemo({ clock: true }, async ({ page }) => {
    await waitLab(page);
    await tab(page, 'spells');
    assert.equal(await page.textContent('[data-demo-slots]'), '1 / 1');
    await page.click('[data-demo-cast="2"]');
    await countRows(page, 1);
    assert.deepEqual((await historyRows(page))[0].slice(0, 2), ['Адское возмездие — урон', '2d10']);
    assert.equal(await page.textContent('[data-demo-slots]'), '0 / 1');
    await page.click('[data-demo-cast="2"]');
    assert.equal(await toast(page), 'Нет ячеек заклинаний — нужен отдых.');
    // Rolls happen in click order: a reroll after the refused cast is the second row only if
    // the refused cast rolled nothing.
    await page.click('[data-demo-reroll]');
    await countRows(page, 2);
    assert.deepEqual((await historyRows(page)).map((row) => row[0]), ['Адское возмездие — урон', 'Адское возмездие — урон'],
      'nothing rolled without a slot');
    await page.click('[data-demo-cast="3"]');
    assert.equal(await toast(page), 'Нет ячеек заклинаний — нужен отдых.');

    await page.click('[data-demo-slots]');
    assert.equal(await page.textContent('[data-demo-slots]'), '1 / 1');
    assert.equal(await toast(page), 'Ячейки заклинаний восстановлены.');
    await page.click('[data-demo-cast="3"]');
    assert.equal(await toast(page), 'Защита от добра и зла — сотворено, ячейка потрачена.');
    assert.equal(await page.textContent('[data-demo-slots]'), '0 / 1');
    await page.click('[data-demo-cast="0"]');
    assert.equal(await toast(page), 'Верный удар — заговор сотворён.');
    assert.equal(await page.textContent('[data-demo-slots]'), '0 / 1');

    await page.click('[data-demo-spell-more="0"]');
    assert.match(await page.textContent('[data-demo-spell-body="0"]'), /Время: 1 действие · Дистанция: 30 футов · Длительность: Концентрация, до 1 раунда/);
    assert.equal(await page.textContent('[data-demo-spell-more="0"]'), 'Свернуть');
    await page.click('[data-demo-spell-more="0"]');
    assert.equal(await page.isHidden('[data-demo-spell-body="0"]'), true);
    // The toast goes 2.6 s after its latest message.
    await page.clock.fastForward(2600);
    assert.equal(await page.isHidden('[data-demo-toast]'), true);
  });
});

test('hit points: quick buttons within 0-10, a hit die heals by its own roll and never above the maximum', async () => {
  await withDemo({}, async ({ page }) => {
    await waitLab(page);
    const hp = () => page.textContent('[data-demo-hp]');
    await page.click('[data-demo-hp-delta="-1"]');
    assert.equal(await hp(), '9');
    await page.evaluate(() => { window.__rand.push(0.99); }); // an 8 on the d8: 8 + 2 = 10 → still 10
    await page.click('[data-demo-hit-die]');
    await countRows(page, 1);
    assert.equal(await hp(), '10');
    assert.deepEqual((await historyRows(page))[0], ['Кость здоровья', '1d8+2', '10']);

    for (let i = 0; i < 3; i++) await page.click('[data-demo-hp-delta="-5"]');
    assert.equal(await hp(), '0');
    assert.equal(await page.getAttribute('[data-demo-hp-bar]', 'style'), 'width: 0%;');
    assert.equal(await page.$eval('[data-demo-hp]', (el) => el.classList.contains('demo-low')), true);
    // An attack queued before the hit die does not heal; the hit die's own 5 + 2 does.
    await page.evaluate(() => { document.querySelector('[data-demo-hit="0"]').click(); document.querySelector('[data-demo-hit-die]').click(); });
    await countRows(page, 3);
    assert.equal(await hp(), '7');
    await page.click('[data-demo-hp-full]');
    assert.equal(await hp(), '10');
    await page.click('[data-demo-hp-delta="5"]');
    assert.equal(await hp(), '10');
  });
});

test('equipment, conditions, the turn and the level button', async () => {
  await withDemo({}, async ({ page }) => {
    await waitLab(page);
    await tab(page, 'inv');
    const ac = () => page.$eval('.demo-ac', (el) => [el.querySelector('[data-demo-ac]').textContent, el.querySelector('[data-demo-ac-note]').textContent]);
    assert.deepEqual(await ac(), ['13', '11 + Лов (кожаный доспех)']);
    await page.click('[data-demo-equip="leather"]');
    assert.deepEqual(await ac(), ['12', '10 + Лов (без доспеха)']);
    assert.equal(await page.textContent('[data-demo-equip="leather"]'), 'Одеть');
    await page.click('[data-demo-equip="dagger"]');
    await tab(page, 'combat');
    assert.equal(await page.isHidden('[data-demo-attack="dagger"]'), true);
    assert.equal(await page.isVisible('[data-demo-attack="crossbow"]'), true);

    await page.click('[data-demo-condition] >> nth=2');
    assert.equal(await page.getAttribute('[data-demo-condition] >> nth=2', 'aria-pressed'), 'true');
    await page.check('[data-demo-turn] >> nth=0');
    await page.check('[data-demo-turn] >> nth=2');
    await page.click('[data-demo-end-turn]');
    assert.deepEqual(await page.$$eval('[data-demo-turn]', (boxes) => boxes.map((b) => b.checked)), [false, false, false]);
    await page.fill('[data-demo-concentration]', 'Защита от добра и зла');
    await page.click('[data-demo-concentration-reset]');
    assert.equal(await page.inputValue('[data-demo-concentration]'), '');
    await tab(page, 'stats');
    await page.click('[data-demo-level]');
    assert.equal(await toast(page), 'Откроется окно повышения уровня');
  });
});

test('nothing of the demonstration is stored or read: the sheet afterwards has its own empty history', async () => {
  await withDemo({
    init: [() => { window.__NYMRA_MODE_OVERRIDE__ = { isPWA: true }; }, NO_WEBGL],
  }, async ({ page }) => {
    await page.evaluate((doc) => {
      localStorage.setItem('nymra.character', doc);
      sessionStorage.setItem('nymra.diceTray.modifiers', JSON.stringify({ advantage: true, disadvantage: false, crit: false }));
    }, SAMPLE);
    await page.reload();
    await waitLab(page);
    // The sheet's stored modifiers do not reach the demonstration's tray.
    assert.deepEqual(await page.$$eval('[data-demo-toggle]', (t) => t.map((x) => x.getAttribute('aria-pressed'))), ['false', 'false', 'false']);
    await page.click('[data-demo-toggle="crit"]');
    await page.click('[data-demo-dmg="0"]');
    await tab(page, 'saves');
    await page.click('[data-demo-save="0"]');
    await countRows(page, 2);
    assert.equal((await historyRows(page))[0][1], '1d20+3', 'no advantage from the sheet');
    assert.deepEqual(await page.evaluate(() => [Object.keys(sessionStorage), Object.keys(localStorage)]),
      [['nymra.diceTray.modifiers'], ['nymra.character']]);
    assert.equal(await page.evaluate(() => sessionStorage.getItem('nymra.diceTray.modifiers')), JSON.stringify({ advantage: true, disadvantage: false, crit: false }));

    await page.goto(ctx.server.url + '/play');
    await page.waitForFunction(() => document.title.endsWith('· Лист персонажа'));
    assert.equal(await page.textContent('#roll-log-list'), 'Пока пусто');
  });
});

test('3D dice with the real kit: the lab shows the dice box and a throw fills the history', async () => {
  await withDemo({ on: ctx.glBrowser, init: null }, async ({ page }) => {
    await waitLab(page);
    await page.waitForSelector('#demo-dice-box canvas');
    assert.equal(await page.isVisible('#demo-dice-box'), true);
    assert.equal(await page.isHidden('#demo-dice-text'), true);
    await tab(page, 'saves');
    await page.click('[data-demo-save="0"]');
    await page.waitForFunction(() => document.querySelectorAll('[data-demo-log] .roll-log__item').length === 1);
    const [[label, formula, total]] = await historyRows(page);
    assert.deepEqual([label, formula], ['Спас. Сила', '1d20+3']);
    assert.ok(Number(total) >= 4 && Number(total) <= 23, total);
  });
});

// Words of the tab titles and subtitles that the layout split across two lines.
const splitTabWords = (page) => page.$$eval('.demo-tab__title, .demo-tab__sub', (els) => els.flatMap((el) => {
  const text = el.firstChild;
  const split = [];
  let at = 0;
  for (const word of text.textContent.split(' ')) {
    const range = document.createRange();
    range.setStart(text, at);
    range.setEnd(text, at + word.length);
    if (new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size > 1) split.push(word);
    at += word.length + 1;
  }
  return split;
}));

test('the lab on a desktop screen and on a phone: no tab word is split; the tray is in view after a roll and the intro says where', async () => {
  const screens = [[1440, 900, 'справа'], [1024, 768, 'справа'], [390, 844, 'у нижнего края экрана']];
  for (const [width, height, where] of screens) {
    await withDemo({}, async ({ page }) => {
      await page.setViewportSize({ width, height });
      await waitLab(page);
      assert.deepEqual(await splitTabWords(page), [], `${width} px`);
      const intro = await page.$eval('#demo .lead', (p) => p.innerText);
      assert.ok(intro.includes(`кубы падают в лоток ${where}.`), `${width} px: ${intro}`);

      // The first saving throw, scrolled to the middle of the screen as a reader would have it.
      await tab(page, 'saves');
      const row = page.locator('[data-demo-panel="saves"] .demo-row').first();
      await row.evaluate((el) => el.scrollIntoView({ block: 'center' }));
      await row.click();
      await countRows(page, 1);
      const seen = await page.evaluate(() => {
        const box = ['#demo-dice-box', '#demo-dice-text'].map((s) => document.querySelector(s)).find((el) => !el.hidden);
        const rows = document.querySelectorAll('[data-demo-panel="saves"] .demo-row');
        const r = box.getBoundingClientRect();
        const clicked = rows[0].getBoundingClientRect();
        const log = document.querySelector('[data-demo-log] .roll-log__item').getBoundingClientRect();
        return { top: r.top, bottom: r.bottom, logTop: log.top, logBottom: log.bottom, rowBottom: clicked.bottom, trayTop: document.querySelector('.demo-tray').getBoundingClientRect().top, height: innerHeight };
      });
      assert.ok(seen.top >= 0 && seen.bottom <= seen.height, `${width} px: the dice area at ${seen.top}-${seen.bottom} of ${seen.height}`);
      if (width < 900) {
        assert.ok(seen.logTop >= 0 && seen.logBottom <= seen.height, `${width} px: the new history entry at ${seen.logTop}-${seen.logBottom}`);
        assert.ok(seen.rowBottom <= seen.trayTop, `${width} px: the docked tray leaves the row in view`);
      }
    });
  }
});
