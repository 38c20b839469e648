// Hit points of the combat section and the header widgets ХП and ВрХП: damage and healing,
// temporary hit points, the concentration check that damage asks for, hit dice and death
// saves. The controls are in play.html; a draw only updates the numbers and dots.
(function (root) {
  'use strict';

  const HP = root.NymraHpRules;
  const { el, delegate, accepted, queueRoll, flash, showBanner, markStored } = root.NymraSheetDom;
  const byId = (id) => root.document.getElementById(id);

  function drawHitPoints(sheet) {
    const hp = sheet.computed.hp;
    const set = (id, text) => { const n = byId(id); if (n) n.textContent = text; };
    set('hp-cur', String(hp.cur));
    set('hp-max', String(hp.max));
    markStored(byId('hp-cur'), sheet.computed.warnings.hp);
    const temp = byId('hp-temp');
    if (temp) {
      temp.textContent = hp.tempText;
      temp.classList.toggle('zero', !hp.temp);
    }
    const fill = byId('hp-bar-fill');
    if (fill) fill.style.width = hp.barPercent + '%';
    const display = byId('hp-display');
    if (display) {
      display.classList.toggle('full', hp.full);
      display.classList.toggle('low', hp.low);
    }
    set('topbar-hp', hp.text);
    set('topbar-temp', String(hp.temp));
    const widget = byId('topbar-hp-widget');
    if (widget) widget.classList.toggle('hp-low', hp.low);
    const deaths = byId('death-saves-block');
    if (deaths) deaths.hidden = !hp.dying;
  }

  function drawHitDiceType(sheet) {
    const label = byId('hit-die-type');
    if (label) label.textContent = sheet.computed.hitDice.typeText;
  }

  function drawHitDice(sheet) {
    const dots = byId('hit-dice-dots');
    const { total, available } = sheet.computed.hitDice;
    if (dots) {
      dots.replaceChildren(...Array.from({ length: total }, (_, i) =>
        el('button', { type: 'button', class: 'dot' + (i < available ? ' on' : ''), 'data-hd': i, 'aria-label': 'Кость здоровья ' + (i + 1) })));
    }
    markStored(dots, sheet.computed.warnings.hitDice);
    const spend = byId('hit-die-spend-btn');
    if (spend) spend.disabled = available <= 0;
  }

  function drawDeathSaves(sheet) {
    for (const [row, key] of [['success', 'success'], ['fail', 'fail']]) {
      const dots = byId('death-' + row + '-dots');
      if (!dots) continue;
      const count = sheet.state.deathSaves[key];
      dots.querySelectorAll('[data-ds]').forEach((dot, i) => dot.classList.toggle('on', i < count));
      markStored(dots, sheet.computed.warnings.deathSaves);
    }
  }

  // The Constitution save as the saves block shows it.
  function conModAndProf(sheet) {
    return sheet.computed.saves.con.total;
  }

  function changeHp(sheet, amount, button) {
    const spell = sheet.state.concentration;
    const result = HP.applyChange(sheet.state.hp, amount, !!spell);
    sheet.state.hp = result.hp;
    if (result.revived) sheet.state.deathSaves = { success: 0, fail: 0 };
    if (result.concentration === 'broken') {
      sheet.state.concentration = '';
      if (sheet.base.combat) sheet.base.combat.concentration = null;
      showBanner('⚡ Концентрация прервана', ' — «' + spell + '» (HP опустилось до 0)');
    } else if (result.concentration === 'check') {
      showBanner('🛡 Спасбросок концентрации', ' — Тел., СЛ ', el('b', {}, String(result.dc)), ' (за «' + spell + '»)');
      queueRoll({ formula: '1d20', mod: conModAndProf(sheet), label: 'Спас. Тело (концентрация, СЛ ' + result.dc + ')', kind: 'd20' }, false);
    }
    sheet.queueSave();
    sheet.redraw();
    if (button) flash(button, amount < 0 ? 'flash-bad' : 'flash-good', 400);
  }

  // The typed amount, the field emptied; 0 after a refusal, which keeps the typed text to mend.
  function fieldAmount() {
    const field = byId('hp-amount');
    if (!field) return 0;
    const read = accepted(HP.readAmount(field.value));
    if (!read) return 0;
    field.value = '';
    return read.value;
  }

  function wireHitPoints(sheet) {
    const block = byId('hp-block');
    if (!block) return;
    block.addEventListener('click', (event) => {
      const button = event.target.closest('button');
      if (!button) return;
      if (button.hasAttribute('data-hp-delta')) { changeHp(sheet, Number(button.getAttribute('data-hp-delta')), button); return; }
      if (button.id === 'hp-heal-btn' || button.id === 'hp-dmg-btn') {
        const amount = fieldAmount();
        if (amount > 0) changeHp(sheet, button.id === 'hp-dmg-btn' ? -amount : amount, null);
      } else if (button.id === 'hp-full-btn') {
        const missing = sheet.state.hp.max - sheet.state.hp.cur;
        if (missing > 0) changeHp(sheet, missing, null);
      } else if (button.id === 'hp-temp-btn') {
        const amount = fieldAmount();
        const next = HP.addTemp(sheet.state.hp, amount);
        if (next !== sheet.state.hp) {
          sheet.state.hp = next;
          sheet.queueSave();
          sheet.redraw();
        }
      }
    });
    // Enter in the amount field does nothing: the player picks "Лечить", "Урон" or "+ временные".
    const field = byId('hp-amount');
    if (field) {
      field.addEventListener('keydown', (event) => {
        if (event.key === 'Enter') event.preventDefault();
      });
    }
    delegate('hit-dice-dots', '[data-hd]', (dot) => {
      const next = HP.hitDieDotClick(sheet.state.hitDice, Number(dot.getAttribute('data-hd')));
      if (next === sheet.state.hitDice) return;
      sheet.state.hitDice = next;
      sheet.queueSave();
      sheet.redraw();
    });
  }

  function wireDeathSaves(sheet) {
    delegate('death-saves-block', '[data-ds]', (dot) => {
      const key = dot.getAttribute('data-ds');
      const count = HP.deathSaveClick(sheet.state.deathSaves[key], Number(dot.getAttribute('data-i')));
      sheet.state.deathSaves = Object.assign({}, sheet.state.deathSaves, { [key]: Math.min(3, Math.max(0, count)) });
      sheet.queueSave();
      sheet.redraw();
    });
    delegate('death-saves-block', '#stabilize-btn', () => {
      sheet.state.deathSaves = { success: 0, fail: 0 };
      sheet.state.hp = HP.stabilise(sheet.state.hp);
      sheet.queueSave();
      sheet.redraw();
    });
  }

  function wireHitDieSpending(sheet) {
    const button = byId('hit-die-spend-btn');
    if (!button) return;
    button.addEventListener('click', () => {
      const { available, entry } = sheet.computed.hitDice;
      if (available <= 0) return;
      sheet.state.hitDice = Object.assign({}, sheet.state.hitDice, { used: sheet.state.hitDice.used + 1 });
      sheet.queueSave();
      sheet.redraw();
      queueRoll(Object.assign({}, entry), false);
    });
  }

  (root.NymraSheetBlocks = root.NymraSheetBlocks || []).push(
    { name: 'hitPoints', draw: drawHitPoints, drawsFrom: (sheet) => [sheet.computed.hp, sheet.computed.warnings], wire: wireHitPoints },
    { name: 'hitDiceType', draw: drawHitDiceType, drawsFrom: (sheet) => [sheet.computed.hitDice] },
    { name: 'hitDice', draw: drawHitDice, drawsFrom: (sheet) => [sheet.computed.hitDice, sheet.computed.warnings] },
    {
      name: 'deathSaves', draw: drawDeathSaves, wire: wireDeathSaves,
      drawsFrom: (sheet) => [JSON.stringify(sheet.state.deathSaves), sheet.computed.warnings],
    },
    { name: 'hitDieSpending', wire: wireHitDieSpending },
  );
})(window);
