import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPublic } from '../support/load_public.mjs';

const Updater = loadPublic('updater.js');

function memoryStorage(initial = {}) {
  const data = new Map(Object.entries(initial));
  return {
    getItem: (k) => (data.has(k) ? data.get(k) : null),
    setItem: (k, v) => data.set(k, String(v)),
    removeItem: (k) => data.delete(k),
    data,
  };
}

// Just enough of a document for the banner: elements with children, attributes, listeners.
function fakeDocument(readyState = 'complete') {
  const listeners = new Map();
  function element(tag) {
    const handlers = {};
    const el = {
      tag, id: '', type: '', textContent: '', title: '', disabled: false, children: [], parent: null,
      attrs: {}, style: { cssText: '' },
      setAttribute(k, v) { this.attrs[k] = String(v); },
      appendChild(child) { child.parent = this; this.children.push(child); return child; },
      remove() { if (this.parent) this.parent.children.splice(this.parent.children.indexOf(this), 1); this.parent = null; },
      addEventListener(type, fn) { handlers[type] = fn; },
      click() { if (!this.disabled && handlers.click) handlers.click(); },
    };
    return el;
  }
  const body = element('body');
  const find = (node, id) => {
    for (const child of node.children) {
      if (child.id === id) return child;
      const inner = find(child, id);
      if (inner) return inner;
    }
    return null;
  };
  return {
    readyState, body,
    createElement: element,
    getElementById: (id) => find(body, id),
    addEventListener: (type, fn) => listeners.set(type, fn),
    fire(type) { this.readyState = 'interactive'; const fn = listeners.get(type); if (fn) fn(); },
  };
}

function recordingConsole() {
  const lines = [];
  return { lines, warn: (...a) => lines.push(['warn', a[0]]), error: (...a) => lines.push(['error', a[0]]) };
}

// A fake bridge: `check` answers the offer given (or rejects), the offer's install plays the
// given progress events and then resolves or rejects; every call is recorded.
function fakeBridge({ offer = null, checkFails = false, installFails = false, relaunchFails = false, events = [] } = {}) {
  const calls = [];
  let pendingInstall = null;
  const bridge = {
    calls,
    updater: {
      check: async () => {
        calls.push('check');
        if (checkFails) throw 'error sending request: dns error';
        if (!offer) return null;
        return Object.assign({}, offer, {
          downloadAndInstall: (onEvent) => {
            calls.push(onEvent ? 'install(progress)' : 'install');
            return new Promise((resolve, reject) => {
              pendingInstall = () => {
                for (const event of events) if (onEvent) onEvent(event);
                if (installFails) reject('bad_signature'); else resolve(null);
              };
            });
          },
        });
      },
    },
    process: { relaunch: async () => { calls.push('relaunch'); if (relaunchFails) throw 'restart refused'; } },
    finishInstall() { const f = pendingInstall; pendingInstall = null; if (f) f(); },
  };
  return bridge;
}

const settle = async () => { for (let i = 0; i < 5; i++) await new Promise((r) => setImmediate(r)); };

function setup(bridgeOptions, stored = {}, readyState) {
  const bridge = fakeBridge(bridgeOptions);
  const storage = memoryStorage(stored);
  const document = fakeDocument(readyState);
  const console = recordingConsole();
  const updater = Updater.create({ bridge, storage, document, console });
  const banner = () => document.getElementById(Updater.BANNER_ID);
  const buttons = () => banner().children.slice(1, 3);
  const reason = () => banner().children[3];
  return { bridge, storage, document, console, updater, banner, buttons, reason };
}

const OFFER = { version: '0.10.0', notes: 'Новые темы' };

test('without an updater in the bridge nothing is checked and no banner appears', async () => {
  for (const bridge of [undefined, {}, { updater: {} }]) {
    const document = fakeDocument();
    const updater = Updater.create({ bridge, storage: memoryStorage(), document });
    assert.equal(await updater.start(), 'unavailable');
    assert.equal(document.getElementById(Updater.BANNER_ID), null);
  }
});

