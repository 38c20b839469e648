// The sign-in banner: its visibility rule, the desktop states (sign-in form, signed-in line,
// error notes) and the browser's check of the session.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPublic } from '../support/load_public.mjs';

const Auth = loadPublic('auth-status.js');
const DAY = 24 * 60 * 60 * 1000;
const NOW = 1_800_000_000_000;

// Just enough of a DOM for the banner: elements with children, classes, ids and clicks.
class El {
  constructor(tag, props = {}) {
    Object.assign(this, { tag, id: '', className: '', hidden: false, textContent: '', children: [], parentNode: null, style: {}, handlers: {} }, props);
  }
  get firstChild() { return this.children[0] || null; }
  appendChild(el) { el.parentNode = this; this.children.push(el); return el; }
  insertBefore(el, ref) { el.parentNode = this; this.children.splice(this.children.indexOf(ref), 0, el); return el; }
  removeChild(el) { this.children.splice(this.children.indexOf(el), 1); el.parentNode = null; return el; }
  addEventListener(type, fn) { this.handlers[type] = fn; }
  setAttribute(name, value) { this[name] = String(value); }
  click() { this.handlers.click?.(); }
  *all() { for (const c of this.children) { yield c; yield* c.all(); } }
  querySelectorAll(selector) { return [...this.all()].filter((e) => e.className.split(' ').includes(selector.slice(1))); }
  get text() { return this.children.length ? this.children.map((c) => c.text).join('') : this.textContent; }
}

// The banner as play.html writes it.
function bannerPage() {
  const banner = new El('div', { id: 'auth-banner', className: 'auth-banner', hidden: true });
  banner.appendChild(new El('span', { className: 'auth-banner__icon', textContent: '⚠' }));
  const text = banner.appendChild(new El('span', { className: 'auth-banner__text' }));
  text.appendChild(new El('span', { textContent: 'Вы не вошли в аккаунт. ' }));
  text.appendChild(new El('a', { className: 'auth-banner__cta', textContent: 'Войти через Telegram' }));
  banner.appendChild(new El('button', { id: 'auth-banner-dismiss', className: 'auth-banner__dismiss', textContent: '×' }));
  const body = new El('body');
  body.appendChild(banner);
  return {
    banner,
    document: {
      getElementById: (id) => [...body.all()].find((e) => e.id === id) || null,
      createElement: (tag) => new El(tag),
    },
  };
}

function memoryStorage(initial = {}) {
  const data = new Map(Object.entries(initial));
  return { getItem: (k) => (data.has(k) ? data.get(k) : null), setItem: (k, v) => data.set(k, String(v)), removeItem: (k) => data.delete(k), data };
}

// A bridge whose "load_session" answers `session` and whose events the test fires.
function fakeBridge(session) {
  const listeners = {};
  const calls = [];
  return {
    calls,
    invoke(command, args) {
      calls.push([command, args]);
      if (command === 'load_session') return session instanceof Error ? Promise.reject(session.message) : Promise.resolve(session);
      if (command === 'start_desktop_login') return Promise.reject('shell.open: no browser');
      return Promise.reject('unknown');
    },
    listen(event, fn) { listeners[event] = fn; return Promise.resolve(() => {}); },
    emit(event, payload) { listeners[event]({ event, payload }); },
  };
}

const shown = (banner, cls) => banner.querySelectorAll('.' + cls).filter((e) => !e.hidden).length > 0;

async function startDesktop({ session = null, storage = memoryStorage(), bridge = fakeBridge(session) } = {}) {
  const page = bannerPage();
  const timers = [];
  const logged = [];
  await Auth.start({
    document: page.document, storage, bridge, isDesktop: true, now: () => NOW,
    setTimeout: (fn, ms) => timers.push({ fn, ms }), console: { error: (...a) => logged.push(a) },
  });
  await new Promise((r) => setTimeout(r, 0));
  return { ...page, storage, bridge, timers, logged };
}

