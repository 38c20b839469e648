// The web sign-in's session refresher: asks the web service to renew the sign-in from its
// cookie. Concurrent callers share one request; without an API base it answers false.
(function (root) {
  'use strict';

  function apiBase(doc) {
    const meta = doc && typeof doc.querySelector === 'function' ? doc.querySelector('meta[name="nymra-api-base"]') : null;
    const value = meta ? String(meta.getAttribute('content') || '').trim() : '';
    return value.replace(/\/+$/, '');
  }

  // env: {fetch, document}; each defaults to the page's own.
  function createSession(env) {
    const e = env || {};
    let inFlight = null;

    function refresh() {
      if (inFlight) return inFlight;
      const base = apiBase(e.document !== undefined ? e.document : root.document);
      if (!base) return Promise.resolve(false);
      const request = e.fetch || root.fetch;
      inFlight = Promise.resolve()
        .then(() => request(base + '/api/auth/refresh', { method: 'POST', credentials: 'include' }))
        .then((response) => !!response && response.status === 200, () => false)
        .finally(() => { inFlight = null; });
      return inFlight;
    }

    return { refresh };
  }

  const NymraSession = Object.assign(createSession(), { _createSession: createSession, _apiBase: apiBase });
  root.NymraSession = NymraSession;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraSession;
})(typeof window !== 'undefined' ? window : globalThis);
