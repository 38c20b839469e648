// "Особенности и черты": features grouped by where they come from, each folded to its name
// until clicked, with a use counter where uses are limited; and the optional class features
// of "Дополнительные опции (TCoE)", hidden when there are none.
(function (root) {
  'use strict';

  const F = root.NymraFeatureRules;
  const byId = (id) => root.document.getElementById(id);
  const COUNTER_TIP = 'Клик — потратить, Shift+клик — восстановить';
  const Bounded = root.NymraBoundedLists;
  const FEATURE_FORMS = ['особенность', 'особенности', 'особенностей'];
  const OPTION_FORMS = ['опция', 'опции', 'опций'];

  const esc = (v) => root.NymraText.escapeHtml(v);

  // Line breaks of a description become line breaks; everything stays text, and a long word
  // gets break chances (laid out in time linear in its length).
  function multiline(text) {
    const lines = String(text == null ? '' : text).split(/\r?\n/);
    return lines.map((line) => Bounded.textMarkup(line, esc)).join('<br>');
  }

  // The ⚠ line under a list longer than the bound, or ''.
  function overflowMarkup(stored, forms) {
    const over = Bounded.overflowLine(stored, forms);
    return over ? '<p class="list-bound">' + esc(over) + '</p>' : '';
  }

  // The list as markup (texts escaped); it is rebuilt only when it changed, so features the
  // player opened stay open across other edits. The computed character's rows: at most the
  // bound, with a ⚠ line when more are stored.
  let drawnMarkup = null;
  function drawFeatures(sheet) {
    const list = byId('features-list');
    if (!list) return;
    const uses = sheet.computed.features;
    const groups = F.groupFeatures(uses.map((row) => row.feature), sheet.base, sheet.srdNames);
    const markup = !groups.length ? '<p class="hint">Особенностей пока нет</p>' : groups.map((group) => '<div class="feature-group">'
      + '<h3 class="feature-group__title">' + esc(group.label) + '</h3>'
      + group.items.map(({ feature, index }) => {
        const u = uses[index].uses;
        return '<div class="feature" data-feature="' + index + '">'
          + '<div class="feature__head" role="button" tabindex="0" aria-expanded="false"><span class="feature__arrow">▸</span>'
          + '<span class="feature__name">' + Bounded.textMarkup(feature.name, esc) + '</span>'
          + (u ? '<button type="button" class="feature__uses' + (u.warning ? ' stored-bound' : '') + '" data-uses="' + index + '" data-tip="' + COUNTER_TIP + '"'
            + (u.warning ? ' data-stored-warning="' + esc(u.warning) + '"' : '') + '>' + u.current + '/' + u.max + '</button>' : '')
          + '<span class="feature__tag">' + esc(group.tag) + '</span></div>'
          // The description is built when the feature is first opened: most stay folded.
          + '<div class="feature__body" hidden></div></div>';
      }).join('') + '</div>').join('') + overflowMarkup(sheet.computed.featuresStored, FEATURE_FORMS);
    if (markup === drawnMarkup && list.isConnected) return;
    drawnMarkup = markup;
    list.innerHTML = markup;
  }

  function drawOptionalFeatures(sheet) {
    const section = byId('optional-features-section');
    const list = byId('optional-features-list');
    if (!section || !list) return;
    const stored = Array.isArray(sheet.base.optional_features) ? sheet.base.optional_features : [];
    const entries = Bounded.firstRows(stored);
    section.hidden = entries.length === 0;
    list.innerHTML = entries.map((entry) => '<div class="opt-feature">'
      + '<h4 class="opt-feature__title">' + Bounded.textMarkup(F.optionalTitle(entry), esc) + '</h4>'
      + '<p class="opt-feature__text">' + multiline(F.optionalText(entry)) + '</p></div>').join('')
      + overflowMarkup(stored.length, OPTION_FORMS);
  }

  // The rows, and the names their group titles show (the identity's race, classes and
  // background in the reference names).
  const featureInputs = (sheet) => [sheet.computed.features, sheet.computed.featuresStored, sheet.srdNames,
    JSON.stringify(sheet.base && sheet.base.identity)];

  // The options as stored (within the bound): drawn again only when they changed.
  const optionalInputs = (sheet) => {
    const stored = sheet.base && Array.isArray(sheet.base.optional_features) ? sheet.base.optional_features : [];
    return [JSON.stringify(Bounded.firstRows(stored)), stored.length];
  };

  function toggle(sheet, head) {
    const body = head.parentNode.querySelector('.feature__body');
    const open = body.hidden;
    if (open && !body.hasChildNodes()) {
      const feature = sheet.base.features[Number(head.parentNode.getAttribute('data-feature'))];
      body.innerHTML = multiline(feature && feature.description);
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
    { name: 'features', draw: drawFeatures, drawsFrom: featureInputs, wire: wireFeatures },
    { name: 'optionalFeatures', draw: drawOptionalFeatures, drawsFrom: optionalInputs },
  );
})(window);
