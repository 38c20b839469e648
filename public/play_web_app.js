// Web application outside development only: service worker and the install offer.
(function () {
  var mode = window.NymraMode || {};
  if (mode.isDesktop || !mode.isPWA || mode.isDev) return;
  window.addEventListener('load', function () {
    if (!('serviceWorker' in navigator)) return;
    navigator.serviceWorker.register('/sw.js').then(function (registration) {
      if (window.NymraSWUpdate && typeof window.NymraSWUpdate.attach === 'function') {
        window.NymraSWUpdate.attach(registration);
      }
    }).catch(function () { /* the sheet works without it */ });
  });
  window.addEventListener('beforeinstallprompt', function (event) {
    event.preventDefault();
    var offer = event;
    setTimeout(function () {
      if (!window.NymraModal) return;
      window.NymraModal.confirm({ title: 'Nymra', message: 'Установить Nymra как приложение?', okLabel: 'Установить' })
        .then(function (yes) { if (yes && offer) offer.prompt(); });
    }, 30000);
  });
})();
