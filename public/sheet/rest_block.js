// The section "Отдых": each button opens the rest dialog with its preview; "Отдохнуть"
// carries the rest out once, only while the dialog is open.
(function (root) {
  'use strict';

  const R = root.NymraRestRules;
  const { el } = root.NymraSheetDom;
  const byId = (id) => root.document.getElementById(id);
  const MODAL = 'rest-modal';

  function helpers() {
    return { artificer: root.NymraArtificer, infusions: root.NymraSheetDom.loadedInfusions() };
  }

  function showPreview(title, sections) {
    const heading = byId('rest-modal-title');
    if (heading) heading.textContent = title;
    const preview = byId('rest-preview');
    if (preview) {
      preview.replaceChildren(...sections.map((s) => el('div', { class: 'rest-preview__part' },
        el('h4', {}, s.heading), el('ul', {}, s.items.map((item) => el('li', {}, item))))));
    }
  }

  function applyDoc(sheet, doc) {
    if (doc !== sheet.base) sheet.setBase(doc);
  }

  function takeShortRest(sheet) {
    const result = R.shortRest(sheet.state, sheet.base);
    applyDoc(sheet, result.doc);
    sheet.redraw();
    sheet.queueSave();
  }

  function takeLongRest(sheet) {
    const result = R.longRest(sheet.state, sheet.base, helpers());
    Object.assign(sheet.state, {
      hp: result.state.hp, hitDice: result.state.hitDice, exhaustion: result.state.exhaustion,
      luck: result.state.luck, deathSaves: result.state.deathSaves,
    });
    applyDoc(sheet, result.doc);
    sheet.redraw();
    sheet.queueSave();
  }

  function wireRest(sheet) {
    let action = null;
    const open = (title, sections, run) => {
      showPreview(title, sections);
      action = run;
      sheet.openModal(MODAL);
    };
    const shortButton = byId('short-rest-btn');
    const longButton = byId('long-rest-btn');
    if (shortButton) {
      shortButton.addEventListener('click', () => open('Короткий отдых', sheet.computed.rest.short, () => takeShortRest(sheet)));
    }
    if (longButton) {
      longButton.addEventListener('click', () => open('Длинный отдых', sheet.computed.rest.long, () => takeLongRest(sheet)));
    }
    const confirm = byId('confirm-rest');
    if (!confirm) return;
    confirm.addEventListener('click', () => {
      const modal = byId(MODAL);
      if (!action || !modal || !modal.classList.contains('show')) return;
      const run = action;
      action = null;
      sheet.closeModal(MODAL);
      run();
    });
  }

  (root.NymraSheetBlocks = root.NymraSheetBlocks || []).push({ name: 'rest', wire: wireRest });
})(window);