test('visibility: the desktop banner always shows, a dismissal hides its text; in the browser it hides the banner', () => {
  const cases = [
    [{ isDesktop: true, isDismissed: false }, { banner: true, text: true, cta: true }],
    [{ isDesktop: true, isDismissed: true }, { banner: true, text: false, cta: true }],
    [{ isDesktop: false, isDismissed: false }, { banner: true, text: true, cta: true }],
    [{ isDesktop: false, isDismissed: true }, { banner: false, text: true, cta: true }],
  ];
  for (const [flags, expected] of cases) assert.deepEqual(Auth.visibility(flags), expected, JSON.stringify(flags));
});

test('a dismissal lasts seven days; missing, unreadable or non-numeric values are no dismissal', () => {
  const cases = [
    [{ 'nymra.auth.bannerDismissedAt': String(NOW - 6 * DAY) }, true],
    [{ 'nymra.auth.bannerDismissedAt': String(NOW - 8 * DAY) }, false],
    [{ 'nymra.auth.bannerDismissedAt': String(NOW - 7 * DAY) }, false],
    [{ 'nymra.auth.bannerDismissedAt': 'soon' }, false],
    [{}, false],
  ];
  for (const [stored, expected] of cases) assert.equal(Auth.isDismissed(memoryStorage(stored), NOW), expected, JSON.stringify(stored));
  assert.equal(Auth.isDismissed({ getItem() { throw new Error('denied'); } }, NOW), false);
});

test('desktop, no tokens: the sign-in button replaces the link and sits before the dismiss button; a dismissal keeps it', async () => {
  const { banner, bridge, storage, logged } = await startDesktop();
  assert.equal(banner.hidden, false);
  assert.equal(banner.querySelectorAll('.auth-banner__cta').length, 0);
  const classes = banner.children.map((c) => c.className);
  assert.deepEqual(classes, ['auth-banner__icon', 'auth-banner__text', 'auth-banner__login', 'auth-banner__dismiss']);
  const login = banner.querySelectorAll('.auth-banner__login')[0];
  assert.equal(login.textContent, 'Войти через Telegram');
  assert.equal(login.type, 'button');
  assert.match(banner.querySelectorAll('.auth-banner__text')[0].text, /^Вы не вошли в аккаунт\./);

  login.click();
  await new Promise((r) => setTimeout(r, 0));
  assert.deepEqual(bridge.calls.at(-1), ['start_desktop_login', {}]);
  assert.equal(logged[0][0], 'start_desktop_login failed', 'a refusal goes to the console');
  assert.equal(banner.hidden, false);
  assert.deepEqual(banner.querySelectorAll('.auth-banner__error').map((n) => n.textContent),
    ['Ошибка входа: не удалось открыть браузер для входа (no browser)'], 'and shows under the button');
  assert.equal(banner.querySelectorAll('.auth-banner__hint').length, 0);

  banner.querySelectorAll('.auth-banner__dismiss')[0].click();
  assert.equal(storage.getItem('nymra.auth.bannerDismissedAt'), String(NOW));
  assert.equal(shown(banner, 'auth-banner__text') || shown(banner, 'auth-banner__icon'), false);
  assert.equal(shown(banner, 'auth-banner__login'), true);
});

test('desktop cold start: dismissed six days ago hides the text, eight days ago shows it; a stored pair shows a dash', async () => {
  const recent = await startDesktop({ storage: memoryStorage({ 'nymra.auth.bannerDismissedAt': String(NOW - 6 * DAY) }) });
  assert.equal(recent.banner.hidden, false);
  assert.equal(shown(recent.banner, 'auth-banner__text'), false);
  assert.equal(shown(recent.banner, 'auth-banner__login') && shown(recent.banner, 'auth-banner__dismiss'), true);
  const old = await startDesktop({ storage: memoryStorage({ 'nymra.auth.bannerDismissedAt': String(NOW - 8 * DAY) }) });
  assert.equal(shown(old.banner, 'auth-banner__text') && shown(old.banner, 'auth-banner__icon'), true);

  const signedIn = await startDesktop({ session: { access: 'a', refresh: 'r' } });
  assert.deepEqual(signedIn.banner.children.map((c) => [c.className, c.textContent]), [['auth-banner__user', 'Вы вошли: —']]);
  const refused = await startDesktop({ session: new Error('keyring locked') });
  assert.equal(shown(refused.banner, 'auth-banner__login'), true, 'a refused load counts as no tokens');
});

