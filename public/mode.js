// Run-mode flags: inside the desktop program (the shell's bridge object exists), as a web
// application in a browser, or served from a development host. Computed once at load.
(function (root) {
  function isDevHost(hostname) {
    const host = String(hostname || '').toLowerCase();
    return host === 'localhost' || host === '127.0.0.1' || host.endsWith('.localhost');
  }

  // env: {window, navigator, location}; each member defaults to the page's own.
  function detect(env) {
    const e = env || {};
    const win = e.window !== undefined ? e.window : (typeof window !== 'undefined' ? window : undefined);
    const nav = e.navigator !== undefined ? e.navigator : (typeof navigator !== 'undefined' ? navigator : undefined);
    const loc = e.location !== undefined ? e.location : (typeof location !== 'undefined' ? location : undefined);

    const override = win && win.__NYMRA_MODE_OVERRIDE__;
    if (override && typeof override === 'object') {
      return { isDesktop: !!override.isDesktop, isPWA: !!override.isPWA, isDev: !!override.isDev };
    }
    const isDesktop = !!(win && win.__NYMRA__);
    const isPWA = !isDesktop && !!(nav && 'serviceWorker' in nav);
    const isDev = isDevHost(loc && loc.hostname);
    return { isDesktop, isPWA, isDev };
  }

  const flags = detect();
  const NymraMode = {
    detect,
    isDevHost,
    isDesktop: flags.isDesktop,
    isPWA: flags.isPWA,
    isDev: flags.isDev,
  };

  root.NymraMode = NymraMode;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraMode;
})(typeof window !== 'undefined' ? window : globalThis);
