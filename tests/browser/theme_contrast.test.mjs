// Every theme keeps the sheet's text readable: 4.5:1 or more between a text and the colour
// behind it, for section titles, body and secondary text, hints, pressed toggles, chips and
// their "×", primary buttons, the healing and damage buttons, the header widgets' labels in
// their active and resting states and the status line, and for every banner and dialog
// button, measured on the page as the browser draws it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useServerAndBrowser } from '../support/browser.mjs';
import { character, withSheet } from '../support/sheet_browser.mjs';

const ctx = useServerAndBrowser();

const THEMES = ['witchlight', 'light', 'dark', 'parchment', 'nymra-feathers'];
const SAMPLES = [
  '#skills-section > .card__title', '#char-name', '#char-sub', '.prof-row__name', '.stat__base',
  '#skills-section .hint', '.widget__label', '#save-status', '#dt-tgl-adv', '.btn--primary',
  '[data-cond="Отравленный"]', '[data-cond="Лежащий"]', '[data-act="action"]', '.tab--active', '.tab:not(.tab--active)',
  '.exh.on', '.exh:not(.on)', '.stat__mod', '#topbar-insp-btn .insp-star', '.feature__uses',
  '#topbar-insp-btn .widget__label', '#topbar-conc-widget .widget__label', '#topbar-conc',
  '#languages-chips .chip__del', '#hp-dmg-btn', '#hp-heal-btn',
];
// Texts whose look changes with a state, measured again once the state is switched off.
const TOGGLED = ['#topbar-insp-btn .widget__label', '#topbar-insp-btn .insp-star'];

function measure(selectors) {
  const parse = (c) => {
    const m = /rgba?\(([\d.]+),\s*([\d.]+),\s*([\d.]+)(?:,\s*([\d.]+))?\)/.exec(c);
    return m ? [Number(m[1]), Number(m[2]), Number(m[3]), m[4] === undefined ? 1 : Number(m[4])] : [0, 0, 0, 0];
  };
  const lum = ([r, g, b]) => {
    const f = (v) => { const s = v / 255; return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4; };
    return 0.2126 * f(r) + 0.7152 * f(g) + 0.0722 * f(b);
  };
  // The colour behind an element: its own and its ancestors' backgrounds laid over each other.
  const behind = (el) => {
    const layers = [];
    for (let n = el; n; n = n.parentElement) {
      const c = parse(getComputedStyle(n).backgroundColor);
      if (c[3] > 0) layers.push(c);
      if (c[3] >= 1) break;
    }
    let out = [255, 255, 255];
    for (const [r, g, b, a] of layers.reverse()) out = [r * a + out[0] * (1 - a), g * a + out[1] * (1 - a), b * a + out[2] * (1 - a)];
    return out;
  };
  const out = {};
  for (const sel of selectors) {
    const el = document.querySelector(sel);
    if (!el) { out[sel] = 'missing'; continue; }
    const fg = parse(getComputedStyle(el).color);
    const bg = behind(el);
    const mixed = [fg[0] * fg[3] + bg[0] * (1 - fg[3]), fg[1] * fg[3] + bg[1] * (1 - fg[3]), fg[2] * fg[3] + bg[2] * (1 - fg[3])];
    const [hi, lo] = [lum(mixed), lum(bg)].sort((a, b) => b - a);
    out[sel] = Math.round(((hi + 0.05) / (lo + 0.05)) * 100) / 100;
  }
  return out;
}

// Every sample under 4.5:1 (or missing) in any theme, as "<theme> <selector>: <ratio>".
async function lowRatios(page, samples) {
  // Colours are read as drawn at rest: no transition may be half-way.
  await page.addStyleTag({ content: '*, *::before, *::after { transition: none !important; animation: none !important; }' });
  const low = [];
  for (const theme of THEMES) {
    await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
    const ratios = await page.evaluate(measure, samples);
    for (const [sel, ratio] of Object.entries(ratios)) if (ratio === 'missing' || ratio < 4.5) low.push(`${theme} ${sel}: ${ratio}`);
  }
  return low;
}

