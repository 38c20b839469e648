// Abilities, saving throws, skills and passives of the left column. A click on a score
// edits the base; a click on a mark changes proficiency (never rolls); a click elsewhere on
// a save or skill row puts a d20 into the dice tray.
(function (root) {
  'use strict';

  const A = root.NymraAbilityRules;
  const { el, delegate, editNumber, isEditing, queueRoll, ensureObject } = root.NymraSheetDom;
  const MARK_CLASS = { 0.5: 'half', 1: 'full', 2: 'expert' };
  const PROF_NAME = { 0: 'нет владения', 0.5: 'половина владения', 1: 'владение', 2: 'экспертиза' };

  const byId = (id) => root.document.getElementById(id);

  function drawAbilities(sheet) {
    const grid = byId('stats-grid');
    if (!grid || isEditing(grid)) return;
    grid.replaceChildren(...A.ABILITY_ORDER.map((key) => {
      const ability = sheet.state.abilities[key];
      const { base, bonus } = A.baseOf(sheet.state, sheet.base, key);
      return el('div', { class: 'stat', 'data-ability': key },
        el('div', { class: 'stat__abbr', title: ability.name }, ability.abbr),
        el('button', { type: 'button', class: 'stat__score', 'data-score': key, 'aria-label': ability.name + ': изменить базу' }, String(ability.score)),
        el('div', { class: 'stat__mod' }, A.signed(A.modifier(ability.score))),
        el('div', { class: 'stat__base' }, 'база ' + base + (bonus ? ' · бонус ' + A.signed(bonus) : '')));
    }));
  }

  function drawSaves(sheet) {
    const list = byId('saves-list');
    if (!list) return;
    list.replaceChildren(...A.ABILITY_ORDER.map((key) => {
      const prof = sheet.state.saveProf[key] === 1;
      const total = A.signed(A.saveTotal(sheet.state, key));
      return el('div', { class: 'prof-row', 'data-save': key, 'data-tip': 'Клик — бросить спасбросок 1d20' + total },
        el('button', { type: 'button', class: 'prof-mark' + (prof ? ' full' : ''), 'data-mark': '', 'aria-pressed': String(prof), 'aria-label': 'Владение спасброском' }),
        el('span', { class: 'prof-row__name' }, sheet.state.abilities[key].name),
        el('span', { class: 'prof-row__total' }, total));
    }));
  }

  function drawSkills(sheet) {
    const list = byId('skills-list');
    if (!list) return;
    const jack = A.hasJackOfAllTrades(sheet.base);
    list.replaceChildren(...A.SORTED_SKILLS.map((skill) => {
      const own = A.skillLevel(sheet.state.skillProf, skill.name);
      const total = A.signed(A.skillRoll(sheet.state, skill, jack).total);
      return el('div', { class: 'prof-row', 'data-skill': skill.key, 'data-tip': 'Клик — бросить 1d20' + total },
        el('button', { type: 'button', class: 'prof-mark' + (MARK_CLASS[own] ? ' ' + MARK_CLASS[own] : ''), 'data-mark': '', 'aria-label': PROF_NAME[own] }),
        el('span', { class: 'prof-row__name' }, skill.name, ' ', el('small', {}, sheet.state.abilities[skill.ability].abbr)),
        el('span', { class: 'prof-row__total' }, total));
    }));
  }

  function drawPassives(sheet) {
    const list = byId('passives-list');
    if (!list) return;
    list.replaceChildren(...A.PASSIVES.map((name) =>
      el('div', { class: 'passive' }, el('span', { class: 'passive__value' }, String(A.passive(sheet.state, name))), el('span', {}, name))));
  }

  function afterScoreEdit(sheet) {
    sheet.redraw('abilities', 'saves', 'skills', 'passives', 'topWidgets', 'knownSpells');
  }

  function wireAbilities(sheet) {
    const grid = delegate('stats-grid', '[data-score]', (button) => {
      if (isEditing(grid)) return;
      const key = button.getAttribute('data-score');
      const { base, bonus } = A.baseOf(sheet.state, sheet.base, key);
      editNumber(wrapScore(button), {
        value: base, min: 1, max: 30, step: 1, label: sheet.state.abilities[key].name,
        onDone(commit, text) {
          const next = commit ? A.parseBase(text) : null;
          if (next !== null && next + bonus !== sheet.state.abilities[key].score) {
            sheet.state.abilities[key].score = next + bonus;
            sheet.queueSave();
          }
          // The field goes away with the draw; let its own events finish first.
          setTimeout(() => afterScoreEdit(sheet), 0);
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
        sheet.redraw('saves');
        return;
      }
      const ability = sheet.state.abilities[key];
      const entry = root.NymraCombatDice.buildSaveTrayEntry(ability.name, A.modifier(ability.score), sheet.state.saveProf[key] === 1, sheet.state.pb);
      queueRoll(entry, true);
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
        sheet.redraw('skills', 'passives');
        return;
      }
      const roll = A.skillRoll(sheet.state, skill, A.hasJackOfAllTrades(sheet.base));
      const entry = root.NymraCombatDice.buildSkillTrayEntry(skill.name, A.abilityMod(sheet.state, skill.ability), roll.level, sheet.state.pb);
      queueRoll(entry, true);
    });
  }

  (root.NymraSheetBlocks = root.NymraSheetBlocks || []).push(
    { name: 'abilities', draw: drawAbilities, wire: wireAbilities },
    { name: 'saves', draw: drawSaves, wire: wireSaves },
    { name: 'skills', draw: drawSkills, wire: wireSkills },
    { name: 'passives', draw: drawPassives },
  );
})(window);
