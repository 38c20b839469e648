// Abilities, saving throws, skills and passives of the left column. A click on a score
// edits the base; a click on a mark changes proficiency (never rolls); a click elsewhere on
// a save or skill row puts into the dice tray the d20 the row shows. Numbers come from the
// sheet's computed character.
(function (root) {
  'use strict';

  const A = root.NymraAbilityRules;
  const { el, delegate, editNumber, accepted, isEditing, queueRoll, ensureObject } = root.NymraSheetDom;
  const MARK_CLASS = { 0.5: 'half', 1: 'full', 2: 'expert' };
  const PROF_NAME = { 0: 'нет владения', 0.5: 'половина владения', 1: 'владение', 2: 'экспертиза' };

  const byId = (id) => root.document.getElementById(id);

  function drawAbilities(sheet) {
    const grid = byId('stats-grid');
    if (!grid || isEditing(grid)) return;
    const abilities = sheet.computed.abilities;
    grid.replaceChildren(...A.ABILITY_ORDER.map((key) => {
      const ability = abilities[key];
      return el('div', { class: 'stat', 'data-ability': key },
        el('div', { class: 'stat__abbr', title: ability.name }, ability.abbr),
        el('button', { type: 'button', class: 'stat__score', 'data-score': key, 'aria-label': ability.name + ': изменить базу' }, String(ability.score)),
        el('div', { class: 'stat__mod' }, ability.modText),
        el('div', { class: 'stat__base' }, 'база ' + ability.base + (ability.bonus ? ' · бонус ' + A.signed(ability.bonus) : '')));
    }));
    for (const key of A.ABILITY_ORDER) {
      root.NymraSheetDom.markStored(grid.querySelector('[data-score="' + key + '"]'), sheet.computed.warnings[key]);
    }
  }

  function drawSaves(sheet) {
    const list = byId('saves-list');
    if (!list) return;
    const { saves, abilities } = sheet.computed;
    list.replaceChildren(...A.ABILITY_ORDER.map((key) => {
      const save = saves[key];
      return el('div', { class: 'prof-row', 'data-save': key, 'data-tip': 'Клик — бросить спасбросок 1d20' + save.text },
        el('button', { type: 'button', class: 'prof-mark' + (save.proficient ? ' full' : ''), 'data-mark': '', 'aria-pressed': String(save.proficient), 'aria-label': 'Владение спасброском' }),
        el('span', { class: 'prof-row__name' }, abilities[key].name),
        el('span', { class: 'prof-row__total' }, save.text));
    }));
  }

  function drawSkills(sheet) {
    const list = byId('skills-list');
    if (!list) return;
    list.replaceChildren(...sheet.computed.skills.map((skill) => el('div', { class: 'prof-row', 'data-skill': skill.key, 'data-tip': 'Клик — бросить 1d20' + skill.text },
      el('button', { type: 'button', class: 'prof-mark' + (MARK_CLASS[skill.own] ? ' ' + MARK_CLASS[skill.own] : ''), 'data-mark': '', 'aria-label': PROF_NAME[skill.own] }),
      el('span', { class: 'prof-row__name' }, skill.name, ' ', el('small', {}, skill.abbr)),
      el('span', { class: 'prof-row__total' }, skill.text))));
  }

  function drawPassives(sheet) {
    const list = byId('passives-list');
    if (!list) return;
    list.replaceChildren(...sheet.computed.passives.map((p) =>
      el('div', { class: 'passive' }, el('span', { class: 'passive__value' }, String(p.value)), el('span', {}, p.name))));
  }

  function wireAbilities(sheet) {
    const grid = delegate('stats-grid', '[data-score]', (button) => {
      if (isEditing(grid)) return;
      const key = button.getAttribute('data-score');
      const { base, bonus } = A.baseOf(sheet.state, sheet.base, key);
      editNumber(wrapScore(button), {
        value: base, label: sheet.state.abilities[key].name,
        onDone(commit, text) {
          const read = commit ? accepted(A.readBase(text, sheet.state.abilities[key].name)) : null;
          if (read && read.value + bonus !== sheet.state.abilities[key].score) {
            sheet.state.abilities[key].score = read.value + bonus;
            sheet.queueSave();
          }
          // The field goes away with the draw (drawn even when the score stays); let its own
          // events finish first.
          sheet.drawAgain('abilities');
          setTimeout(() => sheet.redraw(), 0);
        },
      });
    });
  }

  // The score button becomes a holder for the field.
  function wrapScore(button) {
    const holder = el('span', { class: 'stat__score stat__score--edit' });
    button.replaceWith(holder);
    return holder;
  }

  function wireSaves(sheet) {
    delegate('saves-list', '[data-save]', (row, event) => {
      const key = row.getAttribute('data-save');
      if (event.target.closest('[data-mark]')) {
        sheet.state.saveProf[key] = sheet.state.saveProf[key] === 1 ? 0 : 1;
        sheet.queueSave();
        sheet.redraw();
        return;
      }
      queueRoll(Object.assign({}, sheet.computed.saves[key].entry), true);
    });
  }

  function wireSkills(sheet) {
    delegate('skills-list', '[data-skill]', (row, event) => {
      const skill = A.SKILLS.find((s) => s.key === row.getAttribute('data-skill'));
      if (event.target.closest('[data-mark]')) {
        // A skill the document does not list yet gets its entry first, so the change is saved.
        const skills = ensureObject(sheet.base, 'skills');
        if (!skills[skill.key] || typeof skills[skill.key] !== 'object') {
          skills[skill.key] = { ability: skill.ability.toUpperCase(), proficiency: 'none' };
        }
        sheet.state.skillProf[skill.name] = A.nextSkillLevel(A.skillLevel(sheet.state.skillProf, skill.name));
        sheet.queueSave();
        sheet.redraw();
        return;
      }
      const shown = sheet.computed.skills.find((s) => s.key === skill.key);
      queueRoll(Object.assign({}, shown.entry), true);
    });
  }

  (root.NymraSheetBlocks = root.NymraSheetBlocks || []).push(
    { name: 'abilities', draw: drawAbilities, drawsFrom: (sheet) => [sheet.computed.abilities, sheet.computed.warnings], wire: wireAbilities },
    { name: 'saves', draw: drawSaves, drawsFrom: (sheet) => [sheet.computed.saves, sheet.computed.abilities], wire: wireSaves },
    { name: 'skills', draw: drawSkills, drawsFrom: (sheet) => [sheet.computed.skills], wire: wireSkills },
    { name: 'passives', draw: drawPassives, drawsFrom: (sheet) => [sheet.computed.passives] },
  );
})(window);
