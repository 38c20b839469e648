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

  // env: {storage, document, bridge}; any of them may be missing (node, no shell).
  function create(env) {
    const e = env || {};
    const storage = e.storage || null;
    const doc = e.document || null;
    const bridge = e.bridge && typeof e.bridge.invoke === 'function' ? e.bridge : null;

    const registry = BUILT_IN.map((t) => Object.assign({}, t));
    const listeners = [];
    const pendingCss = new Map();
    let current = DEFAULT;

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

    // Fetches a pack's style sheet through the shell and adds it once to the page.
    function loadPackCss(id) {
      if (!bridge || !doc || pendingCss.has(id) || doc.getElementById('dlc-style-' + id)) return;
      pendingCss.set(id, Promise.resolve()
        .then(() => bridge.invoke('load_dlc_theme', { packId: id }))
        .then((css) => {
          if (typeof css !== 'string' || doc.getElementById('dlc-style-' + id)) return;
          const style = doc.createElement('style');
          style.id = 'dlc-style-' + id;
          style.textContent = css;
          (doc.head || doc.documentElement).appendChild(style);
          if (current === id) applyAttribute(id);
        })
        .catch(() => { /* the base palette shows */ })
        .finally(() => { pendingCss.delete(id); }));
    }

    function set(id) {
      const target = translate(id);
      const entry = find(target);
      if (!entry) return false;
      if (entry.dlc) loadPackCss(target);
      current = target;
      write(STORAGE_KEY, target);
      applyAttribute(target);
      for (const fn of listeners.slice()) {
        try { fn(target); } catch (_) { /* one listener does not stop the others */ }
      }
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
        if (current === target && isRegistered(raw) && translate(raw) !== current) set(raw);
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
    root.NymraTheme = create({ storage, document: window.document, bridge: window.__NYMRA__ });
  }
  if (typeof module !== 'undefined' && module.exports) {
    module.exports = { create, STORAGE_KEY, DEFAULT, LEGACY_STORAGE_KEY, BUILT_IN };
  }
})(typeof window !== 'undefined' ? window : globalThis);
