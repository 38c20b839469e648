// The sheet's blocks in chromium, each through the page's own controls: editors commit once
// and Escape never commits, marks never roll, tray entries carry the rules' numbers, values
// survive a reload, a click that changes nothing writes nothing, document texts stay text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { initScript, useServerAndBrowser, withPage } from '../support/browser.mjs';
import { character, editScore, withSheet, storedDoc, counters, trayQueue, waitSaved, text } from '../support/sheet_browser.mjs';

const ctx = useServerAndBrowser({
  routes: { '/wizard': (req, res) => { res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }); res.end('<title>wizard stand-in</title>'); } },
});
const withCharacter = (doc, ...rest) => withSheet(ctx.browser, ctx.server.url, doc, ...rest);

test('abilities, saves and skills: the score editor, marks that never roll, rows that do', async () => {
  const doc = character((d) => { d.stats_bonuses.STR = 2; d.stats.STR = 15; });
  await withCharacter(doc, async ({ page }) => {
    assert.equal(await text(page, '[data-ability="str"] .stat__base'), 'база 15 · бонус +2');
    assert.equal(await text(page, '[data-ability="str"] .stat__score'), '17');
    const names = await page.$$eval('#skills-list .prof-row__name', (rows) => rows.map((r) => r.firstChild.textContent));
    assert.equal(names.length, 18);
    assert.deepEqual(names.slice(3, 6), ['Выживание', 'Выступление', 'Запугивание']);

    // Enter commits once (the blur that follows and the redraw add nothing).
    await editScore(page, 'str', '16', 'Enter');
    await page.waitForFunction(() => !document.querySelector('#stats-grid input'));
    assert.equal(await text(page, '[data-ability="str"] .stat__score'), '18');
    assert.equal((await counters(page)).queued, 1);
    // Escape, a blur after Escape, and out-of-range values change nothing.
    await editScore(page, 'str', '20', 'Escape');
    await page.click('#char-sub');
    for (const typed of ['31', '0', '']) await editScore(page, 'str', typed, 'Tab');
    await page.waitForFunction(() => !document.querySelector('#stats-grid input'));
    assert.equal(await text(page, '[data-ability="str"] .stat__score'), '18');
    assert.equal((await counters(page)).queued, 1);
    await waitSaved(page);
    const saved = await storedDoc(page);
    assert.deepEqual([saved.stats.STR, saved.stats_bonuses.STR], [16, 2]);

    // A mark click changes proficiency and never rolls; a row click queues the d20.
    await page.click('[data-save="con"] [data-mark]');
    await page.click('[data-skill="athletics"] [data-mark]');
    await page.click('[data-skill="perception"] [data-mark]');
    await page.click('[data-skill="perception"] [data-mark]');
    assert.deepEqual(await trayQueue(page), []);
    assert.equal(await text(page, '[data-save="con"] .prof-row__total'), '+3');
    assert.equal(await page.getAttribute('[data-skill="perception"] [data-mark]', 'class'), 'prof-mark expert');
    assert.equal(await text(page, '#passives-list .passive:first-child .passive__value'), '15');
    await page.click('[data-save="int"] .prof-row__name');
    await page.click('[data-skill="athletics"] .prof-row__total');
    assert.deepEqual(await trayQueue(page), [
      { formula: '1d20', mod: 5, label: 'Спас. Интеллект', kind: 'd20' },
      { formula: '1d20', mod: 6, label: 'Атлетика', kind: 'd20' },
    ]);

    // The skill the document did not list is written with its ability, and survives a reload.
    await waitSaved(page);
    await page.waitForFunction(() => JSON.parse(localStorage.getItem('nymra.character')).skills.perception);
    const after = await storedDoc(page);
    assert.deepEqual(after.skills.athletics, { ability: 'STR', proficiency: 'proficiency' });
    assert.deepEqual(after.skills.perception, { ability: 'WIS', proficiency: 'expertise' });
    assert.equal(after.saves.CON, true);
    await page.reload();
    await page.waitForSelector('[data-skill="athletics"] .prof-mark.full');
    assert.equal(await text(page, '[data-skill="perception"] .prof-row__total'), '+5');
  });
});