test('the check waits for the parsed document', async () => {
  const s = setup({ offer: OFFER }, {}, 'loading');
  const started = s.updater.start();
  await settle();
  assert.deepEqual(s.bridge.calls, []);
  s.document.fire('DOMContentLoaded');
  assert.equal(await started, 'offered');
  assert.deepEqual(s.bridge.calls, ['check']);
});

test('an offer shows one banner with the version, both buttons and the deferral tooltip', async () => {
  const s = setup({ offer: OFFER });
  assert.equal(await s.updater.start(), 'offered');
  const banner = s.banner();
  assert.equal(banner.attrs.role, 'status');
  assert.match(banner.style.cssText, /position: fixed;.*bottom: 0;.*z-index: 9999/);
  const [message, now, later, reason] = banner.children;
  assert.equal(message.textContent, 'Доступно обновление 0.10.0');
  assert.equal(message.title, 'Новые темы');
  assert.deepEqual([now.textContent, later.textContent], ['Обновить сейчас', 'Позже']);
  assert.deepEqual([now.className, later.className], ['btn btn--primary', 'btn'], 'the sheet\'s readable button faces');
  assert.equal(reason.hidden, true, 'no failure yet');
  assert.equal(later.title, 'Обновить автоматически при следующем запуске');
  s.updater.showBanner(OFFER);
  assert.equal(s.document.body.children.length, 1, 'a second banner is never added');
});

test('check outcomes and the deferral', async () => {
  const cases = [
    // [bridge, stored deferral, outcome, deferral after, calls, console]
    [{ checkFails: true }, '0.9.0', 'failed', '0.9.0', ['check'], [['warn', 'updater check failed']]],
    [{ offer: null }, '0.9.0', 'none', null, ['check'], []],
    [{ offer: null }, null, 'none', null, ['check'], []],
  ];
  for (const [options, stored, outcome, after, calls, lines] of cases) {
    const s = setup(options, stored ? { [Updater.DEFER_KEY]: stored } : {});
    assert.equal(await s.updater.start(), outcome);
    assert.equal(s.storage.getItem(Updater.DEFER_KEY), after);
    assert.deepEqual(s.bridge.calls, calls);
    assert.deepEqual(s.console.lines, lines);
    assert.equal(s.banner(), null);
  }
});

test('"Обновить сейчас": progress in per cent, then installing, then the restart', async () => {
  const events = [
    { event: 'Started', data: { contentLength: 200 } },
    { event: 'Progress', data: { chunkLength: 50 } },
  ];
  const s = setup({ offer: OFFER, events }, { [Updater.DEFER_KEY]: '' });
  await s.updater.start();
  const [now, later] = s.buttons();
  now.click();
  assert.equal(now.textContent, 'Загрузка…');
  assert.equal(now.disabled && later.disabled, true);
  s.bridge.finishInstall();
  assert.equal(now.textContent, 'Загрузка 25%');
  await settle();
  assert.deepEqual(s.bridge.calls, ['check', 'install(progress)', 'relaunch']);
  assert.equal(s.storage.getItem(Updater.DEFER_KEY), null);
});

test('the progress label: no total keeps "Загрузка…", Finished shows "Установка…"', async () => {
  const cases = [
    [[{ event: 'Started', data: {} }, { event: 'Progress', data: { chunkLength: 10 } }], 'Загрузка…'],
    [[{ event: 'Started', data: { contentLength: 0 } }, { event: 'Progress', data: {} }], 'Загрузка…'],
    [[{ event: 'Started', data: { contentLength: 3 } }, { event: 'Progress', data: { chunkLength: 1 } },
      { event: 'Progress', data: { chunkLength: 1 } }], 'Загрузка 67%'],
    [[{ event: 'Started', data: { contentLength: 10 } }, { event: 'Progress', data: { chunkLength: 10 } },
      { event: 'Finished' }], 'Установка…'],
  ];
  for (const [events, label] of cases) {
    const s = setup({ offer: OFFER, events });
    await s.updater.start();
    const [now] = s.buttons();
    now.click();
    s.bridge.finishInstall();
    assert.equal(now.textContent, label, JSON.stringify(events));
  }
});

