// Picks up a new service worker: a page that was already controlled when it loaded reloads
// once when a new worker takes control; the very first installation never reloads.
(function (root) {
  'use strict';

  function shouldReload(state) {
    const s = state || {};
    return !!s.hadController && !s.alreadyReloaded;
  }

  const container = root.navigator && root.navigator.serviceWorker;
  if (container && typeof container.addEventListener === 'function') {
    const hadController = !!container.controller;
    let alreadyReloaded = false;
    container.addEventListener('controllerchange', () => {
      if (!shouldReload({ hadController, alreadyReloaded })) return;
      alreadyReloaded = true;
      root.location.reload();
    });
  }

  // Asks the browser at once whether a newer worker is published; errors are ignored.
  function attach(registration) {
    if (!container || !registration || typeof registration.update !== 'function') return;
    try {
      const pending = registration.update();
      if (pending && typeof pending.catch === 'function') pending.catch(() => {});
    } catch (_) { /* the check is optional */ }
  }

  root.NymraSWUpdate = { attach };
  root.__NymraSWUpdateInternals = { shouldReload };
  if (typeof module !== 'undefined' && module.exports) module.exports = { attach, shouldReload };
})(typeof window !== 'undefined' ? window : globalThis);