test('a Strength edit reaches every number it feeds at once: the attack row, the capacity and what a click rolls', async () => {
  const doc = character((d) => {
    d.stats.STR = 8;
    d.inventory.items = [{ id: 'it_sword001', name: 'Длинный меч', slot: 'weapon', worn: true, qty: 1, weight_lb: 3,
      weapon: { ability: 'STR', proficient: true, damage_dice: '1d8', damage_type: 'руб', properties: [] } }];
  });
  await withCharacter(doc, async ({ page }) => {
    const row = '.atk-row[data-kind="weapon"]';
    assert.deepEqual([await text(page, row + ' .atk-bonus'), await text(page, row + ' .atk-dmg'), await text(page, '#carry-text')],
      ['+1', '1d8-1 руб', '3.0 / 120 фунтов']);
    await editScore(page, 'str', '18', 'Enter');
    await page.waitForFunction(() => document.querySelector('[data-ability="str"] .stat__score').textContent === '18');
    // No other edit happens: the rows show the new numbers straight after the score's own.
    assert.deepEqual([await text(page, row + ' .atk-bonus'), await text(page, row + ' .atk-dmg'), await text(page, '#carry-text')],
      ['+6', '1d8+4 руб', '3.0 / 270 фунтов']);
    assert.equal(await text(page, '[data-save="str"] .prof-row__total'), '+4');
    await page.click(row + ' .atk-bonus');
    await page.click(row + ' .atk-dmg');
    assert.deepEqual(await trayQueue(page), [
      { formula: '1d20', mod: 6, label: 'Длинный меч (надето) — попадание', kind: 'd20' },
      { formula: '1d8', mod: 4, label: 'Длинный меч (надето) — урон', kind: 'damage' },
    ]);
  });
});

test('a bard from level 2 rolls unskilled checks with half the bonus; inspiration arms advantage for the next d20', async () => {
  const doc = character((d) => { d.identity.classes = [{ name: 'bard', level: 2, subclass: '' }]; });
  await withCharacter(doc, async ({ page }) => {
    assert.equal(await text(page, '[data-skill="acrobatics"] .prof-row__total'), '+3');
    assert.equal(await text(page, '#passives-list .passive:first-child .passive__value'), '11', 'passives leave it out');
    assert.equal(await text(page, '#topbar-init'), '+3');
    await page.click('#topbar-insp-btn');
    assert.equal(await page.getAttribute('#topbar-insp-btn', 'aria-pressed'), 'true');
    await page.click('[data-skill="acrobatics"] .prof-row__name');
    assert.deepEqual(await trayQueue(page), [{ formula: '1d20', mod: 3, label: 'Акробатика', kind: 'd20' }]);
    assert.equal(await page.evaluate(() => NymraDiceTray.DiceTray.getMode().advantage), true);
    await page.click('#dt-btn-roll');
    await page.waitForFunction(() => !document.getElementById('topbar-insp-btn').classList.contains('on'));
    await waitSaved(page);
    await page.reload();
    await page.waitForSelector('#topbar-insp-btn[aria-pressed="false"]');
    assert.equal((await storedDoc(page)).combat.inspiration, false);
  });
});