test('a failed install offers "Повторить", and a new press downloads again from zero', async () => {
  const s = setup({ offer: OFFER, installFails: true, events: [
    { event: 'Started', data: { contentLength: 100 } }, { event: 'Progress', data: { chunkLength: 40 } },
  ] });
  await s.updater.start();
  const [now, later] = s.buttons();
  now.click();
  s.bridge.finishInstall();
  await settle();
  assert.equal(now.textContent, 'Повторить');
  assert.equal(now.disabled || later.disabled, false);
  assert.deepEqual(s.console.lines, [['error', 'update install failed']]);
  assert.deepEqual([s.reason().hidden, s.reason().textContent, s.reason().title],
    [false, 'Обновление не установлено: подпись файла обновления не подтвердилась, файл не установлен.', 'bad_signature']);
  now.click();
  assert.equal(now.textContent, 'Загрузка…');
  assert.equal(s.reason().hidden, true, 'a new try hides the old cause');
  s.bridge.finishInstall();
  assert.equal(s.document.body.children.length, 1);
  await settle();
  assert.equal(now.textContent, 'Повторить');
  assert.deepEqual(s.bridge.calls, ['check', 'install(progress)', 'install(progress)']);
});

test('"Позже" stores the version and removes the banner; the next load installs silently', async () => {
  const first = setup({ offer: OFFER });
  await first.updater.start();
  first.buttons()[1].click();
  assert.equal(first.banner(), null);
  assert.equal(first.storage.getItem(Updater.DEFER_KEY), '0.10.0');

  // The next start: a later version than the one put off is installed without asking too.
  const next = setup({ offer: { version: '0.11.0' } }, { [Updater.DEFER_KEY]: '0.10.0' });
  const outcome = next.updater.start();
  await settle();
  next.bridge.finishInstall();
  assert.equal(await outcome, 'installed');
  assert.deepEqual(next.bridge.calls, ['check', 'install', 'relaunch']);
  assert.equal(next.storage.getItem(Updater.DEFER_KEY), null);
  assert.equal(next.banner(), null);
});

test('a failed silent install drops the deferral and offers the banner instead', async () => {
  const s = setup({ offer: OFFER, installFails: true }, { [Updater.DEFER_KEY]: '0.10.0' });
  const outcome = s.updater.start();
  await settle();
  s.bridge.finishInstall();
  assert.equal(await outcome, 'offered');
  assert.equal(s.storage.getItem(Updater.DEFER_KEY), null);
  assert.deepEqual(s.console.lines, [['error', 'silent update install failed']]);
  assert.equal(s.banner().children[0].textContent, 'Доступно обновление 0.10.0');
  assert.equal(s.reason().textContent, 'Обновление не установлено: подпись файла обновления не подтвердилась, файл не установлен.',
    'the banner says why the silent install failed');
});

test('an installed update whose restart fails says so and offers the restart alone, from the button or the silent install', async () => {
  const RESTART_FAILED = 'Программа не перезапустилась. Нажмите «Перезапустить» или закройте программу и откройте снова: запустится новая версия.';
  const clicked = setup({ offer: OFFER, relaunchFails: true });
  await clicked.updater.start();
  clicked.buttons()[0].click();
  clicked.bridge.finishInstall();
  await settle();
  const silent = setup({ offer: OFFER, relaunchFails: true }, { [Updater.DEFER_KEY]: '0.10.0' });
  const outcome = silent.updater.start();
  await settle();
  silent.bridge.finishInstall();
  assert.equal(await outcome, 'not restarted');
  for (const s of [clicked, silent]) {
    const [now, later] = s.buttons();
    assert.deepEqual([s.banner().children[0].textContent, now.textContent, now.disabled, later.hidden],
      ['Установлено обновление 0.10.0', 'Перезапустить', false, true], 'the banner says the update is in, not on offer');
    assert.deepEqual([s.reason().hidden, s.reason().textContent, s.reason().title], [false, RESTART_FAILED, 'restart refused']);
    assert.deepEqual(s.console.lines, [['error', 'restart after the update failed']]);
    assert.equal(s.storage.getItem(Updater.DEFER_KEY), null, 'nothing is left to put off');
    // "Перезапустить" asks for the restart only: nothing is downloaded again.
    const before = s.bridge.calls.length;
    now.click();
    assert.equal(now.disabled, true);
    await settle();
    assert.deepEqual(s.bridge.calls.slice(before), ['relaunch']);
    assert.equal(now.disabled, false, 'a restart refused again can be asked once more');
  }
});

