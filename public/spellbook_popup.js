// The spell catalogue as a dialog over the sheet. It closes only through its own close (the
// "✕", Escape, a click on the backdrop), so its promise always settles and its listeners go.
(function (root) {
  'use strict';

  let open_ = null;

  function buildDialog(title) {
    const { el, button } = root.NymraDom;
    const backdrop = el('div', 'modal-backdrop sb-popup');
    backdrop.dataset.ownClose = '';
    backdrop.setAttribute('role', 'dialog');
    backdrop.setAttribute('aria-modal', 'true');
    const modal = el('div', 'modal sb-modal');
    const head = el('div', 'modal__head');
    const close = button('modal__close', '✕', { 'aria-label': 'Закрыть' });
    head.append(el('h3', 'modal__title', title), close);
    modal.append(head);
    backdrop.append(modal);
    return { backdrop, modal, close };
  }

  // Shows a dialog built by `buildDialog` and calls `onClose` once, on its own close controls.
  function wireDialog(dialog, onClose) {
    const onKey = (event) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      onClose();
    };
    dialog.backdrop.addEventListener('click', (event) => {
      if (event.target === dialog.backdrop) onClose();
    });
    dialog.close.addEventListener('click', onClose);
    document.addEventListener('keydown', onKey);
    document.body.append(dialog.backdrop);
    dialog.backdrop.classList.add('show');
    return () => document.removeEventListener('keydown', onKey);
  }

  function close() {
    if (!open_) return null;
    const current = open_;
    open_ = null;
    current.unwire();
    const doc = current.controller ? current.controller.getCharacter() : current.doc;
    if (current.controller) current.controller.destroy();
    current.dialog.backdrop.remove();
    current.resolve(current.changed ? doc : null);
    return doc;
  }

  function open(doc, options) {
    close();
    const opts = options || {};
    const dialog = buildDialog('📖 Книга заклинаний');
    return new Promise((resolve) => {
      const entry = { dialog, resolve, changed: false, controller: null, doc: doc || null, unwire: () => {} };
      open_ = entry;
      entry.unwire = wireDialog(dialog, () => { if (open_ === entry) close(); });
      const Book = root.NymraSpellbook;
      if (!Book) {
        dialog.modal.append(root.NymraDom.el('div', 'sb-list', 'NymraSpellbook module not loaded'));
        return;
      }
      dialog.modal.append(Book.buildControls());
      const character = doc || { spells: { cantrips_known: [], spells_known: [] } };
      const mountOpts = {
        character,
        onChange(next) {
          entry.changed = true;
          if (typeof opts.onChange === 'function') opts.onChange(next);
        },
      };
      if (typeof opts.onSaveError === 'function') mountOpts.onSaveError = opts.onSaveError;
      if (Array.isArray(opts.allSpells)) mountOpts.allSpells = opts.allSpells;
      entry.controller = Book.mount(dialog.modal, mountOpts);
      entry.controller.ready.then(() => {
        if (open_ !== entry) return;
        const wanted = opts.classFilter || Book.listClassOf(character);
        const on = entry.controller.pressedClasses();
        if (wanted && (on.length !== 1 || on[0] !== wanted)) entry.controller.selectClass(wanted);
      });
    });
  }

  const NymraSpellbookPopup = {
    open,
    close,
    isOpen: () => !!open_,
    // The dialog frame, shared with the infusion catalogue.
    buildDialog,
    wireDialog,
    controller: () => (open_ ? open_.controller : null),
  };

  root.NymraSpellbookPopup = NymraSpellbookPopup;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraSpellbookPopup;
})(typeof window !== 'undefined' ? window : globalThis);