test('hit points: damage through temporary hit points, the concentration check, 0 hit points, death saves, hit dice', async () => {
  const doc = character((d) => { d.combat.hp = { current: 20, max: 30, temp: 3 }; d.combat.concentration = 'Благословение'; d.saves.CON = true; });
  await withCharacter(doc, async ({ page }) => {
    assert.equal(await page.inputValue('#conc-input'), 'Благословение');
    assert.equal(await text(page, '#topbar-conc'), 'Благословение');
    await page.fill('#hp-amount', '25');
    await page.press('#hp-amount', 'Enter');
    assert.deepEqual([await text(page, '#hp-cur'), await page.inputValue('#hp-amount')], ['20', '25'], 'Enter neither heals nor damages');
    await page.click('#hp-dmg-btn');
    assert.equal(await page.inputValue('#hp-amount'), '');
    assert.deepEqual([await text(page, '#hp-cur'), await text(page, '#hp-temp'), await text(page, '#topbar-hp')], ['0', '+0', '0/30']);
    assert.match(await text(page, '#conc-banner'), /^⚡ Концентрация прервана — «Благословение» \(HP опустилось до 0\)$/);
    assert.deepEqual(await trayQueue(page), [], 'no save when the damage drops to 0');
    assert.equal(await page.inputValue('#conc-input'), '');
    assert.equal(await page.isVisible('#death-saves-block'), true);

    await page.click('[data-ds="fail"][data-i="1"]');
    await page.click('[data-ds="success"][data-i="0"]');
    assert.equal(await page.$$eval('#death-saves-block .dot.on', (d) => d.length), 3);
    // The flash lasts 400 ms: read it in the same turn as the click.
    assert.equal(await page.evaluate(() => {
      const button = document.querySelector('[data-hp-delta="5"]');
      button.click();
      return button.className;
    }), 'btn btn--small flash-good');
    assert.equal(await page.isVisible('#death-saves-block'), false);
    await page.fill('#hp-amount', '40');
    await page.click('#hp-heal-btn');
    assert.deepEqual([await text(page, '#hp-cur'), await text(page, '#hp-temp')], ['30', '+0'], 'healing stops at the maximum');
    assert.equal(await page.getAttribute('#hp-display', 'class'), 'hp-display full');
    await page.fill('#hp-amount', '4');
    await page.click('#hp-temp-btn');

    await page.fill('#conc-input', '  Щит <b>веры</b> ');
    await page.fill('#hp-amount', '7');
    await page.click('#hp-dmg-btn');
    assert.match(await text(page, '#conc-banner'), /^🛡 Спасбросок концентрации — Тел\., СЛ 10 \(за «Щит <b>веры<\/b>»\)$/);
    assert.equal(await page.$$eval('#conc-banner b', (b) => b.length), 2, 'the head and the DC only; the name stays text');
    assert.deepEqual(await trayQueue(page), [{ formula: '1d20', mod: 3, label: 'Спас. Тело (концентрация, СЛ 10)', kind: 'd20' }]);
    assert.deepEqual([await text(page, '#hp-cur'), await text(page, '#hp-temp')], ['27', '+0']);

    await page.click('#hit-dice-dots [data-hd="0"]');
    await page.click('#hit-die-spend-btn');
    await page.click('#hit-die-spend-btn');
    assert.equal(await page.isDisabled('#hit-die-spend-btn'), true);
    await page.click('#hit-die-spend-btn', { force: true });
    assert.equal((await trayQueue(page)).filter((e) => e.label === 'Кость здоровья').length, 2);
    assert.deepEqual((await trayQueue(page)).at(-1), { formula: '1d6', mod: 1, label: 'Кость здоровья', kind: 'heal' });

    await waitSaved(page);
    const saved = await storedDoc(page);
    assert.deepEqual(saved.combat.hp, { current: 27, max: 30, temp: 0 });
    assert.deepEqual(saved.combat.death_saves, { successes: 0, failures: 0 }, 'regaining hit points from 0 starts the death saves over');
    assert.deepEqual([saved.combat.hit_dice.current, saved.combat.concentration], [0, 'Щит <b>веры</b>']);
    await page.reload();
    await page.waitForFunction(() => document.getElementById('topbar-conc').textContent === 'Щит <b>веры</b>');
    assert.equal(await page.$$eval('#hit-dice-dots .dot.on', (d) => d.length), 0);
  });
});

test('"Стабилизирован", a low mark, a stored "1d8" hit die and a maximum of 0', async () => {
  const doc = character((d) => { d.combat.hp = { current: 0, max: 0, temp: 0 }; d.combat.hit_dice.type = '1d8'; });
  await withCharacter(doc, async ({ page }) => {
    assert.equal(await text(page, '#hit-die-type'), '(1d6)');
    assert.equal(await page.$eval('#hp-bar-fill', (n) => n.style.width), '0%');
    await page.click('#stabilize-btn');
    assert.equal(await text(page, '#hp-cur'), '1');
    await page.evaluate(() => { NymraSheet.state.hp = { cur: 5, max: 20, temp: 0 }; NymraSheet.redraw('hitPoints'); });
    assert.equal(await page.getAttribute('#topbar-hp-widget', 'class'), 'widget hp-low');
    await page.click('[data-hp-delta="1"]');
    assert.equal(await page.getAttribute('#topbar-hp-widget', 'class'), 'widget');
  });
});

