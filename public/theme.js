// Colour themes: the registry (five built-in themes, then theme packs), the stored choice,
// switching, and change notification. A theme is the value of the root element's
// `data-theme` attribute; its file scopes CSS custom properties to that value.
(function (root) {
  const STORAGE_KEY = 'nymra-theme';
  const DEFAULT = 'witchlight';
  // An earlier release kept the choice under this key; `init` migrates it once.
  const LEGACY_STORAGE_KEY = 'nymra_theme';
  const LEGACY_VALUES = { day: 'witchlight', night: 'dark' };
  const BUILT_IN = [
    { id: 'witchlight', name_ru: 'Колдовской огонёк', file: 'themes/witchlight.css' },
    { id: 'light', name_ru: 'Светлая', file: 'themes/light.css' },
    { id: 'dark', name_ru: 'Тёмная', file: 'themes/dark.css' },
    { id: 'parchment', name_ru: 'Пергамент', file: 'themes/parchment.css' },
    { id: 'nymra-feathers', name_ru: 'Перья Нымра', file: 'themes/nymra-feathers.css' },
  ];
  const PACK_NAMES = { 'theme-forest': 'Волшебный лес' };
  const TOGGLE_PARTNER = {
    witchlight: 'dark', light: 'dark', dark: 'witchlight', parchment: 'dark', 'nymra-feathers': 'light',
  };

  // Pack ids come from the shell: only a table's own entries count.
  const own = (table, key) => Object.prototype.hasOwnProperty.call(table, key);

  // Why the shell refused a pack, for the player; the shell's texts are English.
  const REFUSAL_CAUSES = [
    [/^no session$|refresh rejected|status 401/, 'нужен вход в аккаунт'],
    [/sha256 mismatch|signature|pack json invalid|pack utf8|no css in pack|not in manifest/, 'пакет не прошёл проверку'],
    [/^network busy: /, 'программа уже ждёт ответа на другие сетевые запросы, попробуйте позже'],
    [/is not https/, 'адрес сервера не защищён (не https), программа не отправляет туда вход'],
    [/timed out: /, 'сервер не ответил вовремя'],
    [/ req: |request: |error sending request|error reading response body/, 'нет связи с сервером'],
  ];
  function refusalText(name, error) {
    const text = error && error.message !== undefined ? String(error.message) : String(error === undefined || error === null ? '' : error);
    const known = REFUSAL_CAUSES.find(([pattern]) => pattern.test(text));
    const cause = known ? known[1] : 'непредвиденная ошибка (' + (text || 'без описания') + ')';
    return 'Пакет темы «' + name + '» отклонён: ' + cause + '. Оставлена прежняя тема.';
  }

  // env: {storage, document, bridge, notify}; any of them may be missing (node, no shell).
  // notify(text) tells the player that a pack was refused.
  function create(env) {
    const e = env || {};
    const storage = e.storage || null;
    const doc = e.document || null;
    const bridge = e.bridge && typeof e.bridge.invoke === 'function' ? e.bridge : null;
    const notify = typeof e.notify === 'function' ? e.notify : () => {};

    const registry = BUILT_IN.map((t) => Object.assign({}, t));
    const listeners = [];
    const pendingCss = new Map();
    let current = DEFAULT;
    // The pack the player chose last while its style sheet is on its way (null: none).
    let wanted = null;
    // The stored pack that init brings back once the shell names it (null: none).
    let restoring = null;

    function read(key) {
      try { return storage ? storage.getItem(key) : null; } catch (_) { return null; }
    }
    function write(key, value) {
      try { if (storage) storage.setItem(key, value); } catch (_) { /* ignored */ }
    }
    function remove(key) {
      try { if (storage) storage.removeItem(key); } catch (_) { /* ignored */ }
    }
    const find = (id) => registry.find((t) => t.id === id) || null;
    const translate = (id) => (typeof id === 'string' && own(LEGACY_VALUES, id) ? LEGACY_VALUES[id] : id);
    const isRegistered = (id) => !!find(translate(id));

    function applyAttribute(id) {
      if (doc && doc.documentElement) doc.documentElement.setAttribute('data-theme', id);
    }

    function registerPack(id) {
      if (typeof id !== 'string' || !id || find(id)) return false;
      const name = own(PACK_NAMES, id) ? PACK_NAMES[id] : id;
      registry.push({ id, name_ru: name, file: '', dlc: true });
      return true;
    }

    const hasPackCss = (id) => !!(doc && doc.getElementById('dlc-style-' + id));

    // Fetches a pack's style sheet through the shell and adds it once to the page; the
    // promise settles when the sheet is in the page, or rejects with the shell's refusal.
    function loadPackCss(id) {
      if (hasPackCss(id)) return Promise.resolve();
      if (!bridge || !doc) return Promise.reject('the program\'s bridge is missing');
      if (!pendingCss.has(id)) {
        pendingCss.set(id, Promise.resolve()
          .then(() => bridge.invoke('load_dlc_theme', { packId: id }))
          .then((css) => {
            if (typeof css !== 'string') throw new Error('the pack answer holds no style sheet');
            if (hasPackCss(id)) return;
            const style = doc.createElement('style');
            style.id = 'dlc-style-' + id;
            style.textContent = css;
            (doc.head || doc.documentElement).appendChild(style);
          })
          .finally(() => { pendingCss.delete(id); }));
      }
      return pendingCss.get(id);
    }

    function apply(target) {
      current = target;
      write(STORAGE_KEY, target);
      applyAttribute(target);
      for (const fn of listeners.slice()) {
        try { fn(target); } catch (_) { /* one listener does not stop the others */ }
      }
    }

    // A pack becomes the theme only once its style sheet is in the page: a refused pack
    // leaves the previous theme shown and stored, and the player is told.
    function set(id) {
      const target = translate(id);
      const entry = find(target);
      if (!entry) return false;
      if (!entry.dlc || hasPackCss(target)) {
        wanted = null;
        apply(target);
        return true;
      }
      wanted = target;
      loadPackCss(target).then(
        () => { if (wanted === target) { wanted = null; apply(target); } },
        (error) => {
          if (wanted !== target) return;
          wanted = null;
          // A stored pack that fails to come back at start stays the player's choice for the
          // next start (the shell may be offline now); the page keeps the fallback theme.
          if (target === restoring) write(STORAGE_KEY, target);
          notify(refusalText(entry.name_ru, error));
        });
      return true;
    }

    function get() {
      const stored = translate(read(STORAGE_KEY));
      if (find(stored)) return stored;
      return current || DEFAULT;
    }

    function toggle() {
      return set(own(TOGGLE_PARTNER, current) ? TOGGLE_PARTNER[current] : DEFAULT);
    }

    function cycle() {
      const i = registry.findIndex((t) => t.id === current);
      return set(registry[(Math.max(i, 0) + 1) % registry.length].id);
    }

    function list() {
      return registry.map((t) => ({ id: t.id, name_ru: t.name_ru, file: t.file || '' }));
    }

    function onChange(fn) {
      if (typeof fn !== 'function') return () => {};
      listeners.push(fn);
      return () => {
        const i = listeners.indexOf(fn);
        if (i >= 0) listeners.splice(i, 1);
      };
    }

    function packIds(reply) {
      const items = Array.isArray(reply) ? reply : (reply && Array.isArray(reply.packs) ? reply.packs : []);
      return items.map((p) => (typeof p === 'string' ? p : p && p.id));
    }

    function init() {
      const raw = read(STORAGE_KEY);
      const legacy = read(LEGACY_STORAGE_KEY);
      let target = DEFAULT;
      if (isRegistered(raw)) target = translate(raw);
      else if (isRegistered(legacy)) target = translate(legacy);
      remove(LEGACY_STORAGE_KEY);
      set(target);
      if (!bridge) return Promise.resolve();

      // A stored pack id comes back once the shell has named the pack, unless the user has
      // chosen another theme meanwhile.
      const restoreStored = () => {
        if (current !== target || !isRegistered(raw) || translate(raw) === current || wanted) return;
        restoring = translate(raw);
        set(raw);
      };
      const registerFrom = (command) => Promise.resolve()
        .then(() => bridge.invoke(command, {}))
        .then((reply) => { packIds(reply).forEach(registerPack); restoreStored(); })
        .catch(() => { /* nobody signed in, or no packs: nothing to add */ });

      if (typeof bridge.listen === 'function') {
        Promise.resolve()
          .then(() => bridge.listen('auth:logged-in', () => { registerFrom('fetch_dlc_manifest'); }))
          .catch(() => {});
      }
      return Promise.all([registerFrom('list_installed_dlc_themes'), registerFrom('fetch_dlc_manifest')]);
    }

    return {
      STORAGE_KEY, DEFAULT,
      get, set, toggle, cycle, init, list, onChange,
      registerPack,
      get current() { return current; },
    };
  }

  if (typeof window !== 'undefined') {
    let storage = null;
    try { storage = window.localStorage; } catch (_) { storage = null; }
    const notify = (text) => {
      if (root.NymraModal) root.NymraModal.alert({ title: 'Тема не применена', message: text });
      else if (window.console) window.console.error(text);
    };
    root.NymraTheme = create({ storage, document: window.document, bridge: window.__NYMRA__, notify });
  }
  if (typeof module !== 'undefined' && module.exports) {
    module.exports = { create, refusalText, STORAGE_KEY, DEFAULT, LEGACY_STORAGE_KEY, BUILT_IN };
  }
})(typeof window !== 'undefined' ? window : globalThis);
