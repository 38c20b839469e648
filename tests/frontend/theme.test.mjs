import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPublic } from '../support/load_public.mjs';

const Theme = loadPublic('theme.js');

function memoryStorage(initial = {}) {
  const data = new Map(Object.entries(initial));
  return { getItem: (k) => (data.has(k) ? data.get(k) : null), setItem: (k, v) => data.set(k, String(v)), removeItem: (k) => data.delete(k), data };
}

function fakeDocument() {
  const byId = new Map();
  const head = { children: [], appendChild(el) { this.children.push(el); byId.set(el.id, el); } };
  const root = { attrs: {}, setAttribute(k, v) { this.attrs[k] = v; } };
  return {
    documentElement: root, head,
    getElementById: (id) => byId.get(id) || null,
    createElement: (tag) => ({ tag, id: '', textContent: '' }),
  };
}

test('init applies the stored theme, translating legacy values and dropping unknown ones', () => {
  const cases = [
    [{ 'nymra-theme': 'night' }, 'dark'],
    [{ 'nymra-theme': 'day' }, 'witchlight'],
    [{ 'nymra-theme': 'parchment' }, 'parchment'],
    [{ 'nymra-theme': 'nonsense' }, 'witchlight'],
    [{ nymra_theme: 'night' }, 'dark'],
    [{}, 'witchlight'],
  ];
  for (const [stored, expected] of cases) {
    const storage = memoryStorage(stored);
    const doc = fakeDocument();
    const t = Theme.create({ storage, document: doc });
    t.init();
    assert.equal(doc.documentElement.attrs['data-theme'], expected, JSON.stringify(stored));
    assert.equal(storage.getItem('nymra-theme'), expected, 'the stored value is rewritten');
    assert.equal(storage.getItem('nymra_theme'), null, 'the legacy key is removed');
    assert.equal(t.get(), expected);
  }
});

test('set, toggle, cycle and listeners', () => {
  const t = Theme.create({ storage: memoryStorage(), document: fakeDocument() });
  const seen = [];
  t.onChange(() => { throw new Error('a broken listener'); });
  const off = t.onChange((id) => seen.push(id));
  assert.equal(t.set('no-such-theme'), false);
  assert.deepEqual(seen, []);
  assert.equal(t.set('night'), true);
  assert.deepEqual(seen, ['dark']);
  const partners = [['witchlight', 'dark'], ['light', 'dark'], ['dark', 'witchlight'], ['parchment', 'dark'], ['nymra-feathers', 'light']];
  for (const [from, to] of partners) { t.set(from); t.toggle(); assert.equal(t.current, to, 'toggle from ' + from); }
  t.set('nymra-feathers');
  t.cycle();
  assert.equal(t.current, 'witchlight', 'cycle wraps');
  off();
  const count = seen.length;
  t.set('light');
  assert.equal(seen.length, count, 'a removed listener is not called');
  assert.equal(typeof t.onChange('not a function'), 'function');
  assert.deepEqual(t.list().map((x) => x.id), ['witchlight', 'light', 'dark', 'parchment', 'nymra-feathers']);
  const s = Theme.create({ storage: { getItem() { throw new Error('denied'); }, setItem() { throw new Error('full'); }, removeItem() { throw new Error('no'); } } });
  s.init();
  assert.equal(s.set('dark'), true, 'unusable storage never throws');
});

test('desktop: packs from the shell are registered, a stored pack returns once its CSS is in, the CSS is added once', async () => {
  const calls = [];
  let answerCss;
  const bridge = {
    invoke(command, args) {
      calls.push([command, args]);
      if (command === 'list_installed_dlc_themes') return Promise.resolve(['theme-forest', 'constructor']);
      if (command === 'fetch_dlc_manifest') return Promise.reject('no session');
      if (command === 'load_dlc_theme') return new Promise((ok) => { answerCss = ok; });
      return Promise.reject('unknown');
    },
    listen: () => Promise.resolve(() => {}),
  };
  const storage = memoryStorage({ 'nymra-theme': 'theme-forest' });
  const doc = fakeDocument();
  const t = Theme.create({ storage, document: doc, bridge });
  const loading = t.init();
  assert.equal(t.current, 'witchlight', 'before the lists arrive');
  await loading;
  assert.equal(t.current, 'witchlight', 'a pack shows only once its style sheet is in the page');
  assert.deepEqual(t.list().slice(5).map((x) => x.name_ru), ['Волшебный лес', 'constructor'], 'a pack without a built-in name shows its id');
  answerCss('[data-theme="theme-forest"]{--bg:#000}');
  await new Promise((r) => setTimeout(r, 0));
  assert.equal(t.current, 'theme-forest');
  assert.equal(doc.documentElement.attrs['data-theme'], 'theme-forest');
  assert.equal(calls.filter((c) => c[0] === 'load_dlc_theme').length, 1);
  assert.deepEqual(calls.find((c) => c[0] === 'load_dlc_theme')[1], { packId: 'theme-forest' });
  assert.equal(doc.head.children.length, 1);
  assert.equal(doc.head.children[0].id, 'dlc-style-theme-forest');
  t.set('dark');
  t.set('theme-forest');
  await new Promise((r) => setTimeout(r, 0));
  assert.equal(doc.head.children.length, 1, 'a second choice adds no second style element');
  t.cycle();
  await new Promise((r) => setTimeout(r, 0));
  answerCss('[data-theme="constructor"]{--bg:#111}');
  await new Promise((r) => setTimeout(r, 0));
  assert.equal(t.current, 'constructor');
  t.cycle();
  assert.equal(t.current, 'witchlight');
  t.set('theme-forest');
  t.toggle();
  assert.equal(t.current, 'witchlight', 'toggle from a pack');
  t.set('constructor');
  t.toggle();
  assert.equal(t.current, 'witchlight', 'toggle from a pack whose id is a member name of plain objects');
});