test('trackers: conditions, exhaustion, actions, luck without a place for it, concentration reset', async () => {
  const doc = character((d) => { delete d.child_specifics; d.combat.concentration = 'Свет'; });
  await withCharacter(doc, async ({ page }) => {
    await page.click('[data-cond="Отравленный"]');
    await page.click('[data-cond="Лежащий"]');
    await page.click('[data-cond="Лежащий"]');
    assert.equal(await page.getAttribute('[data-cond="Отравленный"]', 'aria-pressed'), 'true');
    await page.click('[data-exh="3"]');
    await page.click('[data-exh="3"]');
    assert.equal(await text(page, '#exhaustion-text'), 'Скорость уменьшена вдвое');
    await page.click('[data-act="action"]');
    await page.click('[data-act="reaction"]');
    await page.click('[data-act="bonus"]');
    await page.click('#end-turn-btn');
    await page.click('[data-act="bonus"]');
    await page.click('#luck-dots [data-luck="0"]');
    assert.equal(await page.$$eval('#luck-dots .dot.on', (d) => d.length), 2);
    await page.click('#conc-reset-btn');
    assert.equal(await text(page, '#topbar-conc'), '—');
    await waitSaved(page);
    const saved = await storedDoc(page);
    assert.deepEqual(saved.combat.conditions, ['Отравленный']);
    assert.equal(saved.combat.exhaustion, 2);
    assert.deepEqual(saved.combat.actions_used, { action: false, bonus: true, reaction: false });
    assert.equal(saved.child_specifics.luck_points.current, 2, 'the first luck change makes its place');
    assert.equal(saved.combat.concentration, null);
    await page.reload();
    await page.waitForSelector('[data-cond="Отравленный"].active');
    assert.equal(await page.$$eval('#luck-dots .dot.on', (d) => d.length), 2);
    assert.equal(await page.getAttribute('[data-act="bonus"]', 'aria-pressed'), 'true');
    assert.equal(await page.$$eval('#exhaustion-levels .exh.on', (d) => d.length), 2);
  });
});

test('rests: the preview, a double click runs the long rest once, features and slots refill', async () => {
  const doc = character((d) => {
    d.combat.hp = { current: 3, max: 17, temp: 2 };
    d.combat.hit_dice = { type: 'd6', max: 3, current: 0 };
    d.combat.exhaustion = 2;
    d.combat.conditions = ['Отравленный'];
    d.combat.concentration = 'Свет';
    d.spells.slots = [{ level: 1, max: 4, current: 0 }];
    d.features = [
      { source: 'class', name: 'Магическое восстановление', uses: { max: 1, current: 0, recovery: 'short_rest' } },
      { source: 'class', name: 'Длинное', uses: { max: 2, current: 0, recovery: 'long_rest' } },
    ];
  });
  await withCharacter(doc, async ({ page }) => {
    await page.click('#short-rest-btn');
    assert.equal(await text(page, '#rest-modal-title'), 'Короткий отдых');
    assert.match(await text(page, '#rest-preview'), /Хиты от потраченных костей здоровья \(1d6 \+ Тел\. за каждую\)/);
    await page.click('#confirm-rest');
    assert.deepEqual(await page.$$eval('.feature__uses', (n) => n.map((x) => x.textContent)), ['1/1', '0/2']);
    await waitSaved(page);
    assert.equal((await storedDoc(page)).spells.slots[0].current, 0, "a wizard's short rest refills no slot");

    await page.click('#long-rest-btn');
    assert.match(await text(page, '#rest-preview'), /ХП до максимума \(17\)/);
    await page.dblclick('#confirm-rest');
    await page.evaluate(() => document.getElementById('confirm-rest').click());
    assert.equal(await page.$eval('#rest-modal', (m) => m.classList.contains('show')), false);
    await waitSaved(page);
    const saved = await storedDoc(page);
    assert.deepEqual(saved.combat.hp, { current: 17, max: 17, temp: 0 });
    assert.equal(saved.combat.hit_dice.current, 1, 'one long rest regains one of three dice, not two');
    assert.equal(saved.combat.exhaustion, 1);
    assert.deepEqual([saved.combat.conditions, saved.combat.concentration], [['Отравленный'], 'Свет']);
    assert.deepEqual(saved.features.map((f) => f.uses.current), [1, 2]);
    assert.equal(saved.spells.slots[0].current, 4);
  });
});

