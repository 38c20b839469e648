// The landing page: theme switch, the reveal of the sections, the sign-in slot (web sign-in
// through the Telegram login widget, or the desktop program's sign-in when opened with
// ?desktop=1&state=…) and the service worker. In the desktop window it does nothing: the
// page's head has already sent the window to the sheet.
(function (root) {
  'use strict';

  const THEMES = ['day', 'light', 'dark'];
  const THEME_KEY = 'nymra.theme';
  const DEFAULT_BOT = 'nymra_app_bot';
  const WIDGET_URL = 'https://telegram.org/js/telegram-widget.js?22';
  const ME_TIMEOUT_MS = 3000;
  const REVEAL_ALL_MS = 1600;

  /* ---------- pure helpers ---------- */

  const text = (v) => (typeof v === 'string' ? v.trim() : '');

  function displayName(user) {
    const u = user && typeof user === 'object' ? user : {};
    return text(u.displayName) || text(u.username) || text(u.first_name) || 'друг';
  }

  function avatarLetter(name) {
    const first = Array.from(text(name))[0];
    return first ? first.toUpperCase() : 'A';
  }

  function deepLink(state, code) {
    return 'nymra://auth?state=' + encodeURIComponent(state) + '&code=' + encodeURIComponent(code);
  }

  // {desktop: true, state} for the desktop program's sign-in, else {desktop: false}.
  function signInMode(search) {
    const query = new URLSearchParams(search || '');
    const state = query.get('state') || '';
    return query.get('desktop') === '1' && state !== '' ? { desktop: true, state } : { desktop: false };
  }

  // The API base of the page's meta element; without one, the page's own origin.
  function apiBase(doc) {
    const meta = doc.querySelector('meta[name="nymra-api-base"]');
    const value = meta ? text(meta.getAttribute('content')) : '';
    return value.replace(/\/+$/, '');
  }

  function botName(doc) {
    const meta = doc.querySelector('meta[name="nymra-tg-bot"]');
    return (meta && text(meta.getAttribute('content'))) || DEFAULT_BOT;
  }

  // Inside a design tool's preview frame the page stays still: no requests, no widget.
  function inDesignPreview(win, doc) {
    try {
      if (win.parent === win) return false;
      void win.parent.location.href;
    } catch (_) {
      return true;
    }
    const markers = 'style[data-od-selection-bridge-style], style[data-od-edit-bridge-style], '
      + 'script[data-od-edit-bridge], [data-od-sandbox-shim]';
    const rootEl = doc.documentElement;
    return !!doc.querySelector(markers)
      || ['data-od-comment-mode', 'data-od-inspect-mode', 'data-od-edit-mode'].some((a) => rootEl.hasAttribute(a));
  }

  const NymraLanding = { displayName, avatarLetter, deepLink, signInMode };
  root.NymraLanding = NymraLanding;
  if (typeof module !== 'undefined' && module.exports) { module.exports = NymraLanding; return; }
  if (root.__NYMRA__ || root.__NYMRA_EMIT__) return;

  const doc = root.document;
  const $ = (sel) => doc.querySelector(sel);
  const reducedMotion = !!(root.matchMedia && root.matchMedia('(prefers-reduced-motion: reduce)').matches);
  const preview = inDesignPreview(root, doc);

  /* ---------- theme switch ---------- */

  function showTheme(theme) {
    doc.documentElement.setAttribute('data-theme', theme);
    doc.querySelectorAll('[data-theme-set]').forEach((btn) => {
      btn.setAttribute('aria-pressed', btn.getAttribute('data-theme-set') === theme ? 'true' : 'false');
    });
  }

  function bindThemeSwitch() {
    const current = doc.documentElement.getAttribute('data-theme');
    showTheme(THEMES.includes(current) ? current : 'day');
    doc.querySelectorAll('[data-theme-set]').forEach((btn) => {
      btn.addEventListener('click', () => {
        const theme = btn.getAttribute('data-theme-set');
        if (!THEMES.includes(theme)) return;
        showTheme(theme);
        try { root.localStorage.setItem(THEME_KEY, theme); } catch (_) { /* kept for this visit only */ }
      });
    });
  }

  /* ---------- reveal ---------- */

  function bindReveal() {
    const items = Array.from(doc.querySelectorAll('[data-reveal]'));
    const show = (el) => el.classList.add('in');
    if (reducedMotion || preview || typeof root.IntersectionObserver !== 'function') {
      items.forEach(show);
      return;
    }
    const observer = new root.IntersectionObserver((entries) => {
      for (const entry of entries) {
        if (!entry.isIntersecting) continue;
        show(entry.target);
        observer.unobserve(entry.target);
      }
    }, { rootMargin: '0px 0px -8% 0px', threshold: 0.08 });
    items.forEach((el) => observer.observe(el));
    const revealVisible = () => {
      const limit = root.innerHeight * 1.05;
      for (const el of items) {
        const box = el.getBoundingClientRect();
        if (box.top < limit && box.bottom > 0) show(el);
      }
    };
    root.requestAnimationFrame(revealVisible);
    root.addEventListener('load', revealVisible);
    root.setTimeout(() => items.forEach(show), REVEAL_ALL_MS);
  }

  /* ---------- sign-in slot ---------- */

  const slot = $('[data-auth-slot]');
  const mode = signInMode(root.location.search);
  const base = apiBase(doc);
  let widgetLoaded = false;

  function setSlot(state) {
    if (slot) slot.setAttribute('data-state', state);
  }

  function showUser(user) {
    const name = displayName(user);
    const nameEl = $('[data-auth-name]');
    const avatar = $('[data-auth-avatar]');
    if (nameEl) nameEl.textContent = name;
    if (avatar) avatar.textContent = avatarLetter(name);
    setSlot('user');
  }

  function loadWidget() {
    const placeholder = $('[data-auth-placeholder]');
    const skip = $('[data-auth-skip]');
    if (widgetLoaded || !skip) return;
    widgetLoaded = true;
    if (placeholder) placeholder.hidden = true;
    const script = doc.createElement('script');
    script.async = true;
    script.src = WIDGET_URL;
    script.setAttribute('data-telegram-login', botName(doc));
    script.setAttribute('data-size', 'medium');
    script.setAttribute('data-onauth', 'onTelegramAuth(user)');
    script.setAttribute('data-request-access', 'write');
    script.addEventListener('error', () => {
      script.remove();
      widgetLoaded = false;
      if (placeholder) placeholder.hidden = false;
    });
    skip.parentNode.insertBefore(script, skip);
  }

  // GET /api/auth/me with cookies: the user object, or null (not signed in) for anything else.
  async function askMe() {
    const controller = typeof AbortController === 'function' ? new AbortController() : null;
    const timer = controller ? root.setTimeout(() => controller.abort(), ME_TIMEOUT_MS) : null;
    try {
      const response = await root.fetch(base + '/api/auth/me', { credentials: 'include', signal: controller ? controller.signal : undefined });
      if (response.status === 401) return { unauthorised: true };
      if (response.status !== 200) return null;
      const body = await response.json();
      return body && typeof body === 'object' && body.user && typeof body.user === 'object' ? { user: body.user } : null;
    } catch (_) {
      return null;
    } finally {
      if (timer) root.clearTimeout(timer);
    }
  }

  async function checkSession() {
    let answer = await askMe();
    if (answer && answer.unauthorised) {
      const session = root.NymraSession;
      let renewed = false;
      try { renewed = !!(session && typeof session.refresh === 'function' && await session.refresh()); } catch (_) { renewed = false; }
      answer = renewed ? await askMe() : null;
    }
    if (answer && answer.user) showUser(answer.user);
    else loadWidget();
  }

  async function postJson(path, body, credentials) {
    const response = await root.fetch(base + path, {
      method: 'POST', credentials, headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body),
    });
    if (response.status >= 200 && response.status < 300) return response;
    let reason = {};
    try { reason = await response.json(); } catch (_) { reason = {}; }
    const error = reason && typeof reason === 'object' && typeof reason.error === 'string' && reason.error ? reason.error : 'HTTP ' + response.status;
    throw new Error(error);
  }

  function openDesktop(link) {
    const refresh = doc.createElement('meta');
    refresh.setAttribute('http-equiv', 'refresh');
    refresh.setAttribute('content', '0;url=' + link);
    doc.head.appendChild(refresh);
    if (!slot) return;
    slot.replaceChildren();
    const open = doc.createElement('a');
    open.className = 'btn btn-primary';
    open.setAttribute('data-desktop-deeplink', '');
    open.href = link;
    open.textContent = 'Открыть Nymra';
    slot.appendChild(open);
    setSlot('desktop-redirect');
  }

  async function signIn(user) {
    setSlot('sending');
    try {
      if (mode.desktop) {
        const response = await postJson('/api/auth/desktop-exchange', { tgPayload: user, state: mode.state }, 'omit');
        const body = await response.json();
        const code = body && typeof body === 'object' && typeof body.code === 'string' ? body.code : '';
        if (!code) throw new Error('no code in the exchange answer');
        openDesktop(deepLink(mode.state, code));
      } else {
        await postJson('/api/auth/telegram', user, 'include');
        root.location.assign('/play');
      }
    } catch (error) {
      setSlot('guest');
      console.error('[nymra] telegram auth failed', error && error.message ? error.message : error);
    }
  }

  function bindSlot() {
    if (!slot) return;
    root.onTelegramAuth = (user) => { signIn(user); };
    const placeholder = $('[data-auth-placeholder]');
    if (placeholder) {
      placeholder.addEventListener('click', (event) => {
        event.preventDefault();
        if (!preview || mode.desktop) loadWidget();
      });
    }
    const logout = $('[data-auth-logout]');
    if (logout) {
      logout.addEventListener('click', (event) => {
        event.preventDefault();
        root.fetch(base + '/api/auth/logout', { method: 'POST', credentials: 'include' }).catch(() => {});
        setSlot('guest');
        loadWidget();
      });
    }
    if (mode.desktop) loadWidget();
    else if (!preview) checkSession();
  }

  /* ---------- service worker ---------- */

  function registerWorker() {
    if (!('serviceWorker' in root.navigator)) return;
    root.addEventListener('load', () => {
      root.navigator.serviceWorker.register('/sw.js').then((registration) => {
        if (root.NymraSWUpdate) root.NymraSWUpdate.attach(registration);
      }).catch(() => { /* the page works without it */ });
    });
  }

  bindThemeSwitch();
  bindReveal();
  bindSlot();
  registerWorker();
})(typeof window !== 'undefined' ? window : globalThis);
