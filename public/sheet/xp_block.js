// Experience in the header, the section "Уровень" (class level, class line, the glow when
// experience allows a new level), the level-up help and the way into the level-up wizard.
(function (root) {
  'use strict';

  const XP = root.NymraXpRules;
  const { el, accepted, commitOpenEditors } = root.NymraSheetDom;
  const byId = (id) => root.document.getElementById(id);
  const LEVELUP_URL = '/wizard?mode=levelup';

  function drawExperience(sheet) {
    const p = sheet.computed.xp;
    const field = byId('xp-cur');
    if (field && root.document.activeElement !== field) field.value = String(p.value);
    root.NymraSheetDom.markStored(field, p.warning);
    const next = byId('xp-next');
    if (next) next.textContent = p.nextText;
    const fill = byId('xpbar-fill');
    if (fill) fill.style.width = p.percent + '%';
    const toNext = byId('xp-to-next');
    if (toNext) toNext.textContent = p.toNext;
  }

  function drawClassLevel(sheet) {
    const button = byId('class-level-btn');
    if (button) button.textContent = String(sheet.computed.level);
    root.NymraSheetDom.markStored(button, sheet.computed.levelWarning);
    const info = byId('class-info');
    if (info) info.textContent = sheet.computed.levelUp.classLine;
  }

  // The stored experience against the reference table decides whether the button glows.
  function drawLevelUpGlow(sheet) {
    const button = byId('class-level-btn');
    if (button) button.classList.toggle('level-up-ready', sheet.computed.xp.levelUpReady);
  }

  function wireExperience(sheet) {
    const field = byId('xp-cur');
    if (!field) return;
    field.addEventListener('change', () => {
      const read = accepted(XP.readXp(field.value, sheet.computed.xp.max));
      if (!read || read.value === sheet.computed.xp.value) {
        field.value = String(sheet.computed.xp.value);
        return;
      }
      sheet.state.xp = read.value;
      sheet.queueSave();
      sheet.redraw();
    });
    field.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') field.blur();
    });
  }

  function fillHelp(sheet) {
    const body = byId('levelup-help-body');
    if (!body) return;
    body.replaceChildren(el('ol', { class: 'levelup-steps' },
      sheet.computed.levelUp.steps.map((s) => el('li', {}, el('b', {}, s.title), el('p', {}, s.text)))));
  }

  function wireLevelUpHelp(sheet) {
    const button = byId('levelup-btn');
    if (!button) return;
    button.addEventListener('click', () => {
      fillHelp(sheet);
      sheet.openModal('levelup-modal');
    });
  }

  // "Подтвердить" writes the sheet first and leaves only when that write succeeded.
  function wireLevelUpEntry(sheet) {
    const button = byId('class-level-btn');
    const confirm = byId('confirm-levelup-yes');
    if (button) button.addEventListener('click', () => sheet.openModal('confirm-levelup-modal'));
    if (!confirm) return;
    let busy = false;
    confirm.addEventListener('click', async () => {
      if (busy) return;
      busy = true;
      sheet.closeModal('confirm-levelup-modal');
      commitOpenEditors();
      try {
        await sheet.saveNow();
      } catch (error) {
        busy = false;
        root.NymraModal.alert({ title: 'Лист не сохранился', message: 'Визард не открыт: ' + root.NymraText.errorText(error) });
        return;
      }
      sheet.navigate(LEVELUP_URL);
    });
  }

  (root.NymraSheetBlocks = root.NymraSheetBlocks || []).push(
    { name: 'experience', draw: drawExperience, drawsFrom: (sheet) => [sheet.computed.xp], wire: wireExperience },
    { name: 'classLevel', draw: drawClassLevel, drawsFrom: (sheet) => [sheet.computed.level, sheet.computed.levelWarning, sheet.computed.levelUp.classLine], wire: wireLevelUpEntry },
    { name: 'levelUpGlow', draw: drawLevelUpGlow, drawsFrom: (sheet) => [sheet.computed.xp.levelUpReady] },
    { name: 'levelUpHelp', wire: wireLevelUpHelp },
  );
})(window);