test('armour class, initiative and speeds: breakdown, bonus limits, edits that change nothing write nothing', async () => {
  const doc = character((d) => {
    d.combat.ac = { base: 10, armor: 0, shield: 0, other: 20 };
    d.combat.initiative_bonus = '1';
    d.inventory.items = [
      { id: 'it_a', name: 'Чешуя <i>', slot: 'armor', worn: true, armor: { ac_base: 14, type: 'medium', dex_max: 2 } },
      { id: 'it_b', name: 'Щит', slot: 'shield', worn: true, shield: {} },
    ];
    d.stats.DEX = 16;
  });
  await withCharacter(doc, async ({ page }) => {
    assert.equal(await text(page, '#topbar-ac'), '38');
    assert.equal(await page.getAttribute('#topbar-ac', 'data-tip'), '14 (Чешуя <i>) +2 (ЛОВ (макс +2)) +2 (Щит) +20 (Прочее) = 38');
    assert.deepEqual([await text(page, '#topbar-init'), await text(page, '#init-bonus-ind'), await text(page, '#ac-bonus-ind')], ['+4', '(+1)', '(+20)']);
    await page.focus('#topbar-ac');
    assert.equal(await text(page, '.nymra-tooltip'), '14 (Чешуя <i>) +2 (ЛОВ (макс +2)) +2 (Щит) +20 (Прочее) = 38', 'a tap (focus) shows the breakdown');
    assert.equal(await page.$('.nymra-tooltip i'), null);
    await page.click('[data-bonus="ac"] [data-op="up"]');
    await page.click('#speeds-grid [data-speed-edit="swim"]');
    await page.keyboard.press('Tab');
    await page.click('#speeds-grid [data-speed-edit="fly"]');
    await page.keyboard.type('60');
    await page.keyboard.press('Escape');
    // Nothing queued means nothing can be written later either.
    assert.deepEqual(await counters(page), { writes: 0, queued: 0 });

    await page.click('[data-bonus="init"] [data-op="down"]');
    await page.click('[data-bonus="ac"] [data-op="reset"]');
    assert.deepEqual([await text(page, '#topbar-ac'), await text(page, '#topbar-init'), await text(page, '#init-bonus-ind')], ['18', '+3', '']);
    await page.click('#speeds-grid [data-speed-edit="walk"]');
    await page.keyboard.press('Control+A');
    await page.keyboard.type('40');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('[data-speed-edit="swim"]')?.textContent === '20');
    assert.equal(await text(page, '#topbar-speed'), '40');
    assert.equal((await counters(page)).queued, 3);
    await waitSaved(page);
    const saved = await storedDoc(page);
    assert.deepEqual([saved.combat.ac.other, saved.combat.initiative_bonus, saved.combat.speed.walk, saved.combat.speed.swim], [0, 0, 40, 0]);
  });
});

