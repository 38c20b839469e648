import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPublic } from '../support/load_public.mjs';

const NymraMode = loadPublic('mode.js');
loadPublic('keyring_errors.js');
const API = loadPublic('api.js');

test('mode detection: override wins, bridge means desktop, service workers mean web app, dev hosts', () => {
  const cases = [
    [{ window: { __NYMRA_MODE_OVERRIDE__: { isDesktop: 1 }, __NYMRA__: {} }, navigator: { serviceWorker: {} }, location: { hostname: 'localhost' } },
      { isDesktop: true, isPWA: false, isDev: false }],
    [{ window: { __NYMRA__: { invoke() {} } }, navigator: { serviceWorker: {} }, location: { hostname: 'nymra.localhost' } },
      { isDesktop: true, isPWA: false, isDev: true }],
    [{ window: {}, navigator: {}, location: { hostname: 'app.localhost' } }, { isDesktop: false, isPWA: false, isDev: true }],
    [{ window: {}, navigator: { serviceWorker: {} }, location: { hostname: 'localhost' } }, { isDesktop: false, isPWA: true, isDev: true }],
    [{ window: {}, navigator: { serviceWorker: {} }, location: { hostname: '127.0.0.1' } }, { isDesktop: false, isPWA: true, isDev: true }],
    [{ window: {}, navigator: { serviceWorker: {} }, location: { hostname: 'nymra.example' } }, { isDesktop: false, isPWA: true, isDev: false }],
    [{ window: {}, navigator: {}, location: { hostname: 'nymra.example' } }, { isDesktop: false, isPWA: false, isDev: false }],
  ];
  for (const [env, expected] of cases) assert.deepEqual(NymraMode.detect(env), expected, JSON.stringify(env));
});

test('back-end choice follows the mode; without a mode the host name decides', () => {
  const cases = [
    [{ mode: { isDesktop: true, isPWA: false, isDev: true }, bridge: { invoke() {} } }, 'desktop'],
    [{ mode: { isDesktop: false, isPWA: true, isDev: false } }, 'pwa'],
    [{ mode: { isDesktop: false, isPWA: true, isDev: true } }, 'server'],
    [{ mode: { isDesktop: false, isPWA: false, isDev: false } }, 'server'],
    [{ hostname: 'app.localhost' }, 'server'],
    [{ hostname: 'nymra.example' }, 'pwa'],
  ];
  for (const [env, kind] of cases) assert.equal(API.create(env).backend, kind, JSON.stringify(env));
});

function desktopWith(handler) {
  const calls = [];
  const bridge = { invoke: async (command, args) => { calls.push([command, args]); return handler(command, args); } };
  return { api: API.create({ mode: { isDesktop: true }, bridge }), calls };
}

test('desktop loadCharacter maps the store answers to errors with the status the sheet decides by', async () => {
  const cases = [
    ['a store text with "not found"', () => { throw 'character default not found'; }, 'character default not found', 404],
    ['"Not Found" in another case', () => { throw new Error('io: Not Found here'); }, 'io: Not Found here', 404],
    ['a document without combat', () => ({ identity: {} }), 'character malformed (no combat field)', 404],
    ['an empty reply', () => null, 'character malformed (no combat field)', 404],
    ['an io failure', () => { throw 'io: permission denied'; }, 'io: permission denied', undefined],
    ['an error that already has a status', () => { throw Object.assign(new Error('busy'), { status: 503 }); }, 'busy', 503],
  ];
  for (const [name, handler, message, status] of cases) {
    const { api } = desktopWith(handler);
    await assert.rejects(api.loadCharacter(), (e) => {
      assert.equal(e.message, message, name);
      assert.equal(e.status, status, name);
      return true;
    });
  }
  const doc = { combat: { hp: {} }, identity: { name: 'Мира' } };
  const { api, calls } = desktopWith(() => doc);
  assert.equal(await api.loadCharacter(), doc);
  assert.deepEqual(calls, [['load_character', { id: 'default' }]]);
});

test('desktop commands: save, delete and reference data with their arguments; failures pass unchanged', async () => {
  const { api, calls } = desktopWith((command, args) => (command === 'load_srd_resource' ? JSON.stringify([{ id: args.name }]) : null));
  const doc = { combat: {} };
  assert.equal(await api.saveCharacter(doc), null);
  assert.equal(await api.deleteCharacter(), null);
  assert.deepEqual(await api.loadSRD('spells'), [{ id: 'spells.json' }]);
  assert.deepEqual(await api.loadSpells(), [{ id: 'spells.json' }]);
  await assert.rejects(api.loadSRD('Spells'), { message: 'invalid srd area: "Spells"' });
  await assert.rejects(api.loadSRD('../x'), { message: 'invalid srd area: "../x"' });
  assert.deepEqual(calls.map((c) => c[0]), ['save_character', 'delete_character', 'load_srd_resource', 'load_srd_resource']);
  assert.deepEqual(calls[0][1], { id: 'default', data: doc });

  const failing = desktopWith(() => { throw 'dpapi: DPAPI: refused'; }).api;
  await assert.rejects(failing.saveCharacter(doc), (e) => e === 'dpapi: DPAPI: refused');
  assert.deepEqual(await failing.appendJournal('x'), { ok: true, persisted: false });
});

