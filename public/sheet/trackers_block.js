// Trackers a player flips during a game: conditions, exhaustion, concentration (with the
// header widget Конц), the turn's actions, luck and the header's inspiration button. They
// record the state and save it; none of them applies a rule by itself.
(function (root) {
  'use strict';

  const T = root.NymraTrackerRules;
  const { el, delegate, hideBanner, ensureObject } = root.NymraSheetDom;
  const byId = (id) => root.document.getElementById(id);

  function drawConditions(sheet) {
    const block = byId('conditions-list');
    if (!block) return;
    block.replaceChildren(...T.CONDITIONS.map((c) => {
      const on = sheet.state.conditions.has(c.name);
      return el('button', { type: 'button', class: 'chip cond' + (on ? ' active' : ''), 'data-cond': c.name, 'aria-pressed': String(on), 'data-tip': c.hint }, c.name);
    }));
  }

  function drawExhaustion(sheet) {
    const level = sheet.state.exhaustion;
    const buttons = byId('exhaustion-levels');
    if (buttons) {
      buttons.replaceChildren(...[1, 2, 3, 4, 5, 6].map((n) =>
        el('button', { type: 'button', class: 'exh' + (n <= level ? ' on' : ''), 'data-exh': n, 'aria-pressed': String(n <= level), 'data-tip': T.exhaustionText(n) }, String(n))));
    }
    const text = byId('exhaustion-text');
    if (text) text.textContent = T.exhaustionText(level);
    root.NymraSheetDom.markStored(text, sheet.computed.warnings.exhaustion);
  }

  function drawConcentrationWidget(text) {
    const widget = byId('topbar-conc');
    if (widget) widget.textContent = text || '—';
    const box = byId('topbar-conc-widget');
    if (box) box.classList.toggle('widget--active', !!text);
  }

  function drawConcentration(sheet) {
    const field = byId('conc-input');
    if (field && root.document.activeElement !== field) field.value = sheet.state.concentration;
    drawConcentrationWidget(sheet.state.concentration);
  }

  function drawActions(sheet) {
    root.document.querySelectorAll('#actions-block [data-act]').forEach((button) => {
      const used = !!sheet.state.actions[button.getAttribute('data-act')];
      button.classList.toggle('used', used);
      button.setAttribute('aria-pressed', String(used));
    });
  }

  function drawLuck(sheet) {
    const dots = byId('luck-dots');
    if (!dots) return;
    dots.replaceChildren(...Array.from({ length: T.LUCK_MAX }, (_, i) =>
      el('button', { type: 'button', class: 'dot luck' + (i < sheet.state.luck ? ' on' : ''), 'data-luck': i, 'aria-label': 'Очко удачи ' + (i + 1) })));
    root.NymraSheetDom.markStored(dots, sheet.computed.warnings.luck);
  }

  function drawInspiration(sheet) {
    const on = !!(sheet.base && sheet.base.combat && sheet.base.combat.inspiration);
    const button = byId('topbar-insp-btn');
    if (!button) return;
    button.classList.toggle('on', on);
    button.setAttribute('aria-pressed', String(on));
  }

  function wireConditions(sheet) {
    delegate('conditions-list', '[data-cond]', (chip) => {
      const name = chip.getAttribute('data-cond');
      if (sheet.state.conditions.has(name)) sheet.state.conditions.delete(name);
      else sheet.state.conditions.add(name);
      sheet.queueSave();
      sheet.redraw();
    });
  }

  function wireExhaustion(sheet) {
    delegate('exhaustion-levels', '[data-exh]', (button) => {
      sheet.state.exhaustion = T.exhaustionClick(sheet.state.exhaustion, Number(button.getAttribute('data-exh')));
      sheet.queueSave();
      sheet.redraw();
    });
  }

  function setConcentration(sheet, text) {
    sheet.state.concentration = text;
    drawConcentrationWidget(text);
    sheet.queueSave();
  }

  function wireConcentration(sheet) {
    const field = byId('conc-input');
    if (field) field.addEventListener('input', () => setConcentration(sheet, field.value.trim()));
    const reset = byId('conc-reset-btn');
    if (reset) {
      reset.addEventListener('click', () => {
        if (field) field.value = '';
        setConcentration(sheet, '');
        hideBanner();
        if (sheet.base.combat && typeof sheet.base.combat === 'object') sheet.base.combat.concentration = null;
      });
    }
  }

  function wireActions(sheet) {
    const setActions = (changes) => {
      sheet.state.actions = Object.assign({}, sheet.state.actions, changes);
      sheet.queueSave();
      sheet.redraw();
    };
    delegate('actions-block', '[data-act]', (toggle) => {
      const key = toggle.getAttribute('data-act');
      setActions({ [key]: !sheet.state.actions[key] });
    });
    delegate('actions-block', '#end-turn-btn', () => setActions({ action: false, bonus: false, reaction: false }));
  }

  function wireLuck(sheet) {
    delegate('luck-dots', '[data-luck]', (dot) => {
      // Documents from the wizard have no place for luck yet: the first change makes one.
      T.ensureLuckPlace(sheet.base);
      sheet.state.luck = T.luckClick(sheet.state.luck, Number(dot.getAttribute('data-luck')));
      sheet.queueSave();
      sheet.redraw();
    });
  }

  function wireInspiration(sheet) {
    const button = byId('topbar-insp-btn');
    if (!button) return;
    button.addEventListener('click', () => {
      const combat = ensureObject(sheet.base, 'combat');
      combat.inspiration = !combat.inspiration;
      sheet.redraw();
      sheet.queueSave();
    });
  }

  root.NymraSheetTrackers = { drawInspiration };
  (root.NymraSheetBlocks = root.NymraSheetBlocks || []).push(
    // The conditions are a set the clicks change in place: they are compared as a text.
    { name: 'conditions', draw: drawConditions, drawsFrom: (sheet) => [JSON.stringify([...sheet.state.conditions])], wire: wireConditions },
    { name: 'exhaustion', draw: drawExhaustion, drawsFrom: (sheet) => [sheet.state.exhaustion, sheet.computed.warnings], wire: wireExhaustion },
    { name: 'concentration', draw: drawConcentration, drawsFrom: (sheet) => [sheet.state.concentration], wire: wireConcentration },
    { name: 'actions', draw: drawActions, drawsFrom: (sheet) => [JSON.stringify(sheet.state.actions)], wire: wireActions },
    { name: 'luck', draw: drawLuck, drawsFrom: (sheet) => [sheet.state.luck, sheet.computed.warnings], wire: wireLuck },
    { name: 'inspiration', wire: wireInspiration },
  );
})(window);