test('experience and level: progress, the glow, the help, and "Подтвердить" after the sheet is saved', async () => {
  const doc = character((d) => { d.identity.xp = 3000; d.identity.classes = [{ name: 'fighter', level: 5, subclass: '' }]; });
  doc.identity.xp = 2000;
  await withCharacter(doc, async ({ page }) => {
    assert.deepEqual([await text(page, '#xp-next'), await text(page, '#xp-to-next'), await text(page, '#class-level-btn')], ['14000', '12000 до уровня 6', '5']);
    await page.fill('#xp-cur', '-5');
    await page.keyboard.press('Enter');
    assert.equal(await page.inputValue('#xp-cur'), '2000');
    await page.fill('#xp-cur', '15000');
    await page.keyboard.press('Enter');
    assert.equal(await text(page, '#xp-to-next'), 'Уровень 6 доступен, +1000 сверх');
    await page.fill('#xp-cur', '14000');
    await page.keyboard.press('Enter');
    assert.equal(await text(page, '#xp-to-next'), 'Уровень 6 доступен');
    await page.fill('#xp-cur', '15000');
    await page.keyboard.press('Enter');
    assert.equal(await page.$eval('#xpbar-fill', (n) => n.style.width), '100%');
    await page.waitForFunction(() => document.querySelector('#class-info').textContent === 'Воин · уровень 5');

    await page.hover('#levelup-btn');
    await page.waitForSelector('.nymra-tooltip');
    await page.click('#levelup-btn');
    assert.equal(await page.$('.nymra-tooltip'), null, 'the tooltip of "i" does not stay over the dialog');
    assert.match(await text(page, '#levelup-help-body'), /3 · Повышение характеристики \(ASI\) или черта/, "a fighter's increase at 6");
    assert.deepEqual(await page.$$eval('#levelup-help-body li', (items) => items.map((li) => getComputedStyle(li).listStyleType)),
      ['none', 'none', 'none', 'none', 'none'], 'the titles carry the numbers, the list adds none');
    assert.match(await text(page, '#levelup-help-body'), /\(1d6\)/);
    await page.keyboard.press('Escape');

    // The edit is written before the wizard opens.
    await page.click('[data-cond="Лежащий"]');
    await page.click('#class-level-btn');
    await page.click('#confirm-levelup-yes');
    await page.waitForURL(/\/wizard\?mode=levelup$/);
    const saved = await storedDoc(page);
    assert.deepEqual([saved.identity.xp, saved.combat.conditions], [15000, ['Лежащий']]);
  });

  await withCharacter(character((d) => { d.identity.xp = 3000; }), async (ready) => {
    await ready.page.waitForSelector('#class-level-btn.level-up-ready');
  });
});

test('experience table missing a row: the header shows "—" and the level button does not glow', async () => {
  const table = JSON.parse(fs.readFileSync(new URL('../../data/srd/xp_to_level.json', import.meta.url), 'utf8')).filter((row) => row.level !== 20);
  const doc = character((d) => { d.identity.xp = 15000; d.identity.classes = [{ name: 'fighter', level: 5, subclass: '' }]; });
  const setup = (context) => context.route(ctx.server.url + '/data-srd/xp_to_level.json',
    (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(table) }));
  // The sheet draws first once the table is in: what shows now is what the table gives.
  await withCharacter(doc, { setup }, async ({ page }) => {
    assert.deepEqual([await text(page, '#xp-next'), await text(page, '#xp-to-next')], ['—', '—']);
    assert.equal(await page.$eval('#class-level-btn', (b) => b.classList.contains('level-up-ready')), false, 'the button glows while the header shows "—"');
  });
});

test('features: groups, counters, folds, text kept as text; optional features', async () => {
  const doc = character((d) => {
    d.features = [
      { source: 'class', name: 'Второе дыхание', description: 'строка 1\nстрока <b>2</b>', uses: { max: 3, recovery: 'short_rest' } },
      { source: 'race', name: 'Тёмное зрение' },
      { source: 'constructor', name: '<img src=x onerror=alert(1)>' },
      { source: 'class', name: 'Без использований' },
    ];
    d.optional_features = [{ id: 'opt', name_en: 'Eldritch <u>', description_en: 'x' }];
  });
  await withCharacter(doc, async ({ page }) => {
    await page.waitForFunction(() => document.querySelector('.feature-group__title').textContent === 'Класс · Волшебник 3');
    assert.deepEqual(await page.$$eval('.feature-group__title', (n) => n.map((x) => x.textContent)), ['Класс · Волшебник 3', 'Раса · Эльф', 'Constructor']);
    assert.equal(await page.$$eval('.feature__name', (n) => n[2].textContent), 'Тёмное зрение');
    assert.equal(await page.$('#features-list img'), null);
    assert.equal(await page.isVisible('#optional-features-section'), true);
    assert.equal(await text(page, '.opt-feature__title'), 'Eldritch <u>');

    await page.click('.feature__uses');
    assert.equal(await text(page, '.feature__uses'), '2/3');
    assert.equal(await page.isVisible('.feature__body'), false, 'a counter click does not open the feature');
    await page.click('.feature__uses', { modifiers: ['Shift'] });
    await page.click('.feature__uses', { modifiers: ['Shift'] });
    assert.equal((await counters(page)).queued, 2, 'a Shift-click at 3/3 queues nothing');
    await page.click('.feature__name');
    assert.equal(await page.$eval('.feature__body', (n) => n.innerHTML), 'строка 1<br>строка &lt;b&gt;2&lt;/b&gt;');
    await waitSaved(page);
    assert.equal((await storedDoc(page)).features[0].uses.current, 3);
  });
  await withCharacter(character(), async ({ page }) => {
    assert.equal(await page.isVisible('#optional-features-section'), false);
  });
});

