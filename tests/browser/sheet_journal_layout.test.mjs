// The journal against a stand-in development server and in browser mode, and the sheet's
// layout: folded sections and column widths across a reload.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { useServerAndBrowser, withPage } from '../support/browser.mjs';
import { character, withSheet, storedDoc, text } from '../support/sheet_browser.mjs';

// The stand-in development server: it keeps the character and records journal calls. It
// answers an append after 300 ms, or, while the test holds appends (`dev.hold`, a promise),
// once the test lets go.
const dev = { doc: null, calls: [], inFlight: 0, maxInFlight: 0, failPut: false, hold: null };
function json(res, status, body) {
  res.writeHead(status, { 'Content-Type': 'application/json' });
  res.end(JSON.stringify(body));
}
function readBody(req) {
  return new Promise((ok) => {
    let data = '';
    req.setEncoding('utf8');
    req.on('data', (c) => { data += c; });
    req.on('end', () => ok(data ? JSON.parse(data) : null));
  });
}
const routes = {
  '/wizard': (req, res) => { res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }); res.end('<title>wizard stand-in</title>'); },
  '/api/settings/public': (req, res) => json(res, 200, { features: {}, dice: { theme: 'default' } }),
  '/api/auth/me': (req, res) => json(res, 200, { user: { username: 'player' } }),
  '/api/spells': (req, res) => json(res, 200, JSON.parse(fs.readFileSync(new URL('../../data/srd/spells.json', import.meta.url), 'utf8'))),
  async '/api/character'(req, res) {
    if (req.method === 'GET') return json(res, 200, dev.doc);
    const body = await readBody(req);
    if (dev.failPut) return json(res, 500, { error: 'disk full' });
    dev.doc = body;
    dev.calls.push(['save']);
    return json(res, 200, { ok: true });
  },
  async '/api/journal/append'(req, res) {
    const body = await readBody(req);
    dev.inFlight += 1;
    dev.maxInFlight = Math.max(dev.maxInFlight, dev.inFlight);
    await (dev.hold || new Promise((r) => setTimeout(r, 300)));
    dev.inFlight -= 1;
    dev.calls.push(['append', body.text]);
    json(res, 200, { ok: true });
  },
  '/api/journal/checkpoint': (req, res) => { dev.calls.push(['checkpoint']); json(res, 200, { ok: true }); },
  '/api/session/end': (req, res) => { dev.calls.push(['end']); json(res, 200, { ended_session: 3, next_session: 4 }); },
};

const ctx = useServerAndBrowser({ routes });