test('broken storage reads as no deferral', async () => {

  const broken = { getItem() { throw new Error('denied'); }, setItem() { throw new Error('denied'); }, removeItem() { throw new Error('denied'); } };
  const document = fakeDocument();
  const updater = Updater.create({ bridge: fakeBridge({ offer: OFFER }), storage: broken, document });
  assert.equal(await updater.start(), 'offered');
  document.getElementById(Updater.BANNER_ID).children[2].click();
  assert.equal(document.getElementById(Updater.BANNER_ID), null);
});

test('a failed update says why in Russian; an unknown failure keeps the updater\'s own text', () => {
  const say = (cause) => 'Обновление не установлено: ' + cause + '.';
  const cases = [
    ['update signature: signature verification failed', say('подпись файла обновления не подтвердилась, файл не установлен')],
    ['update signature: trusted comment verification failed', say('подпись файла обновления не подтвердилась, файл не установлен')],
    ['update signature: signature made with another key (key id 1, expected 2)', say('подпись файла обновления не подтвердилась, файл не установлен')],
    ['download: the update is larger than 268435456 bytes', say('файл обновления больше допустимого размера, он не установлен')],
    ['update check: the manifest is larger than 1048576 bytes', say('файл обновления больше допустимого размера, он не установлен')],
    ['download: write the update file: No space left on device', say('на диске не хватает места для обновления')],
    ['the program\'s folder /opt/nymra is not writable: a system-wide install is updated by the system\'s package manager', say('папка программы недоступна для записи, обновление не установлено')],
    ['create the update file in /opt/nymra: Permission denied', say('папка программы недоступна для записи, обновление не установлено')],
    ['replace /opt/nymra/nymra: Read-only file system', say('папка программы недоступна для записи, обновление не установлено')],
    ['download: error sending request for url (https://x/nymra): Could not resolve host', say('нет связи с сервером обновлений, проверьте подключение к сети')],
    ['download: error reading response body: Connection reset', say('нет связи с сервером обновлений, проверьте подключение к сети')],
    ['download: status 404', say('сервер обновлений ответил ошибкой')],
    ['update check: error sending request for url (https://x/m.json): timed out: Connection timed out after 15000 milliseconds', say('сервер обновлений не ответил вовремя, попробуйте позже')],
    ['download: error reading response body: timed out: Operation too slow. Less than 1024 bytes/sec transferred the last 30 seconds', say('сервер обновлений не ответил вовремя, попробуйте позже')],
    ['network busy: no turn among the 4 network calls that run at once came within 60000 ms', say('программа уже ждёт ответа на другие сетевые запросы, попробуйте ещё раз позже')],
    ['an update is already being downloaded or installed', say('обновление уже загружается')],
    ['no update on offer: check for one first', say('предложение обновления устарело, перезапустите программу')],
    ['the downloaded update 0.4.0 is no longer the one on offer: check and download again', say('предложение обновления устарело, перезапустите программу')],
    ['update signature: signed as "nymra 0.2.0 linux-x86_64", offered as "nymra 0.9.0 linux-x86_64"', say('подпись файла обновления не подтвердилась, файл не установлен')],
    ['download: error sending request for url (https://x/): redirect to another origin refused', say('нет связи с сервером обновлений, проверьте подключение к сети')],
    ['kaput', say('непредвиденная ошибка (kaput)')],
    [new Error('kaput'), say('непредвиденная ошибка (kaput)')],
    [undefined, say('непредвиденная ошибка (без описания)')],
  ];
  for (const [error, expected] of cases) assert.equal(Updater.failureText(error), expected, String(error));
});