test('without the bridge only the five themes exist and a stored pack falls back', async () => {
  const storage = memoryStorage({ 'nymra-theme': 'theme-forest' });
  const t = Theme.create({ storage, document: fakeDocument() });
  await t.init();
  assert.equal(t.list().length, 5);
  assert.equal(storage.getItem('nymra-theme'), 'witchlight');
});

test('late answers: a choice made before the lists arrive stays; a pack CSS that arrives after switching away does not switch back', async () => {
  const answers = {};
  const bridge = {
    invoke(command) { return new Promise((ok) => { answers[command] = ok; }); },
    listen: () => Promise.resolve(() => {}),
  };
  const storage = memoryStorage({ 'nymra-theme': 'theme-forest' });
  const doc = fakeDocument();
  const t = Theme.create({ storage, document: doc, bridge });
  const loading = t.init();
  await new Promise((r) => setTimeout(r, 0));
  t.set('parchment');
  answers.list_installed_dlc_themes(['theme-forest']);
  answers.fetch_dlc_manifest([{ id: 'theme-forest', title: 'Forest', category: 'theme', coreBundle: false, sha256: '0'.repeat(64) }]);
  await loading;
  assert.equal(t.current, 'parchment', 'the user\'s choice is not replaced by the stored pack');
  assert.equal(storage.getItem('nymra-theme'), 'parchment');

  t.set('theme-forest');
  t.set('dark');
  await new Promise((r) => setTimeout(r, 0));
  answers.load_dlc_theme('[data-theme="theme-forest"]{--bg:#123}');
  await new Promise((r) => setTimeout(r, 0));
  assert.equal(doc.head.children.length, 1, 'the pack CSS is still added for later');
  assert.equal(doc.documentElement.attrs['data-theme'], 'dark');
  assert.equal(t.current, 'dark');
});

test('a refused pack leaves the previous theme shown and stored, and the player is told why in Russian', async () => {
  const refusals = { 'theme-forest': 'sha256 mismatch: 00 != 11', 'theme-marsh': 'no session', 'theme-moor': 'download req: error sending request for url (https://x/): timed out', 'theme-fen': 'kaput',
    'theme-bog': 'manifest req: error sending request for url (https://x/api/dlc/manifest): timed out: Connection timed out after 15000 milliseconds',
    'theme-heath': 'network busy: no turn among the 4 network calls that run at once came within 60000 ms',
    'theme-dell': "manifest req: error sending request for url (http://x/api/dlc/manifest): refused: the service's address is not https, and no secret goes over plain http" };
  const bridge = {
    invoke(command, args) {
      if (command === 'list_installed_dlc_themes') return Promise.resolve(Object.keys(refusals));
      if (command === 'load_dlc_theme') return Promise.reject(refusals[args.packId]);
      return Promise.reject('no session');
    },
    listen: () => Promise.resolve(() => {}),
  };
  const storage = memoryStorage({ 'nymra-theme': 'parchment' });
  const doc = fakeDocument();
  const told = [];
  const t = Theme.create({ storage, document: doc, bridge, notify: (text) => told.push(text) });
  await t.init();
  const changes = [];
  t.onChange((id) => changes.push(id));
  for (const id of Object.keys(refusals)) {
    assert.equal(t.set(id), true);
    await new Promise((r) => setTimeout(r, 0));
    assert.deepEqual([t.current, doc.documentElement.attrs['data-theme'], storage.getItem('nymra-theme')], ['parchment', 'parchment', 'parchment'], id);
  }
  assert.deepEqual(changes, [], 'no listener hears of a refused pack');
  assert.equal(doc.head.children.length, 0);
  assert.deepEqual(told, [
    'Пакет темы «Волшебный лес» отклонён: пакет не прошёл проверку. Оставлена прежняя тема.',
    'Пакет темы «theme-marsh» отклонён: нужен вход в аккаунт. Оставлена прежняя тема.',
    'Пакет темы «theme-moor» отклонён: нет связи с сервером. Оставлена прежняя тема.',
    'Пакет темы «theme-fen» отклонён: непредвиденная ошибка (kaput). Оставлена прежняя тема.',
    'Пакет темы «theme-bog» отклонён: сервер не ответил вовремя. Оставлена прежняя тема.',
    'Пакет темы «theme-heath» отклонён: программа уже ждёт ответа на другие сетевые запросы, попробуйте позже. Оставлена прежняя тема.',
    'Пакет темы «theme-dell» отклонён: адрес сервера не защищён (не https), программа не отправляет туда вход. Оставлена прежняя тема.',
  ]);

  // At start: a stored pack that cannot come back now shows the default, says so and stays
  // the stored choice for the next start.
  const restarted = memoryStorage({ 'nymra-theme': 'theme-moor' });
  const toldAgain = [];
  const again = Theme.create({ storage: restarted, document: fakeDocument(), bridge, notify: (text) => toldAgain.push(text) });
  await again.init();
  await new Promise((r) => setTimeout(r, 0));
  assert.equal(again.current, 'witchlight');
  assert.equal(restarted.getItem('nymra-theme'), 'theme-moor');
  assert.equal(toldAgain.length, 1);
});
