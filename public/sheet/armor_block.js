// The header widgets КБ (with its breakdown tooltip), Иниц and Скор with the two bonus
// controls, and the section "Скорости" whose four values are edited in place.
(function (root) {
  'use strict';

  const T = root.NymraTrackerRules;
  const SP = root.NymraDerivedSpeed;
  const { el, delegate, editNumber, accepted, ensureObject, markStored } = root.NymraSheetDom;
  const byId = (id) => root.document.getElementById(id);
  const SPEED_LABELS = SP.SPEED_LABELS;
  const BONUS = {
    ac: { min: T.BONUS_LIMITS.min, max: T.BONUS_LIMITS.max, read: (doc) => (doc.combat && doc.combat.ac ? doc.combat.ac.other : 0) },
    init: { min: T.BONUS_LIMITS.min, max: T.BONUS_LIMITS.max, read: (doc) => (doc.combat ? doc.combat.initiative_bonus : 0) },
  };

  function drawTopWidgets(sheet) {
    const { ac: armour, initiative, speeds } = sheet.computed;
    const ac = byId('topbar-ac');
    if (ac) {
      ac.textContent = String(armour.total);
      ac.setAttribute('data-tip', armour.tooltip);
      markStored(ac, armour.warning);
    }
    const init = byId('topbar-init');
    if (init) {
      init.textContent = initiative.text;
      markStored(init, initiative.warning);
    }
    const speed = byId('topbar-speed');
    if (speed) {
      speed.textContent = String(speeds.walk);
      markStored(speed, speeds.warnings.walk);
    }
    for (const key of Object.keys(BONUS)) {
      const ind = byId(key + '-bonus-ind');
      if (ind) ind.textContent = T.bonusIndicator(T.readStoredBonus(BONUS[key].read(sheet.base)).value);
    }
    root.NymraSheetTrackers.drawInspiration(sheet);
  }

  // The stored values the two bonus indicators and the inspiration button show.
  function storedWidgets(doc) {
    const combat = doc && doc.combat;
    return JSON.stringify(Object.keys(BONUS).map((key) => (doc ? BONUS[key].read(doc) : null))) + '|' + !!(combat && combat.inspiration);
  }

  function wireBonus(sheet, key) {
    const control = root.document.querySelector('[data-bonus="' + key + '"]');
    if (!control) return;
    control.addEventListener('click', (event) => {
      const button = event.target.closest('[data-op]');
      if (!button) return;
      const before = T.readStoredBonus(BONUS[key].read(sheet.base)).value;
      const next = T.stepBonus(before, button.getAttribute('data-op'), BONUS[key].min, BONUS[key].max);
      if (next === before) return;
      const combat = ensureObject(sheet.base, 'combat');
      if (key === 'ac') ensureObject(combat, 'ac', () => ({ base: 10, armor: 0, shield: 0, other: 0 })).other = next;
      else combat.initiative_bonus = next;
      sheet.redraw();
      sheet.queueSave();
    });
  }

  function drawSpeeds(sheet) {
    const grid = byId('speeds-grid');
    if (!grid) return;
    if (!grid.querySelector('[data-speed]')) {
      grid.replaceChildren(...SP.SPEED_KEYS.map((key) => el('div', { class: 'speed-row', 'data-speed': key },
        el('span', { class: 'speed-row__label' }, SPEED_LABELS[key]),
        el('span', { class: 'speed-row__value' }),
        el('span', { class: 'speed-row__unit' }, 'фт'))));
    }
    const shown = sheet.computed.speeds;
    for (const key of SP.SPEED_KEYS) {
      const row = grid.querySelector('[data-speed="' + key + '"]');
      if (row.hasAttribute('data-editing')) continue;
      row.querySelector('.speed-row__value').replaceChildren(
        el('button', { type: 'button', class: 'speed-val', 'data-speed-edit': key, 'aria-label': SPEED_LABELS[key] + ': изменить' }, String(shown[key])));
      markStored(row.querySelector('.speed-val'), shown.warnings[key]);
    }
  }

  function wireSpeeds(sheet) {
    delegate('speeds-grid', '[data-speed-edit]', (button) => {
      const row = button.closest('[data-speed]');
      if (row.hasAttribute('data-editing')) return;
      const key = row.getAttribute('data-speed');
      const shownValue = Number(button.textContent);
      row.setAttribute('data-editing', '');
      editNumber(row.querySelector('.speed-row__value'), {
        value: shownValue, label: SPEED_LABELS[key],
        onDone(commit, text) {
          row.removeAttribute('data-editing');
          const read = commit ? accepted(SP.readFeet(text, SPEED_LABELS[key])) : null;
          const value = read ? read.value : shownValue;
          if (value !== shownValue) {
            const combat = ensureObject(sheet.base, 'combat');
            ensureObject(combat, 'speed', () => Object.assign({}, SP.DEFAULT_SPEED))[key] = value;
            sheet.queueSave();
          }
          sheet.drawAgain('speeds');
          setTimeout(() => sheet.redraw(), 0);
        },
      });
    });
  }

  (root.NymraSheetBlocks = root.NymraSheetBlocks || []).push(
    {
      name: 'topWidgets', draw: drawTopWidgets,
      drawsFrom: (sheet) => [sheet.computed.ac, sheet.computed.initiative, sheet.computed.speeds, storedWidgets(sheet.base)],
    },
    { name: 'acBonus', wire: (sheet) => wireBonus(sheet, 'ac') },
    { name: 'initiativeBonus', wire: (sheet) => wireBonus(sheet, 'init') },
    { name: 'speeds', draw: drawSpeeds, drawsFrom: (sheet) => [sheet.computed.speeds], wire: wireSpeeds },
  );
})(window);
