// Alert and confirm as themed modal dialogs answering with promises that never reject.
// Every text is inserted as text, never as markup.
(function (root) {
  // (tag, class name, text): the pages' one element builder.
  const el = (tag, className, text) => root.NymraDom.el(tag, className, text);

  // spec: {title, message, narrow, buttons: [{label, primary, danger, value}], cancelValue}
  function show(spec) {
    const doc = root.document;
    return new Promise((resolve) => {
      const backdrop = el('div', 'modal-backdrop nymra-modal');
      const dialog = el('div', 'modal' + (spec.narrow === false ? '' : ' modal--narrow'));
      dialog.setAttribute('role', 'dialog');
      dialog.setAttribute('aria-modal', 'true');
      const head = el('div', 'modal__head');
      const title = el('h3', 'modal__title', spec.title);
      const close = el('button', 'modal__close', '✕');
      close.type = 'button';
      close.setAttribute('aria-label', 'Закрыть');
      close.setAttribute('data-modal-close', '');
      head.append(title, close);
      const body = el('div', 'modal__body');
      body.append(el('p', '', spec.message));
      const foot = el('div', 'modal__foot');
      spec.buttons.forEach((b, i) => {
        const cls = 'btn' + (b.primary ? ' btn--primary' : '') + (b.danger ? ' btn--danger' : '');
        const button = el('button', cls, b.label);
        button.type = 'button';
        button.setAttribute('data-modal-btn', String(i));
        foot.append(button);
      });
      dialog.append(head, body, foot);
      backdrop.append(dialog);

      let closed = false;
      function finish(value) {
        if (closed) return;
        closed = true;
        doc.removeEventListener('keydown', onKey, true);
        backdrop.remove();
        resolve(value);
      }
      function onKey(event) {
        if (event.key === 'Escape') {
          event.preventDefault();
          finish(spec.cancelValue);
        } else if (event.key === 'Enter') {
          const primary = spec.buttons.find((b) => b.primary);
          if (!primary) return;
          event.preventDefault();
          finish(primary.value);
        }
      }
      backdrop.addEventListener('click', (event) => {
        if (event.target === backdrop) return finish(spec.cancelValue);
        if (event.target.closest('[data-modal-close]')) return finish(spec.cancelValue);
        const button = event.target.closest('[data-modal-btn]');
        if (button) finish(spec.buttons[Number(button.getAttribute('data-modal-btn'))].value);
      });
      doc.addEventListener('keydown', onKey, true);
      doc.body.append(backdrop);
      void backdrop.offsetWidth; // lay out first, so the opening transition plays
      backdrop.classList.add('show');
    });
  }

  function alert(options) {
    const o = options || {};
    return show({
      title: o.title === undefined ? 'Уведомление' : o.title,
      message: o.message,
      buttons: [{ label: o.okLabel || 'OK', primary: true, value: true }],
      cancelValue: true,
    });
  }

  function confirm(options) {
    const o = options || {};
    return show({
      title: o.title === undefined ? 'Подтверждение' : o.title,
      message: o.message,
      buttons: [
        { label: o.cancelLabel || 'Отмена', value: false },
        { label: o.okLabel || 'OK', primary: !o.danger, danger: !!o.danger, value: true },
      ],
      cancelValue: false,
    });
  }

  const NymraModal = { alert, confirm };
  root.NymraModal = NymraModal;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraModal;
})(typeof window !== 'undefined' ? window : globalThis);