test('a minimal document loads with no console errors and saves in the full shape', async () => {
  const minimal = { combat: { hp: {}, hit_dice: {}, death_saves: {} }, identity: {}, stats: {} };
  await withCharacter(minimal, async ({ page }) => {
    await page.waitForSelector('#skills-list .prof-row');
    assert.deepEqual([await text(page, '#topbar-ac'), await text(page, '#topbar-speed'), await text(page, '#class-level-btn'), await text(page, '#hit-die-type')], ['10', '30', '1', '(1d6)']);
    await page.click('[data-skill="stealth"] [data-mark]');
    await page.click('#luck-dots [data-luck="2"]');
    await page.click('[data-bonus="ac"] [data-op="up"]');
    await page.click('#topbar-insp-btn');
    await page.click('#long-rest-btn');
    await page.click('#confirm-rest');
    await waitSaved(page);
    const saved = await storedDoc(page);
    assert.deepEqual(saved.skills, { stealth: { ability: 'DEX', proficiency: 'proficiency' } });
    assert.deepEqual(saved.combat.ac, { base: 10, armor: 0, shield: 0, other: 1 });
    assert.equal(saved.combat.inspiration, true);
    assert.equal(saved.child_specifics.luck_points.current, 3);
  });
});

// The desktop bridge with `doc` to load, whose saves fail with `error` while window.__fail is set.
function failingDesktop({ doc, error }) {
  window.__fail = true;
  window.__NYMRA__ = {
    invoke(command) {
      if (command === 'load_character') return Promise.resolve(doc);
      if (command === 'save_character') {
        window.__saves = (window.__saves || 0) + 1;
        return window.__fail ? Promise.reject(error) : Promise.resolve(null);
      }
      return Promise.reject('srd: no such area');
    },
    listen: () => Promise.resolve(() => {}),
  };
}

test('desktop: "Подтвердить" stays on the sheet and shows the failure when the pending save fails', async () => {
  await withPage(ctx.browser, ctx.server.url + '/play.html', { beforeLoad: initScript(failingDesktop, { doc: character(), error: 'io: disk full' }) }, async ({ page }) => {
    await page.waitForSelector('#skills-list .prof-row');
    await page.click('[data-cond="Лежащий"]');
    await page.click('#class-level-btn');
    await page.click('#confirm-levelup-yes');
    await page.waitForSelector('.nymra-modal.show');
    assert.equal(await page.$eval('.nymra-modal.show .modal__title', (n) => n.textContent), 'Лист не сохранился');
    assert.equal(await page.$eval('.nymra-modal.show .modal__body', (n) => n.textContent), 'Визард не открыт: io: disk full');
    assert.equal(await text(page, '#save-status'), '⚠ Не сохранилось: io: disk full');
    assert.match(page.url(), /\/play\.html$/);
  });
});

test('an editor still open when the page reloads commits first: the name and a speed', async () => {
  await withCharacter(character(), async ({ page }) => {
    await page.click('#char-name');
    await page.keyboard.press('Control+A');
    await page.keyboard.type('Ещё печатаю');
    await page.reload();
    await page.waitForSelector('#skills-list .prof-row');
    assert.equal(await text(page, '#char-name'), 'Ещё печатаю');
    await page.click('#speeds-grid [data-speed-edit="fly"]');
    await page.keyboard.press('Control+A');
    await page.keyboard.type('50');
    await page.reload();
    await page.waitForSelector('#speeds-grid [data-speed-edit="fly"]');
    assert.equal(await text(page, '[data-speed-edit="fly"]'), '50');
  });
});

