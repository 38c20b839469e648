// Sections fold by a click on their title. Four of them (dice tray, roll history, journal,
// optional features) keep that choice under "nymra.collapsed.<id>"; the others open again
// on every load.
(function (root) {
  'use strict';

  const KEPT = ['dice-tray-section', 'roll-log-section', 'journal-section', 'optional-features-section'];
  const KEY_PREFIX = 'nymra.collapsed.';
  const INTERACTIVE = 'button, input, select, textarea, a';

  function storage() {
    try { return root.localStorage; } catch (_) { return null; }
  }

  function setFolded(section, folded) {
    section.classList.toggle('folded', folded);
    const title = section.querySelector(':scope > .card__title');
    if (title) title.setAttribute('aria-expanded', String(!folded));
  }

  function wireCollapsible() {
    const store = storage();
    root.document.querySelectorAll('section').forEach((section) => {
      const title = section.querySelector(':scope > .card__title');
      if (!title || title.hasAttribute('data-fold-ready')) return;
      title.setAttribute('data-fold-ready', '');
      title.classList.add('card__title--fold');
      title.append(root.NymraSheetDom.el('span', { class: 'fold-chevron', 'aria-hidden': 'true' }, '▾'));
      const kept = section.id && KEPT.includes(section.id);
      let folded = false;
      if (kept) {
        try { folded = !!store && store.getItem(KEY_PREFIX + section.id) === '1'; } catch (_) { folded = false; }
      }
      setFolded(section, folded);
      title.addEventListener('click', (event) => {
        if (event.target.closest(INTERACTIVE)) return;
        const next = !section.classList.contains('folded');
        setFolded(section, next);
        if (!kept || !store) return;
        try {
          if (next) store.setItem(KEY_PREFIX + section.id, '1');
          else store.removeItem(KEY_PREFIX + section.id);
        } catch (_) { /* the fold still works for this page */ }
      });
    });
  }

  root.NymraCollapsible = { KEPT, KEY_PREFIX, wireCollapsible };
  (root.NymraSheetBlocks = root.NymraSheetBlocks || []).push({ name: 'collapsible', wire: wireCollapsible });
})(window);