test('every theme keeps the sheet\'s texts at 4.5:1 or more', async () => {
  const doc = character((d) => {
    d.combat.conditions = ['Отравленный'];
    d.combat.exhaustion = 2;
    d.combat.actions_used = { action: true, bonus: false, reaction: false };
    d.combat.inspiration = true;
    d.combat.concentration = 'Благословение';
    d.features = [{ source: 'class', name: 'Порыв', uses: { max: 2 } }];
  });
  await withSheet(ctx.browser, ctx.server.url, doc, async ({ page }) => {
    await page.click('#dt-tgl-adv');
    assert.equal(await page.getAttribute('#topbar-insp-btn', 'aria-pressed'), 'true');
    assert.equal(await page.$eval('#topbar-conc-widget', (n) => n.classList.contains('widget--active')), true);
    const low = (await lowRatios(page, SAMPLES)).map((line) => 'on: ' + line);
    await page.click('#topbar-insp-btn');
    assert.equal(await page.getAttribute('#topbar-insp-btn', 'aria-pressed'), 'false');
    low.push(...(await lowRatios(page, TOGGLED)).map((line) => 'off: ' + line));
    // The chip's "×" turns red under the pointer: still readable there.
    await page.hover('#languages-chips .chip__del');
    low.push(...(await lowRatios(page, ['#languages-chips .chip__del'])).map((line) => 'hovered: ' + line));
    assert.deepEqual(low, []);
  });
});

// The banners and dialogs as their scripts draw them: the update banner with a failure, the
// desktop sign-in banner's button, hint and error note, and the shared dialogs.
function showBannersAndDialogs() {
  window.NymraUpdater.showBanner({ version: '0.4.0' }, 'update signature: signature verification failed');
  const banner = document.getElementById('auth-banner');
  banner.hidden = false;
  const login = document.createElement('button');
  login.type = 'button';
  login.className = 'auth-banner__login';
  login.textContent = 'Войти через Telegram';
  banner.insertBefore(login, document.getElementById('auth-banner-dismiss'));
  const hint = document.createElement('div');
  hint.className = 'auth-banner__hint';
  hint.textContent = 'Вход продолжается в браузере';
  const note = document.createElement('div');
  note.className = 'auth-banner__error';
  note.textContent = 'Ошибка входа: нет связи с сервером входа';
  note.style.cssText = 'color: #7a2c2c; background: #fde2e2; padding: 6px 10px; border-radius: 4px; margin-top: 6px; font-size: 0.9em;';
  banner.append(hint, note);
  window.NymraModal.confirm({ title: 'Удалить?', message: 'Действие нельзя отменить.', okLabel: 'Удалить', danger: true });
  window.NymraModal.confirm({ title: 'Тема', message: 'Применить?' });
}

const BANNER_AND_DIALOG_SAMPLES = [
  '#nymra-update-banner > span:first-child', '#nymra-update-banner > button:nth-of-type(1)', '#nymra-update-banner > button:nth-of-type(2)',
  '#nymra-update-banner .update-banner__reason',
  '.auth-banner__text', '.auth-banner__login', '.auth-banner__dismiss', '.auth-banner__hint', '.auth-banner__error',
  '.nymra-modal .btn--danger', '.nymra-modal .btn--primary', '.nymra-modal .btn:not(.btn--primary):not(.btn--danger)',
  '.nymra-modal .modal__close', '#theme-picker-modal .modal__close',
];

test('every banner and dialog button keeps 4.5:1 or more in every theme', async () => {
  await withSheet(ctx.browser, ctx.server.url, character(), async ({ page }) => {
    await page.evaluate(showBannersAndDialogs);
    assert.deepEqual(await lowRatios(page, BANNER_AND_DIALOG_SAMPLES), []);
  });
});