test('desktop keyring failures reach the player in Russian, whatever command met them', async () => {
  // The texts the program gives (see src/platform/secret_service.cpp), as they arrive.
  const cases = [
    ['dpapi: DPAPI: CryptProtectData failed: the keyring is locked: unlock it (for example with the Passwords and Keys program, or by signing in again) and try again',
      /^связка ключей заблокирована\. Разблокируйте её/],
    ['dpapi: DPAPI: CryptProtectData failed: the data-protection key could not be created: the keyring has no default collection (none is set): make a keyring the default one (for example with the Passwords and Keys program) and try again',
      /^в связке ключей нет связки по умолчанию\. Создайте связку с паролем/],
    ['dpapi: DPAPI: CryptUnprotectData failed: the keyring is unreachable: no Secret Service (such as gnome-keyring) answers in this session: Cannot autolaunch D-Bus without X11 $DISPLAY',
      /^связка ключей недоступна: в этом сеансе не работает служба паролей/],
  ];
  const doc = { combat: {} };
  for (const [native, russian] of cases) {
    const { api } = desktopWith(() => { throw native; });
    await assert.rejects(api.saveCharacter(doc), (e) => typeof e === 'string' && russian.test(e), native);
    await assert.rejects(api.loadCharacter(), (e) => russian.test(e.message) && e.status === undefined, native);
    await assert.rejects(api.loadSRD('spells'), (e) => russian.test(e), native);
  }
});

test('the bridge\'s own refusals reach the player in Russian; other failures pass unchanged', async () => {
  const cases = [
    ['refused: too many calls wait for their answers; try again once they are answered', /^программа не приняла запрос: слишком много запросов/],
    ['bridge message too large: the limit is 16 MiB', /^программа не приняла запрос: данные больше 16 МиБ/],
    ['io: disk full', /^io: disk full$/],
  ];
  for (const [native, shown] of cases) {
    const { api } = desktopWith(() => { throw native; });
    await assert.rejects(api.saveCharacter({ combat: {} }), (e) => typeof e === 'string' && shown.test(e), native);
    await assert.rejects(api.loadCharacter(), (e) => shown.test(e.message), native);
  }
});

test('loadSettings gives a fresh copy every time', async () => {
  const api = API.create({ mode: { isPWA: true } });
  const first = await api.loadSettings();
  first.dice.theme = 'changed';
  assert.deepEqual(await api.loadSettings(), { features: {}, dice: { theme: 'default' } });
});

function memoryStorage(initial = {}) {
  const data = new Map(Object.entries(initial));
  return {
    getItem: (k) => (data.has(k) ? data.get(k) : null),
    setItem: (k, v) => { data.set(k, String(v)); },
    removeItem: (k) => { data.delete(k); },
    data,
  };
}

test('browser back end keeps the one character in local storage', async () => {
  const storage = memoryStorage();
  const api = API.create({ mode: { isPWA: true }, storage });
  await assert.rejects(api.loadCharacter(), { message: 'no character in storage', status: 404 });
  storage.setItem('nymra.character', '');
  await assert.rejects(api.loadCharacter(), { status: 404 });
  storage.setItem('nymra.character', '{');
  await assert.rejects(api.loadCharacter(), { message: 'corrupt', status: 500 });

  const doc = { identity: { name: 'Мира' } };
  const saving = api.saveCharacter(doc);
  assert.equal(storage.getItem('nymra.character'), JSON.stringify(doc), 'written before the promise settles');
  assert.deepEqual(await saving, { ok: true });
  assert.deepEqual(await api.loadCharacter(), doc);
  assert.equal(await api.deleteCharacter(), null);
  assert.equal(storage.getItem('nymra.character'), null);

  const full = memoryStorage({ 'nymra.character': '{"old":1}' });
  full.setItem = () => { throw new Error('QuotaExceededError'); };
  await assert.rejects(API.create({ mode: { isPWA: true }, storage: full }).saveCharacter({}), /Quota/);
  assert.equal(full.getItem('nymra.character'), '{"old":1}');
});

test('development-server back end: requests and failure texts', async () => {
  const requests = [];
  const fetch = async (url, init) => {
    requests.push([init.method, url, init.body, init.headers]);
    if (url === '/api/character' && init.method === 'GET') return { status: 404, json: async () => ({}) };
    if (init.method === 'DELETE') return { status: 204 };
    if (url.startsWith('/api/world/')) return { status: 200, text: async () => 'lore' };
    return { status: 200, json: async () => ({ ok: true }) };
  };
  const api = API.create({ mode: { isDev: true }, fetch });
  await assert.rejects(api.loadCharacter(), { message: 'GET /api/character \u2192 404', status: 404 });
  assert.deepEqual(await api.saveCharacter({ a: 1 }), { ok: true });
  assert.equal(await api.deleteCharacter(), null);
  assert.equal(await api.loadWorldFile('a b.md'), 'lore');
  await api.checkpoint();
  await api.loadSRD('races');
  assert.deepEqual(requests.map((r) => r[0] + ' ' + r[1]), [
    'GET /api/character', 'PUT /api/character', 'DELETE /api/character', 'GET /api/world/a%20b.md',
    'POST /api/journal/checkpoint', 'GET /data-srd/races.json',
  ]);
  assert.equal(requests[1][2], '{"a":1}');
  assert.equal(requests[4][2], undefined, 'a checkpoint has no body');
});