test('desktop events: the signed-in line names the user as text; error notes stack and each goes after 8 s', async () => {
  const names = [
    [{ displayName: 'Арвен', username: 'arwen' }, 'Арвен'],
    [{ displayName: '', username: 'x' }, 'x'],
    [{ username: 'x' }, 'x'],
    [null, '—'],
    [{ displayName: '<b>bold</b>' }, '<b>bold</b>'],
  ];
  for (const [user, name] of names) {
    const { banner, bridge } = await startDesktop();
    bridge.emit('auth:logged-in', { user });
    assert.deepEqual(banner.children.map((c) => [c.className, c.textContent]), [['auth-banner__user', 'Вы вошли: ' + name]], JSON.stringify(user));
    assert.equal(banner.hidden, false);
  }

  const { banner, bridge, timers } = await startDesktop();
  bridge.emit('auth:error', { message: 'state mismatch' });
  bridge.emit('auth:error', { message: '' });
  const notes = banner.querySelectorAll('.auth-banner__error');
  assert.deepEqual(notes.map((n) => n.textContent), [
    'Ошибка входа: ссылка входа не от последней попытки: нажмите «Войти через Telegram» ещё раз',
    'Ошибка входа: неизвестная ошибка',
  ]);
  assert.match(notes[0].style.cssText, /color: #7a2c2c; background: #fde2e2; padding: 6px 10px; border-radius: 4px; margin-top: 6px; font-size: 0.9em/);
  assert.deepEqual(timers.map((t) => t.ms), [8000, 8000]);
  timers[0].fn();
  assert.deepEqual(banner.querySelectorAll('.auth-banner__error').map((n) => n.textContent), ['Ошибка входа: неизвестная ошибка']);
  timers[1].fn();
  assert.equal(banner.querySelectorAll('.auth-banner__error').length, 0);
  assert.equal(shown(banner, 'auth-banner__login'), true, 'the sign-in form stays under the notes');
});

test('browser: /api/auth/me decides; a 401 renews once through the session; a dismissal hides the banner', async () => {
  async function run({ answers, renewed, stored = {}, apiBase = 'https://api.example' }) {
    const page = bannerPage();
    const storage = memoryStorage(stored);
    const asked = [];
    const fetch = (url, init) => {
      asked.push([url, init.credentials]);
      const next = answers.shift();
      return next instanceof Error ? Promise.reject(next) : Promise.resolve({ status: next });
    };
    const session = renewed === undefined ? undefined : { refresh: () => Promise.resolve(renewed) };
    await Auth.start({ document: page.document, storage, isDesktop: false, now: () => NOW, fetch, session, apiBase });
    return { banner: page.banner, storage, asked };
  }
  const signedIn = await run({ answers: [401, 200], renewed: true, stored: { 'nymra.auth.bannerDismissedAt': String(NOW - DAY) } });
  assert.equal(signedIn.banner.hidden, true);
  assert.equal(signedIn.storage.getItem('nymra.auth.bannerDismissedAt'), null, 'a 200 clears the dismissal');
  assert.deepEqual(signedIn.asked, [['https://api.example/api/auth/me', 'include'], ['https://api.example/api/auth/me', 'include']]);

  assert.equal((await run({ answers: [401], renewed: false })).banner.hidden, false);
  assert.equal((await run({ answers: [401], renewed: false, stored: { 'nymra.auth.bannerDismissedAt': String(NOW - DAY) } })).banner.hidden, true);
  assert.equal((await run({ answers: [new Error('offline')] })).banner.hidden, false, 'no answer shows the banner');
  const withoutBase = await run({ answers: [200], apiBase: '' });
  assert.equal(withoutBase.banner.hidden, true);
  assert.deepEqual(withoutBase.asked, [], 'without the API address nothing is asked');

  const page = bannerPage();
  const storage = memoryStorage();
  await Auth.start({ document: page.document, storage, isDesktop: false, now: () => NOW, fetch: () => Promise.resolve({ status: 401 }), apiBase: 'https://api.example' });
  page.document.getElementById('auth-banner-dismiss').click();
  assert.equal(page.banner.hidden, true);
  assert.equal(storage.getItem('nymra.auth.bannerDismissedAt'), String(NOW));
});

test('a page without the banner publishes the rule and does nothing else', () => {
  assert.equal(Auth.start({ document: { getElementById: () => null } }), null);
  assert.equal(typeof globalThis.NymraAuthBanner.visibility, 'function');
});

test('sign-in failures read in Russian; an unknown text keeps the shell\'s own words', () => {
  const again = 'нажмите «Войти через Telegram» ещё раз';
  const cases = [
    ['state mismatch', 'ссылка входа не от последней попытки: ' + again],
    ['no pending login', 'вход не был начат в этой программе или уже завершён: ' + again],
    ['no state', 'ссылка входа неполная или повреждена: ' + again],
    ['no code', 'ссылка входа неполная или повреждена: ' + again],
    ['not nymra scheme', 'ссылка входа неполная или повреждена: ' + again],
    ['parse url: invalid authority', 'ссылка входа неполная или повреждена: ' + again],
    ['redeem request: error sending request for url (https://api/x): Could not connect', 'нет связи с сервером входа, проверьте подключение к сети'],
    ['redeem request: error sending request for url (https://api/x): timed out: Connection timed out after 15001 milliseconds', 'сервер входа не ответил вовремя, попробуйте позже'],
    ['redeem request: error reading response body: timed out: Operation too slow', 'сервер входа не ответил вовремя, попробуйте позже'],
    ['redeem request: error sending request for url (http://api/x): refused: the service\'s address is not https, and no secret goes over plain http',
      'адрес сервера входа не защищён (не https): программа не отправляет туда код входа'],
    ['network busy: no turn among the 4 network calls that run at once came within 60000 ms', 'программа уже ждёт ответа на другие сетевые запросы, попробуйте ещё раз чуть позже'],
    ['redeem status 400 Bad Request', 'сервер не принял код входа (400 Bad Request): ' + again],
    ['redeem status 502 Bad Gateway', 'сервер входа ответил ошибкой (502 Bad Gateway), попробуйте позже'],
    ['parse: error decoding response body', 'сервер входа прислал ответ, который программа не понимает'],
    ['set access: the keyring is locked', 'программа не смогла сохранить вход в связке ключей (set access: the keyring is locked)'],
    ['shell.open: open url: no handler', 'не удалось открыть браузер для входа (open url: no handler)'],
    ['emit: the window is gone', 'непредвиденная ошибка (emit: the window is gone)'],
    ['', 'неизвестная ошибка'],
    [undefined, 'неизвестная ошибка'],
  ];
  for (const [message, expected] of cases) assert.equal(Auth.loginErrorText(message), expected, String(message));
});

test('desktop: a press says the sign-in goes on in the browser until the outcome arrives', async () => {
  const bridge = fakeBridge(null);
  let opened;
  bridge.invoke = (command) => (command === 'start_desktop_login' ? new Promise((ok) => { opened = ok; }) : Promise.resolve(null));
  const { banner } = await startDesktop({ bridge });
  const hint = () => banner.querySelectorAll('.auth-banner__hint').map((n) => n.textContent);
  banner.querySelectorAll('.auth-banner__login')[0].click();
  assert.deepEqual(hint(), ['Открываем браузер для входа…']);
  await new Promise((r) => setTimeout(r, 0));
  opened(null);
  await new Promise((r) => setTimeout(r, 0));
  assert.deepEqual(hint(), ['Вход продолжается в браузере: войдите там через Telegram, и программа получит вход сама.']);
  bridge.emit('auth:error', { message: 'no pending login' });
  assert.deepEqual(hint(), [], 'an outcome replaces the hint');
  assert.equal(banner.querySelectorAll('.auth-banner__error').length, 1);
});
