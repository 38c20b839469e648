// Step "Заклинания": cantrips and spells for the starting level (create) or the new level (level-up).
(function (root) {
  'use strict';
  const W = root.NymraWizard;
  const { SRD, Main, SpellsPicker: SP } = W;
  const { el } = Main.ui;

  // Class, level, mode and the chosen lists, whichever draft form it is.
  function context(draft) {
    const levelup = draft && draft.mode === 'levelup';
    if (levelup) {
      return { levelup, classId: draft.forClassId, level: Number(draft.toLevel), cantrips: draft.cantripsKnownIds, spells: draft.spellsKnownIds };
    }
    const d = (draft && draft.data) || {};
    return { levelup, classId: d.class, level: parseInt(d.startingLevel, 10) || 1, cantrips: d.cantripsKnownIds, spells: d.spellsKnownIds };
  }
  function earlierCounts(levelup) {
    if (!levelup) return { c: 0, s: 0 };
    const anchor = Main.getAnchorCharacter();
    const sp = anchor && anchor.spells && typeof anchor.spells === 'object' ? anchor.spells : {};
    return { c: Array.isArray(sp.cantrips_known) ? sp.cantrips_known.length : 0, s: Array.isArray(sp.spells_known) ? sp.spells_known.length : 0 };
  }
  async function casterOf(draft) {
    const c = context(draft);
    if (!c.classId) return { c, info: null };
    const prog = await SRD.getClassProgression();
    const classProg = prog[c.classId] || null;
    return { c, classProg, info: SP.getCasterInfo(classProg, c.classId, c.level) };
  }

  function store(levelup, cantrips, spells) {
    const lists = { cantripsKnownIds: cantrips, spellsKnownIds: spells };
    if (levelup) Main.handleChange(lists); else Main.updateData(lists);
  }

  const nameOf = (s) => s.name_ru || s.name_en || s.id;

  async function render(draft, ctx) {
    const { content } = ctx;
    content.appendChild(el('h2', { text: 'Заклинания' }));
    const { c, classProg, info } = await casterOf(draft);
    if (!c.classId) { content.appendChild(el('p', { text: 'Сначала выбери класс.' })); return; }
    if (!info.isCaster) { content.appendChild(el('p', { text: 'Класс не кастует заклинания — шаг можно пропустить.' })); return; }
    let area;
    try { area = await SRD.loadFile('spells'); } catch (e) {
      content.appendChild(el('p', { class: 'wz-warn', text: 'Не удалось загрузить список заклинаний: ' + Main.errorText(e) + '.' }));
      return;
    }
    const open = SP.filterClassSpells(area, c.classId, SP.maxSpellLevelForCaster(classProg, c.level));
    const collator = new Intl.Collator('ru');
    const cantrips = open.filter((s) => s.level === 0).sort((a, b) => collator.compare(nameOf(a), nameOf(b)));
    const spells = open.filter((s) => s.level > 0).sort((a, b) => a.level - b.level || collator.compare(nameOf(a), nameOf(b)));
    const t = SP.spellStepTargets(info, c.levelup ? 'levelup' : 'create', earlierCounts(c.levelup));
    const chosenC = Array.isArray(c.cantrips) ? c.cantrips.slice() : [];
    const chosenS = Array.isArray(c.spells) ? c.spells.slice() : [];
    const suffix = c.levelup ? ' (новых на уровне ' + c.level + ')' : '';

    const head = el('div', { class: 'wz-spell-head' });
    if (t.targetCantrips > 0) head.appendChild(el('div', {}, 'Заговоров: ', el('b', { text: String(chosenC.length) }), ' / ', el('b', { text: String(t.targetCantrips) }), suffix + '.'));
    if (info.isPrepared) {
      head.appendChild(el('div', { class: 'wz-hint' }, 'Класс ', el('b', { text: c.classId }), ' готовит заклинания на отдыхе: можно выбрать любое количество доступных. В листе будешь готовить нужные на день.'));
    } else if (t.targetSpells > 0) {
      head.appendChild(el('div', {}, 'Заклинаний: ', el('b', { text: String(chosenS.length) }), ' / ', el('b', { text: String(t.targetSpells) }), suffix + '.'));
    }
    if (!info.isPrepared && t.targetCantrips === 0 && t.targetSpells === 0) head.appendChild(el('div', { text: 'На этом уровне новых заклинаний не положено — можно идти дальше.' }));
    content.appendChild(head);

    const section = (title, list, chosen, free, target, isCantrip) => {
      if (!list.length) return;
      if (c.levelup && !free && target === 0) return;
      const box = el('div', { class: 'wz-spell-section' }, el('h3', { text: title }));
      list.forEach((s) => {
        const ticked = chosen.includes(s.id);
        const cb = el('input', { type: 'checkbox', dataset: { spell: s.id } });
        cb.checked = ticked;
        cb.disabled = SP.isPickLocked(free, ticked, chosen.length, target);
        cb.addEventListener('change', () => {
          const next = cb.checked ? chosen.concat(s.id) : chosen.filter((x) => x !== s.id);
          if (isCantrip) store(c.levelup, next, chosenS); else store(c.levelup, chosenC, next);
          Main.renderStep();
        });
        const lvl = s.level === 0 ? 'Заговор' : 'Ур. ' + s.level;
        box.appendChild(el('label', { class: 'wz-spell-row' }, cb, ' ', el('span', { class: 'wz-spell-name', text: nameOf(s) }),
          el('span', { class: 'wz-muted', text: ' ' + lvl + ' · ' + (SP.SCHOOL_RU[s.school] || s.school || '') }),
          el('div', { class: 'wz-spell-desc', text: SP.shortDescription(s) })));
      });
      content.appendChild(box);
    };
    section('Заговоры', cantrips, chosenC, t.cantripsFree, t.targetCantrips, true);
    // A preparing caster's spells are prepared on the sheet; its level-up only adds cantrips.
    if (!(c.levelup && info.isPrepared)) section('Заклинания', spells, chosenS, t.spellsFree, t.targetSpells, false);
  }

  async function validateAsync(draft) {
    const { c, info } = await casterOf(draft);
    if (!c.classId || !info || !info.isCaster) return { ok: true };
    const t = SP.spellStepTargets(info, c.levelup ? 'levelup' : 'create', earlierCounts(c.levelup));
    const msg = SP.checkPicks(t, Array.isArray(c.cantrips) ? c.cantrips.length : 0, Array.isArray(c.spells) ? c.spells.length : 0);
    return msg ? { ok: false, message: msg } : { ok: true };
  }

  W.Steps = W.Steps || {};
  W.Steps.step_spells = { title: 'Заклинания', render, validate: () => true, validateAsync };
})(typeof window !== 'undefined' ? window : globalThis);
