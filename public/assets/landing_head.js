// Runs in the landing page's head before its style sheets. In the desktop window the page
// only sends the window to the sheet (and asks no other host); in a browser it adds the
// web fonts, the reveal class and the stored landing theme before the first paint.
window.__nymraDesktopWindow = !!(window.__NYMRA__ || window.__NYMRA_EMIT__);
if (window.__nymraDesktopWindow) location.replace('/play.html');
(function () {
  if (window.__nymraDesktopWindow) return;
  var fonts = document.createElement('link');
  fonts.rel = 'stylesheet';
  fonts.href = 'https://fonts.googleapis.com/css2?family=Cormorant+Garamond:wght@500;600;700&family=Inter:wght@400;500;600&family=JetBrains+Mono:wght@400;600&display=swap';
  document.head.appendChild(fonts);
  var root = document.documentElement;
  if (!(window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches)) root.classList.add('js-reveal');
  try {
    var theme = localStorage.getItem('nymra.theme');
    if (theme === 'day' || theme === 'light' || theme === 'dark') root.setAttribute('data-theme', theme);
  } catch (_) { /* storage off: the page starts "day" */ }
})();
