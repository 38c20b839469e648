// Storage and data facade: one set of operations whatever the run mode. In the desktop
// program it calls the shell's commands, in a browser it keeps the one character in local
// storage, against a development server it calls that server's HTTP endpoints.
(function (root) {
  const LS_CHAR_KEY = 'nymra.character';
  const LS_DAMAGED_KEY = 'nymra.character.damaged';
  const SRD_AREA_RE = /^[a-z0-9_-]+$/;
  const CHARACTER_ID = 'default';
  const PWA_PUBLIC_SETTINGS = Object.freeze({
    features: Object.freeze({}),
    dice: Object.freeze({ theme: 'default' }),
  });

  function withStatus(error, status) {
    error.status = status;
    return error;
  }

  // The text of a rejection: itself when it is a text, else its message, else its text form.
  function rejectionText(reason) {
    if (typeof reason === 'string') return reason;
    if (reason && typeof reason.message === 'string') return reason.message;
    return String(reason);
  }

  function srdFilename(area) {
    if (typeof area !== 'string' || !SRD_AREA_RE.test(area)) {
      throw new Error('invalid srd area: ' + JSON.stringify(area));
    }
    return area + '.json';
  }

  // "default-damaged-" and the UTC time to the second, e.g. default-damaged-20261217-073501.
  function damagedCopyId(date) {
    const stamp = date.toISOString().replace(/[-:]/g, '').replace('T', '-').slice(0, 15);
    return CHARACTER_ID + '-damaged-' + stamp;
  }

  function freshSettings() {
    return JSON.parse(JSON.stringify(PWA_PUBLIC_SETTINGS));
  }

  // The shell answers JSON values; a text reply is JSON text and is parsed.
  function parseReply(reply) {
    return typeof reply === 'string' ? JSON.parse(reply) : reply;
  }

  const notPersisted = () => Promise.resolve({ ok: true, persisted: false });

  // The page bridge's own refusals that a player can meet (the program names them in
  // English), as the player reads them.
  const BRIDGE_REFUSALS = [
    ['refused: too many calls wait for their answers',
      'программа не приняла запрос: слишком много запросов ещё ждут ответа. Подождите немного и попробуйте ещё раз'],
    ['bridge message too large',
      'программа не приняла запрос: данные больше 16 МиБ, столько за один раз она не принимает'],
  ];
  function bridgeRefusal(text) {
    const known = BRIDGE_REFUSALS.find(([phrase]) => text.startsWith(phrase));
    return known ? known[1] : null;
  }

  // A failure of the desktop program as the player reads it: a known keyring failure
  // (keyring_errors.js) or a refusal of the bridge in Russian, anything else unchanged.
  function forPlayer(reason) {
    const keyring = root.NymraKeyringErrors;
    const native = rejectionText(reason);
    const text = (keyring && keyring.playerText(native)) || bridgeRefusal(native);
    return text || reason;
  }

  function desktopBackend(programInvoke) {
    const invoke = (command, args) => programInvoke(command, args).catch((reason) => { throw forPlayer(reason); });
    return {
      health: async () => ({ ok: true, mode: 'desktop' }),
      async loadCharacter() {
        let doc;
        try {
          doc = parseReply(await invoke('load_character', { id: CHARACTER_ID }));
        } catch (reason) {
          if (reason && typeof reason === 'object' && reason.status !== undefined) throw reason;
          const message = rejectionText(reason);
          const error = new Error(message);
          if (/not found/i.test(message)) error.status = 404;
          throw error;
        }
        if (doc === null || doc === undefined || typeof doc !== 'object' || !('combat' in doc)) {
          const error = withStatus(new Error('character malformed (no combat field)'), 404);
          if (doc !== null && doc !== undefined) error.document = doc; // a stored but damaged document
          throw error;
        }
        return doc;
      },
      // A copy of a damaged document beside it in the store; answers the copy's id.
      async keepDamagedCopy(document) {
        const id = damagedCopyId(new Date());
        await invoke('save_character', { id, data: document });
        return id;
      },
      saveCharacter: async (document) => {
        await invoke('save_character', { id: CHARACTER_ID, data: document });
        return null;
      },
      deleteCharacter: async () => {
        await invoke('delete_character', { id: CHARACTER_ID });
        return null;
      },
      listCharacters: () => invoke('list_characters', {}),
      loadSpells: async () => parseReply(await invoke('load_srd_resource', { name: 'spells.json' })),
      loadSRD: async (area) => parseReply(await invoke('load_srd_resource', { name: srdFilename(area) })),
      loadSettings: async () => freshSettings(),
      listWorld: async () => [],
      loadWorldFile: async () => '',
      appendJournal: notPersisted,
      checkpoint: notPersisted,
      endSession: notPersisted,
    };
  }

  function httpHelpers(fetchFn) {
    async function request(verb, url, init) {
      const res = await fetchFn(url, Object.assign({ method: verb }, init));
      if (res.status < 200 || res.status > 299) {
        throw withStatus(new Error(verb + ' ' + url + ' \u2192 ' + res.status), res.status);
      }
      return res;
    }
    const jsonBody = (body) => ({ headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
    return {
      jget: async (url) => (await request('GET', url, { headers: { Accept: 'application/json' } })).json(),
      jput: async (url, body) => (await request('PUT', url, jsonBody(body))).json(),
      jpost: async (url, body) => (await request('POST', url, body === undefined ? {} : jsonBody(body))).json(),
      async jdelete(url) {
        const res = await request('DELETE', url, {});
        return res.status === 204 ? null : res.json();
      },
    };
  }

  function pwaBackend(storage, fetchFn) {
    const { jget } = httpHelpers(fetchFn);
    return {
      health: async () => ({ ok: true, mode: 'pwa' }),
      async loadCharacter() {
        const text = storage.getItem(LS_CHAR_KEY);
        if (!text) throw withStatus(new Error('no character in storage'), 404);
        try {
          return JSON.parse(text);
        } catch (_) {
          throw withStatus(new Error('corrupt'), 500);
        }
      },
      // Writes synchronously when called, so a save started while the page is hidden lands.
      saveCharacter(document) {
        try {
          storage.setItem(LS_CHAR_KEY, JSON.stringify(document));
          return Promise.resolve({ ok: true });
        } catch (error) {
          return Promise.reject(error);
        }
      },
      // A copy of a damaged document under a second key; answers the key.
      keepDamagedCopy(document) {
        try {
          storage.setItem(LS_DAMAGED_KEY, typeof document === 'string' ? document : JSON.stringify(document));
          return Promise.resolve(LS_DAMAGED_KEY);
        } catch (error) {
          return Promise.reject(error);
        }
      },
      deleteCharacter() {
        try {
          storage.removeItem(LS_CHAR_KEY);
          return Promise.resolve(null);
        } catch (error) {
          return Promise.reject(error);
        }
      },
      loadSpells: () => jget('/data-srd/spells.json'),
      loadSRD: async (area) => jget('/data-srd/' + srdFilename(area)),
      loadSettings: async () => freshSettings(),
      listWorld: async () => [],
      loadWorldFile: async () => '',
      appendJournal: notPersisted,
      checkpoint: notPersisted,
      endSession: notPersisted,
    };
  }

  function serverBackend(fetchFn) {
    const { jget, jput, jpost, jdelete } = httpHelpers(fetchFn);
    return {
      health: () => jget('/api/health'),
      loadCharacter: () => jget('/api/character'),
      saveCharacter: (document) => jput('/api/character', document),
      deleteCharacter: () => jdelete('/api/character'),
      keepDamagedCopy: async () => null, // the development server keeps its own files
      loadSpells: () => jget('/api/spells'),
      loadSRD: async (area) => jget('/data-srd/' + srdFilename(area)),
      loadSettings: () => jget('/api/settings/public'),
      listWorld: () => jget('/api/world'),
      async loadWorldFile(file) {
        const res = await fetchFn('/api/world/' + encodeURIComponent(file), { method: 'GET' });
        if (res.status < 200 || res.status > 299) {
          throw withStatus(new Error('world ' + file + ' ' + res.status), res.status);
        }
        return res.text();
      },
      appendJournal: (text) => jpost('/api/journal/append', { text }),
      checkpoint: () => jpost('/api/journal/checkpoint'),
      endSession: () => jpost('/api/session/end'),
    };
  }

  // Chooses the back end. env: {mode, bridge, storage, fetch, hostname}.
  function create(env) {
    const e = env || {};
    let mode = e.mode;
    if (!mode) {
      const host = String(e.hostname || '').toLowerCase();
      const isDev = host === 'localhost' || host === '127.0.0.1' || host.endsWith('.localhost');
      mode = { isDesktop: false, isPWA: !isDev, isDev };
    }
    const fetchFn = e.fetch || ((...args) => fetch(...args));
    let api;
    let kind;
    if (mode.isDesktop) {
      const bridge = e.bridge;
      const invoke = bridge && typeof bridge.invoke === 'function'
        ? bridge.invoke.bind(bridge)
        : () => Promise.reject(new Error('desktop bridge missing'));
      api = desktopBackend(invoke);
      kind = 'desktop';
    } else if (mode.isPWA && !mode.isDev) {
      api = pwaBackend(e.storage, fetchFn);
      kind = 'pwa';
    } else {
      api = serverBackend(fetchFn);
      kind = 'server';
    }
    Object.defineProperty(api, 'backend', { value: kind, enumerable: false });
    return api;
  }

  const constants = { LS_CHAR_KEY, LS_DAMAGED_KEY, SRD_AREA_RE, PWA_PUBLIC_SETTINGS, CHARACTER_ID };

  if (typeof window !== 'undefined') {
    let storage = null;
    try { storage = window.localStorage; } catch (_) { storage = null; }
    const api = create({
      mode: root.NymraMode,
      bridge: window.__NYMRA__,
      storage,
      hostname: window.location && window.location.hostname,
    });
    Object.assign(api, constants);
    root.NymraAPI = api;
  }
  if (typeof module !== 'undefined' && module.exports) {
    module.exports = Object.assign({ create, srdFilename }, constants);
  }
})(typeof window !== 'undefined' ? window : globalThis);