test('two tabs on one character: the stale tab stops saving and says so; a failed save shows at the top until one succeeds', async () => {
  await withCharacter(character(), async ({ page, context }) => {
    const other = await context.newPage();
    await other.addInitScript(() => { window.__NYMRA_MODE_OVERRIDE__ = { isPWA: true }; });
    await other.goto(ctx.server.url + '/play.html');
    await other.waitForFunction(() => typeof window.nymraQueueSave === 'function');
    await other.click('[data-cond="Лежащий"]');
    await other.waitForFunction(() => /^✓ Лист сохранён/.test(document.getElementById('save-status').textContent));
    await page.waitForSelector('#save-alert:not([hidden])');
    assert.match(await text(page, '#save-alert'), /изменён в другой вкладке/);
    assert.equal(await text(page, '#save-alert button'), 'Перезагрузить');
    const before = await counters(page);
    await page.clock.install();
    await page.click('[data-cond="Отравленный"]');
    await page.clock.fastForward(1000); // past the autosave's delay
    assert.equal((await counters(page)).writes, before.writes, 'the stale tab writes nothing');
    assert.deepEqual((await storedDoc(page)).combat.conditions, ['Лежащий']);
    await page.click('#save-alert button');
    await page.waitForSelector('[data-cond="Лежащий"].active');
  });

  await withPage(ctx.browser, ctx.server.url + '/play.html', { beforeLoad: initScript(failingDesktop, { doc: character(), error: 'dpapi: no key' }) }, async ({ page: desk }) => {
    await desk.waitForSelector('#skills-list .prof-row');
    await desk.click('[data-cond="Лежащий"]');
    await desk.waitForSelector('#save-alert:not([hidden])');
    assert.equal(await text(desk, '#save-alert'), '⚠ Лист не сохранился: dpapi: no key. Правки пока только на экране.');
    const box = await desk.$eval('#save-alert', (n) => n.getBoundingClientRect().top);
    assert.equal(box, 0, 'at the top of the window');
    await desk.clock.install();
    await desk.click('[data-cond="Лежащий"]');
    await desk.clock.fastForward(1000); // past the autosave's delay
    await desk.waitForFunction(() => window.__saves === 2 && !document.getElementById('save-alert').hidden);
    assert.equal(await desk.isVisible('#save-alert'), true, 'it stays while saves fail');
    await desk.evaluate(() => { window.__fail = false; });
    await desk.click('[data-cond="Лежащий"]');
    await desk.waitForSelector('#save-alert', { state: 'hidden' });
  });
});

test('the open character menu is not covered by its button\'s tooltip', async () => {
  await withCharacter(character(), async ({ page }) => {
    await page.hover('#char-menu-btn');
    await page.waitForSelector('.nymra-tooltip');
    await page.click('#char-menu-btn');
    assert.equal(await page.$('.nymra-tooltip'), null);
    await page.mouse.move(0, 0);
    await page.hover('#char-menu-btn');
    assert.equal(await page.$('.nymra-tooltip'), null, 'no tooltip while the menu is open');
    const onTop = await page.evaluate(() => {
      const r = document.getElementById('char-menu-reset').getBoundingClientRect();
      return document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2).id;
    });
    assert.equal(onTop, 'char-menu-reset');
    await page.click('#char-name');
    await page.hover('#char-menu-btn');
    await page.waitForSelector('.nymra-tooltip');
  });
});

test('an older worn armour gets its armour block from the reference data, and the armour class follows', async () => {
  const doc = character((d) => {
    d.inventory.items = [{ name: 'Кольчуга', qty: 1, worn: true }];
    d.stats.DEX = 14;
  });
  await withCharacter(doc, async ({ page }) => {
    await page.waitForFunction(() => document.getElementById('topbar-ac').textContent === '16');
    assert.equal(await page.getAttribute('#topbar-ac', 'data-tip'), '16 (Кольчуга) = 16');
  });
});