const appended = () => dev.calls.filter((c) => c[0] === 'append').map((c) => c[1]);
// Waits until the stand-in server has answered `count` appends, however late a loaded machine
// sends them; fails after 30 s, the limit of the browser's own waits.
async function appendsReach(count) {
  const end = Date.now() + 30000;
  while (appended().length < count) {
    if (Date.now() > end) assert.fail(`the server got ${appended().length} of ${count} appends in 30 s: ${JSON.stringify(appended())}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}
// Holds the stand-in's answers to appends until the returned function lets them go.
function holdAppends() {
  let release;
  dev.hold = new Promise((ok) => { release = ok; });
  return () => { dev.hold = null; release(); };
}
const status = (page) => text(page, '#save-status');

// Answers the open modal with the button `label` and returns the modal's title.
async function modalAnswer(page, label, { leaves = false } = {}) {
  const modal = await page.waitForSelector('.nymra-modal.show');
  const title = await modal.$eval('.modal__title', (n) => n.textContent);
  const button = await modal.$(`.modal__foot button:has-text("${label}")`);
  await button.click();
  if (!leaves) await page.waitForFunction((m) => !m.isConnected || !m.classList.contains('show'), modal);
  return title;
}

test('journal against the development server: pieces, edits of sent text, checkpoints, one append at a time, the end of a session', async () => {
  Object.assign(dev, { doc: character(), calls: [], maxInFlight: 0, failPut: false, hold: null });
  await withPage(ctx.browser, ctx.server.url + '/play.html', { ignoreErrors: /500/ }, async ({ page }) => {
    await page.waitForFunction(() => typeof window.nymraQueueSave === 'function');
    // The status says so while the append is on its way: the held answer keeps it there.
    const letGo = holdAppends();
    await page.type('#journal-text', 'abc');
    assert.equal(await status(page), '… сохраняем журнал');
    letGo();
    await page.waitForFunction(() => /^✓ Журнал сохранён в \d\d:\d\d$/.test(document.getElementById('save-status').textContent));
    await page.type('#journal-text', 'de');
    await appendsReach(2);
    assert.deepEqual(appended(), ['abc', 'de']);

    // Text already sent is edited: nothing is cut at the old length, the status says so.
    await page.fill('#journal-text', 'aXcde');
    await page.waitForFunction(() => document.getElementById('save-status').className === 'save-status error');
    assert.match(await status(page), /не попала/);
    await page.type('#journal-text', 'fg');
    // A checkpoint sends what was typed before it, then marks the text.
    await page.click('#checkpoint-btn');
    await page.waitForFunction(() => document.getElementById('save-status').textContent === '✓ Чекпоинт сохранён');
    assert.match(await page.inputValue('#journal-text'), /^aXcdefg\n\n— чекпоинт \d\d:\d\d —\n$/);
    await page.type('#journal-text', 'hi');
    await appendsReach(4);
    await page.type('#journal-text', 'jk');
    await appendsReach(5);
    assert.deepEqual(dev.calls.filter((c) => c[0] !== 'save').map((c) => c.join(':')), ['append:abc', 'append:de', 'append:fg', 'checkpoint', 'append:hi', 'append:jk']);
    assert.equal(dev.maxInFlight, 1);

    // A failed flush keeps the session open.
    dev.failPut = true;
    await page.click('#end-session-btn');
    assert.equal(await modalAnswer(page, 'Завершить'), 'Завершить сессию?');
    assert.equal(await modalAnswer(page, 'OK'), 'Ошибка');
    assert.equal(dev.calls.some((c) => c[0] === 'end'), false);
    dev.failPut = false;
    await page.click('[data-cond="Лежащий"]');
    await page.click('#end-session-btn');
    await modalAnswer(page, 'Завершить');
    const reloaded = page.waitForEvent('load');
    assert.equal(await modalAnswer(page, 'OK', { leaves: true }), 'Сессия 3 завершена');
    await reloaded;
    await page.waitForFunction(() => typeof window.nymraQueueSave === 'function');
    assert.equal(await page.inputValue('#journal-text'), '');
    assert.deepEqual(dev.doc.combat.conditions, ['Лежащий'], 'the flush wrote the fresh edit before the session ended');
  });
});

test('journal in browser mode: nothing keeps the notes but this device, and "Завершить" never clears them', async () => {
  await withSheet(ctx.browser, ctx.server.url, character(), async ({ page }) => {
    await page.type('#journal-text', 'Встретили <b>дракона</b>');
    await page.waitForFunction(() => document.getElementById('save-status').textContent.startsWith('✓ Заметки сохранены на этом устройстве в '));
    await page.click('#checkpoint-btn');
    await page.waitForFunction(() => document.getElementById('save-status').textContent === '✓ Чекпоинт отмечен на этом устройстве');
    await page.reload();
    await page.waitForFunction(() => document.getElementById('journal-text').value.startsWith('Встретили <b>дракона</b>\n\n— чекпоинт'));
    await page.click('#end-session-btn');
    await modalAnswer(page, 'Завершить');
    assert.equal(await modalAnswer(page, 'OK'), 'Сессия не заархивирована');
    assert.match(await page.inputValue('#journal-text'), /^Встретили <b>дракона<\/b>/);
    await page.click('[data-tab="past"]');
    assert.equal(await page.isVisible('#past-sessions'), true);
    assert.equal(await page.isVisible('#journal-text'), false);
  });
});

test('notes belong to one character: the older "default" notes move to it, a reset drops them, a new character starts empty', async () => {
  const UID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
  const older = { 'nymra.journal.notes.default': JSON.stringify({ text: 'Старые заметки', sent: '' }) };
  await withSheet(ctx.browser, ctx.server.url, character((d) => { delete d.uid; }), { storage: older }, async ({ page }) => {
    assert.equal(await page.inputValue('#journal-text'), 'Старые заметки');
    await page.waitForFunction(() => JSON.parse(localStorage.getItem('nymra.character')).uid);
    const { uid } = await storedDoc(page);
    assert.match(uid, UID);
    assert.deepEqual(await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('nymra.journal.notes.'))),
      ['nymra.journal.notes.' + uid]);
    await page.reload();
    await page.waitForFunction(() => document.getElementById('journal-text').value === 'Старые заметки');
    assert.equal((await storedDoc(page)).uid, uid, 'the id is created once');

    await page.click('#char-menu-btn');
    await page.click('#char-menu-reset');
    await page.click('#reset-confirm-yes');
    await page.waitForURL(/\/wizard\?mode=create$/);
    assert.deepEqual(await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('nymra.journal.notes.'))), []);
  });
  await withSheet(ctx.browser, ctx.server.url, character((d) => { d.uid = '0a1b2c3d-0000-4000-8000-000000000001'; }), { storage: older }, async ({ page }) => {
    await page.waitForFunction(() => typeof window.nymraQueueSave === 'function');
    assert.equal(await page.inputValue('#journal-text'), '', 'a character with its own id never takes the older notes');
  });
});

test('folds of the four kept sections and the column widths survive a reload; the others open again', async () => {
  await withSheet(ctx.browser, ctx.server.url, character(), async ({ page }) => {
    const equal = await page.evaluate(() => ['col-left', 'col-center', 'col-right'].map((id) => Math.round(document.getElementById(id).getBoundingClientRect().width)));
    assert.ok(Math.max(...equal) - Math.min(...equal) <= 1, 'three equal columns until something is stored');
    await page.click('#journal-section > .card__title');
    await page.click('#abilities-section > .card__title');
    await page.click('#rl-btn-clear');
    assert.equal(await page.getAttribute('#roll-log-section', 'class'), 'card', 'a button in the title does not fold');
    assert.deepEqual(await page.$$eval('section.folded', (s) => s.map((x) => x.id)), ['abilities-section', 'journal-section']);
    assert.equal(await page.isVisible('#journal-text'), false);

    const handle = await page.$('#col-handle-left');
    const box = await handle.boundingBox();
    await page.mouse.move(box.x + 3, box.y + 100);
    await page.mouse.down();
    await page.mouse.move(box.x + 2003, box.y + 100, { steps: 5 });
    await page.mouse.up();
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('nymra.layout.cols')));
    const centre = await page.evaluate(() => document.getElementById('col-center').getBoundingClientRect().width);
    assert.ok(centre >= 219, 'the centre keeps its room: ' + centre);
    assert.ok(stored.left > 600 && stored.left + stored.right <= 1280 - 12 - 220, JSON.stringify(stored));

    await page.reload();
    await page.waitForSelector('#journal-section.folded');
    assert.deepEqual(await page.$$eval('section.folded', (s) => s.map((x) => x.id)), ['journal-section']);
    assert.equal(await page.evaluate(() => document.documentElement.style.getPropertyValue('--col-left-w')), stored.left + 'px');
    assert.equal(Math.round(await page.evaluate(() => document.getElementById('col-left').getBoundingClientRect().width)), stored.left);
    await page.click('#journal-section > .card__title');
    assert.equal(await page.evaluate(() => localStorage.getItem('nymra.collapsed.journal-section')), null);
  });
});

test('from 1000 px wide up: the header shows its whole sub-line and "БМ", widgets in one row; the narrowest centre keeps "Лечить" and "Урон" together', async () => {
  const doc = character((d) => {
    d.identity.name = 'Элисандра Лунная Тень';
    Object.assign(d.identity, { race: 'half-elf', background: 'sage', classes: [{ name: 'wizard', level: 9, subclass: 'evocation' }] });
    d.combat.concentration = 'Паутина';
  });
  await withSheet(ctx.browser, ctx.server.url, doc, { storage: { 'nymra.layout.cols': JSON.stringify({ left: 700, right: 700 }) } }, async ({ page }) => {
    await page.waitForFunction(() => /Школа воплощения/.test(document.getElementById('char-sub').textContent));
    for (const width of [1000, 1100, 1280, 1440]) {
      await page.setViewportSize({ width, height: 800 });
      await page.waitForFunction((w) => window.innerWidth === w, width);
      const seen = await page.evaluate(() => {
        const parts = [...document.querySelectorAll('#char-sub .topbar__sub-part')];
        const inside = (r, box) => r.left >= box.left - 0.5 && r.right <= box.right + 0.5 && r.width > 0;
        const identity = document.querySelector('.topbar__identity').getBoundingClientRect();
        const widgets = [...document.querySelectorAll('.topbar__widgets > .widget')].map((w) => Math.round(w.getBoundingClientRect().top));
        const heal = document.getElementById('hp-heal-btn').getBoundingClientRect();
        const damage = document.getElementById('hp-dmg-btn').getBoundingClientRect();
        return {
          last: parts.at(-1).textContent,
          cut: parts.filter((p) => !inside(p.getBoundingClientRect(), identity)).map((p) => p.textContent),
          widgetRows: new Set(widgets).size,
          overflow: document.documentElement.scrollWidth - innerWidth,
          healAndDamage: Math.round(heal.top) === Math.round(damage.top),
        };
      });
      assert.deepEqual(seen, { last: 'БМ +4', cut: [], widgetRows: 1, overflow: 0, healAndDamage: true }, 'at ' + width + ' px');
    }
    // The stored widths leave the centre at its minimum once the resize has been applied.
    await page.waitForFunction(() => document.getElementById('col-center').getBoundingClientRect().width <= 221);
  });
});

test('a word of 5,100 letters wraps inside its card or chip: no card, chip or column grows sideways, wide or narrow', async () => {
  const word = 'я'.repeat(5100);
  const doc = character((d) => {
    d.personality.backstory = word;
    d.languages = [word, 'Общий'];
    d.proficiencies.tools = [word];
    d.features = [{ source: 'class', name: word, description: word, uses: { max: 2, recovery: 'short_rest' } }];
    d.inventory.items = [{ name: word, qty: 1 }];
    d.attacks = [{ name: word, ability: 'STR', damage_dice: '1d4', damage_type: word }];
    d.combat.concentration = word;
  });
  // Where the player's text shows: each must keep within its card, the card within its column.
  const places = [
    ['the note', '#personality-section .md-field__view'],
    ['the language chip', '#languages-chips .chip'],
    ['the tool chip', '#tools-chips .chip'],
    ['the feature name', '.feature__name'],
    ['the item name', '.inv-item__name'],
    ['the attack name', '.atk-name'],
  ];
  await withSheet(ctx.browser, ctx.server.url, doc, async ({ page }) => {
    for (const width of [1280, 390]) {
      await page.setViewportSize({ width, height: 800 });
      await page.waitForFunction((w) => window.innerWidth === w, width);
      const seen = [];
      for (const [what, selector] of places) {
        // Cards off screen are not laid out: each is measured where a reader sees it.
        await page.locator(selector).first().scrollIntoViewIfNeeded();
        seen.push([what, await page.$eval(selector, (el) => {
          const card = el.closest('.card');
          const column = el.closest('.sheet__col').getBoundingClientRect();
          const box = el.getBoundingClientRect();
          const cardBox = card.getBoundingClientRect();
          const problems = [];
          if (box.right > cardBox.right + 0.5 || box.left < cardBox.left - 0.5) problems.push(`runs ${Math.round(box.width)} px wide past its card`);
          if (card.scrollWidth > card.clientWidth) problems.push(`its card scrolls ${card.scrollWidth} px in ${card.clientWidth}`);
          if (cardBox.right > column.right + 0.5) problems.push('its card runs past the column');
          return problems;
        })]);
      }
      assert.deepEqual(seen, places.map(([what]) => [what, []]), `at ${width} px`);
      const sideways = await page.evaluate(() => [...document.querySelectorAll('.sheet__col'), document.documentElement, document.querySelector('.topbar')]
        .filter((el) => el.scrollWidth > el.clientWidth).map((el) => `${el.id || el.className || el.tagName} scrolls ${el.scrollWidth} px in ${el.clientWidth}`));
      assert.deepEqual(sideways, [], `at ${width} px nothing scrolls sideways`);
    }
  });
});
