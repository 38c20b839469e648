// The standalone spellbook page: the stored theme, tooltips, then the catalogue over the whole page.
(function () {
  if (window.NymraTheme) window.NymraTheme.init();
  function start() {
    if (!document.getElementById('sb-list')) return;
    if (window.NymraTooltip) window.NymraTooltip.init();
    window.__nymraSpellbook = window.NymraSpellbook.mount(document.body, {});
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})();
