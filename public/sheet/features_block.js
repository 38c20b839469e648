// "Особенности и черты": features grouped by where they come from, each folded to its name
// until clicked, with a use counter where uses are limited; and the optional class features
// of "Дополнительные опции (TCoE)", hidden when there are none.
(function (root) {
  'use strict';

  const F = root.NymraFeatureRules;
  const { el } = root.NymraSheetDom;
  const byId = (id) => root.document.getElementById(id);
  const COUNTER_TIP = 'Клик — потратить, Shift+клик — восстановить';

  // Line breaks of a description become line breaks; everything stays text.
  function multiline(text) {
    const lines = String(text == null ? '' : text).split(/\r?\n/);
    return lines.flatMap((line, i) => (i ? [el('br'), line] : [line]));
  }

  const esc = (v) => root.NymraText.escapeHtml(v);

  // The list as markup (texts escaped); it is rebuilt only when it changed, so features the
  // player opened stay open across other edits.
  let drawnMarkup = null;
  function drawFeatures(sheet) {
    const list = byId('features-list');
    if (!list) return;
    const groups = F.groupFeatures(sheet.base.features, sheet.base, sheet.srdNames);
    const uses = sheet.computed.features;
    const markup = !groups.length ? '<p class="hint">Особенностей пока нет</p>' : groups.map((group) => '<div class="feature-group">'
      + '<h3 class="feature-group__title">' + esc(group.label) + '</h3>'
      + group.items.map(({ feature, index }) => {
        const u = uses[index].uses;
        return '<div class="feature" data-feature="' + index + '">'
          + '<div class="feature__head" role="button" tabindex="0" aria-expanded="false"><span class="feature__arrow">▸</span>'
          + '<span class="feature__name">' + esc(feature.name) + '</span>'
          + (u ? '<button type="button" class="feature__uses' + (u.warning ? ' stored-bound' : '') + '" data-uses="' + index + '" data-tip="' + COUNTER_TIP + '"'
            + (u.warning ? ' data-stored-warning="' + esc(u.warning) + '"' : '') + '>' + u.current + '/' + u.max + '</button>' : '')
          + '<span class="feature__tag">' + esc(group.tag) + '</span></div>'
          // The description is built when the feature is first opened: most stay folded.
          + '<div class="feature__body" hidden></div></div>';
      }).join('') + '</div>').join('');
    if (markup === drawnMarkup && list.isConnected) return;
    drawnMarkup = markup;
    list.innerHTML = markup;
  }

  function drawOptionalFeatures(sheet) {
    const section = byId('optional-features-section');
    const list = byId('optional-features-list');
    if (!section || !list) return;
    const entries = Array.isArray(sheet.base.optional_features) ? sheet.base.optional_features : [];
    section.hidden = entries.length === 0;
    list.replaceChildren(...entries.map((entry) => el('div', { class: 'opt-feature' },
      el('h4', { class: 'opt-feature__title' }, String(F.optionalTitle(entry))),
      el('p', { class: 'opt-feature__text' }, multiline(F.optionalText(entry))))));
  }

  function toggle(sheet, head) {
    const body = head.parentNode.querySelector('.feature__body');
    const open = body.hidden;
    if (open && !body.hasChildNodes()) {
      const feature = sheet.base.features[Number(head.parentNode.getAttribute('data-feature'))];
      body.append(...multiline(feature && feature.description));
    }
    body.hidden = !open;
    head.setAttribute('aria-expanded', String(open));
    head.querySelector('.feature__arrow').textContent = open ? '▾' : '▸';
  }

  function wireFeatures(sheet) {
    const list = byId('features-list');
    if (!list) return;
    list.addEventListener('click', (event) => {
      const counter = event.target.closest('[data-uses]');
      if (counter) {
        const feature = sheet.base.features[Number(counter.getAttribute('data-uses'))];
        const next = F.useClick(feature, event.shiftKey);
        if (next === null) return;
        feature.uses.current = next;
        sheet.queueSave();
        sheet.redraw();
        return;
      }
      const head = event.target.closest('.feature__head');
      if (head) toggle(sheet, head);
    });
    list.addEventListener('keydown', (event) => {
      const head = event.target.closest('.feature__head');
      if (head && event.target === head && (event.key === 'Enter' || event.key === ' ')) {
        event.preventDefault();
        toggle(sheet, head);
      }
    });
  }

  (root.NymraSheetBlocks = root.NymraSheetBlocks || []).push(
    { name: 'features', draw: drawFeatures, wire: wireFeatures },
    { name: 'optionalFeatures', draw: drawOptionalFeatures },
  );
})(window);
