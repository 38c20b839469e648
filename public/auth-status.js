// The sign-in banner at the top of the sheet. In the desktop program it is the way to sign in:
// a button starts the sign-in in the system browser, and the shell's "auth:logged-in" and
// "auth:error" events change it. In the browser it warns a user who is not signed in.
(function (root) {
  const DISMISSED_KEY = 'nymra.auth.bannerDismissedAt';
  const DISMISS_SPAN_MS = 7 * 24 * 60 * 60 * 1000;
  const ERROR_NOTE_MS = 8000;
  const LOGIN_LABEL = 'Войти через Telegram';
  const TEXT_OPENING = 'Открываем браузер для входа…';
  const TEXT_OPENED = 'Вход продолжается в браузере: войдите там через Telegram, и программа получит вход сама.';

  // Which parts show: in the desktop program the banner always shows (its button is the way
  // in) and a dismissal hides only the text; in the browser a dismissal hides the banner.
  function visibility(flags) {
    const f = flags || {};
    if (f.isDesktop) return { banner: true, text: !f.isDismissed, cta: true };
    return { banner: !f.isDismissed, text: true, cta: true };
  }

  function isDismissed(storage, now) {
    let at = 0;
    try {
      const raw = storage ? storage.getItem(DISMISSED_KEY) : null;
      at = raw === null || raw === undefined ? 0 : Number(raw);
    } catch (_) {
      return false;
    }
    return Number.isFinite(at) && now - at < DISMISS_SPAN_MS;
  }

  // The shell's sign-in failures are English error texts ("state mismatch", "redeem status
  // 400 Bad Request"): the player reads a Russian cause. Matched by the texts' stable starts;
  // anything else keeps the shell's own text behind a Russian lead.
  const LOGIN_CAUSES = [
    [/^state mismatch$/, () => 'ссылка входа не от последней попытки: нажмите «' + LOGIN_LABEL + '» ещё раз'],
    [/^no pending login$/, () => 'вход не был начат в этой программе или уже завершён: нажмите «' + LOGIN_LABEL + '» ещё раз'],
    [/^(no state|no code|not nymra scheme|parse url: )/, () => 'ссылка входа неполная или повреждена: нажмите «' + LOGIN_LABEL + '» ещё раз'],
    [/^network busy: /, () => 'программа уже ждёт ответа на другие сетевые запросы, попробуйте ещё раз чуть позже'],
    [/^redeem request: .*is not https/, () => 'адрес сервера входа не защищён (не https): программа не отправляет туда код входа'],
    [/^redeem request: .*timed out: /, () => 'сервер входа не ответил вовремя, попробуйте позже'],
    [/^redeem request: /, () => 'нет связи с сервером входа, проверьте подключение к сети'],
    [/^redeem status (4\d\d\b.*)$/, (m) => 'сервер не принял код входа (' + m[1] + '): нажмите «' + LOGIN_LABEL + '» ещё раз'],
    [/^redeem status (.*)$/, (m) => 'сервер входа ответил ошибкой (' + m[1] + '), попробуйте позже'],
    [/^parse: /, () => 'сервер входа прислал ответ, который программа не понимает'],
    [/keyring|Secret Service|^(set|get) (access|refresh): /i, (m, text) => 'программа не смогла сохранить вход в связке ключей (' + text + ')'],
    [/^shell\.open: /, (m, text) => 'не удалось открыть браузер для входа (' + text.slice('shell.open: '.length) + ')'],
  ];
  function loginErrorText(message) {
    const text = message === undefined || message === null ? '' : String(message);
    if (!text) return 'неизвестная ошибка';
    for (const [pattern, say] of LOGIN_CAUSES) {
      const m = pattern.exec(text);
      if (m) return say(m, text);
    }
    return 'непредвиденная ошибка (' + text + ')';
  }

  // A name for the signed-in line: displayName, else username, else a dash.
  function userName(user) {
    for (const key of ['displayName', 'username']) {
      const value = user && typeof user === 'object' ? user[key] : undefined;
      if (value !== undefined && value !== null && String(value) !== '') return String(value);
    }
    return '—';
  }

  // env: {document, storage, bridge, isDesktop, now, fetch, session, apiBase, setTimeout, console}.
  function start(env) {
    const doc = env.document;
    const banner = doc && doc.getElementById('auth-banner');
    if (!banner) return null;
    const storage = env.storage || null;
    const bridge = env.bridge && typeof env.bridge.invoke === 'function' ? env.bridge : null;
    const now = env.now || (() => Date.now());
    const later = env.setTimeout || setTimeout;
    const log = env.console || console;
    const inBanner = (cls) => Array.from(banner.querySelectorAll('.' + cls));

    function setTextShown(shown) {
      for (const el of inBanner('auth-banner__text').concat(inBanner('auth-banner__icon'))) el.hidden = !shown;
    }

    function showLoginForm() {
      setTextShown(visibility({ isDesktop: true, isDismissed: isDismissed(storage, now()) }).text);
      banner.hidden = false;
    }

    function showSignedIn(name) {
      const line = doc.createElement('div');
      line.className = 'auth-banner__user';
      line.textContent = 'Вы вошли: ' + name;
      while (banner.firstChild) banner.removeChild(banner.firstChild);
      banner.appendChild(line);
      banner.hidden = false;
    }

    // One line under the sign-in button that says where the sign-in goes on.
    let hint = null;
    function showHint(text) {
      if (!hint) {
        hint = doc.createElement('div');
        hint.className = 'auth-banner__hint';
        hint.setAttribute('role', 'status');
      }
      hint.textContent = text;
      if (hint.parentNode !== banner) banner.appendChild(hint);
    }
    function dropHint() {
      if (hint && hint.parentNode) hint.parentNode.removeChild(hint);
    }

    function showError(message) {
      dropHint();
      const note = doc.createElement('div');
      note.className = 'auth-banner__error';
      note.textContent = 'Ошибка входа: ' + loginErrorText(message);
      note.style.cssText = 'color: #7a2c2c; background: #fde2e2; padding: 6px 10px; border-radius: 4px; margin-top: 6px; font-size: 0.9em;';
      banner.appendChild(note);
      banner.hidden = false;
      later(() => { if (note.parentNode) note.parentNode.removeChild(note); }, ERROR_NOTE_MS);
    }

    function dismiss() {
      try { if (storage) storage.setItem(DISMISSED_KEY, String(now())); } catch (_) { /* ignored */ }
      if (env.isDesktop) setTextShown(false);
      else banner.hidden = true;
    }

    const dismissButton = doc.getElementById('auth-banner-dismiss');
    if (dismissButton) dismissButton.addEventListener('click', dismiss);

    function startDesktop() {
      for (const cta of inBanner('auth-banner__cta')) cta.parentNode.removeChild(cta);
      const login = doc.createElement('button');
      login.type = 'button';
      login.className = 'auth-banner__login';
      login.textContent = LOGIN_LABEL;
      login.addEventListener('click', () => {
        if (!bridge) return;
        showHint(TEXT_OPENING);
        Promise.resolve()
          .then(() => bridge.invoke('start_desktop_login', {}))
          .then(() => showHint(TEXT_OPENED))
          .catch((error) => {
            log.error('start_desktop_login failed', error);
            showError(error && error.message !== undefined ? error.message : error);
          });
      });
      if (dismissButton && dismissButton.parentNode === banner) banner.insertBefore(login, dismissButton);
      else banner.appendChild(login);

      if (bridge && typeof bridge.listen === 'function') {
        const listen = (event, fn) => Promise.resolve().then(() => bridge.listen(event, fn)).catch(() => {});
        listen('auth:logged-in', (e) => showSignedIn(userName(e && e.payload ? e.payload.user : null)));
        listen('auth:error', (e) => showError(e && e.payload ? e.payload.message : ''));
      }

      if (!bridge) { showLoginForm(); return Promise.resolve(); }
      return Promise.resolve()
        .then(() => bridge.invoke('load_session', {}))
        .catch(() => null)
        .then((tokens) => {
          // The user's name is not kept between runs: a stored pair shows a dash.
          if (tokens && typeof tokens === 'object') showSignedIn('—');
          else showLoginForm();
        })
        .catch(() => showLoginForm());
    }

    function startWeb() {
      const apiBase = env.apiBase;
      if (!apiBase || typeof env.fetch !== 'function') return Promise.resolve();
      const me = () => Promise.resolve()
        .then(() => env.fetch(apiBase + '/api/auth/me', { credentials: 'include' }))
        .catch(() => null);
      return me()
        .then((answer) => {
          const session = env.session;
          if (answer && answer.status === 401 && session && typeof session.refresh === 'function') {
            return Promise.resolve().then(() => session.refresh()).catch(() => false)
              .then((renewed) => (renewed === true ? me() : answer));
          }
          return answer;
        })
        .then((answer) => {
          if (answer && answer.status === 200) {
            banner.hidden = true;
            try { if (storage) storage.removeItem(DISMISSED_KEY); } catch (_) { /* ignored */ }
          } else {
            banner.hidden = !visibility({ isDesktop: false, isDismissed: isDismissed(storage, now()) }).banner;
          }
        });
    }

    return env.isDesktop ? startDesktop() : startWeb();
  }

  const NymraAuthBanner = { visibility };
  root.NymraAuthBanner = NymraAuthBanner;
  if (typeof module !== 'undefined' && module.exports) {
    module.exports = { visibility, isDismissed, userName, loginErrorText, start, DISMISSED_KEY, DISMISS_SPAN_MS };
  }

  if (typeof window !== 'undefined' && window.document) {
    let storage = null;
    try { storage = window.localStorage; } catch (_) { storage = null; }
    const meta = window.document.querySelector('meta[name="nymra-api-base"]');
    start({
      document: window.document,
      storage,
      bridge: window.__NYMRA__,
      isDesktop: !!(window.NymraMode ? window.NymraMode.isDesktop : window.__NYMRA__),
      fetch: typeof window.fetch === 'function' ? window.fetch.bind(window) : null,
      session: window.NymraSession,
      apiBase: meta ? meta.getAttribute('content') : '',
    });
  }
})(typeof window !== 'undefined' ? window : globalThis);
