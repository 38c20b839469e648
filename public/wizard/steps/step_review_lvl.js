// Level-up step "Применить": a preview of every change before the level-up is saved.
(function (root) {
  'use strict';
  const W = root.NymraWizard;
  const { Rules: R, SRD, Main, Finalize: F } = W;
  const { el } = Main.ui;
  const LABELS = R.ABILITY_LABELS;

  function cut(text, n) { const s = String(text || ''); return s.length > n ? s.slice(0, n - 1) + '…' : s; }
  function withMod(v) { return typeof v === 'number' ? v + ' (' + R.signed(R.statMod(v)) + ')' : '—'; }
  function cantripsOf(row) {
    if (typeof row.cantrips_known === 'number') return row.cantrips_known;
    return typeof row.cantrips === 'number' ? row.cantrips : null;
  }

  // What the apply button does: this level is saved at once; in a chain of level-ups the next
  // one opens after it, so each level of the chain is saved on its own.
  function applyNote(toLevel, target) {
    let text = 'После «' + Main.FINISH_LABELS.levelup + '» персонаж сразу сохранится на уровне ' + toLevel + '.';
    if (target > toLevel) {
      text += ' Затем визард откроет повышение до уровня ' + (toLevel + 1) + ' (цель — уровень ' + target + '): каждый уровень цепочки сохраняется отдельно,'
        + ' и если прервать цепочку, персонаж останется на достигнутом уровне.';
    }
    return text + ' Прежняя версия персонажа не хранится.';
  }

  async function render(draft, ctx) {
    const { content } = ctx;
    const anchor = Main.getAnchorCharacter() || {};
    const classes = await SRD.getClasses();
    const prog = await SRD.getClassProgression();
    const cls = classes.find((c) => c && c.id === draft.forClassId) || { id: draft.forClassId };
    const classProg = prog[draft.forClassId] || null;
    const anchorEntry = root.NymraCharacterMath.firstClass(anchor) || {};
    const chain = await F.withChainSpells(draft, classProg, draft.subclass || anchorEntry.subclass || null, anchor);
    let next;
    try {
      next = F.applyLevelupDelta(anchor, chain.draft, Object.assign({ cls_data: cls, classProg }, await F.raceOf(anchor)));
    } catch (e) {
      content.appendChild(el('h2', { text: 'Применение' }));
      content.appendChild(el('p', { class: 'wz-error-line', text: 'Ошибка при расчёте предпросмотра: ' + Main.errorText(e) }));
      return;
    }
    content.appendChild(el('h2', { text: 'Подтверждение' }));
    content.appendChild(el('p', { text: R.classNames(classes, prog, draft.forClassId, null).cls + ' ' + draft.fromLevel + ' → ' + draft.toLevel }));
    const oc = anchor.combat || {}; const nc = next.combat;
    const was = F.storedVitals(oc);
    content.appendChild(el('div', { class: 'wz-line' }, el('b', { text: 'Хиты:' }), ' ' + was.hp.max + ' → ', el('b', { text: String(nc.hp.max) }), ' (максимум); '
      + was.hp.cur + ' → ', el('b', { text: String(nc.hp.current) }), ' (текущие).'));
    content.appendChild(el('div', { class: 'wz-line' }, el('b', { text: 'Кости здоровья:' }), ' ' + (was.hitDice.total - was.hitDice.used) + '/' + was.hitDice.total + ' → ',
      el('b', { text: nc.hit_dice.current + '/' + nc.hit_dice.max }), ' ' + (nc.hit_dice.type || '')));

    // The scores as the sheet counts them (with their bonuses, within 1–30).
    const os = F.storedScores(anchor); const ns = F.storedScores(next);
    const tbody = el('tbody');
    R.ABILITY_KEYS.forEach((k) => {
      tbody.appendChild(el('tr', { class: os[k] !== ns[k] ? 'changed' : '' }, el('td', { text: LABELS[k] }), el('td', { text: withMod(os[k]) }), el('td', { text: withMod(ns[k]) })));
    });
    content.appendChild(el('h3', { text: 'Характеристики' }));
    content.appendChild(el('table', { class: 'wz-table' }, el('thead', {}, el('tr', {}, el('th', { text: 'Характеристика' }), el('th', { text: 'Было' }), el('th', { text: 'Станет' }))), tbody));
    if (draft.subclass) content.appendChild(el('div', { class: 'wz-line' }, el('b', { text: 'Архетип:' }), ' ' + R.classNames(classes, prog, draft.forClassId, draft.subclass).sub));
    const nextEntry = root.NymraCharacterMath.firstClass(next) || {};
    const land = nextEntry.land && nextEntry.land !== anchorEntry.land ? R.subclassLands(classes, draft.forClassId, nextEntry.subclass).find((l) => l.id === nextEntry.land) : null;
    if (land) content.appendChild(el('div', { class: 'wz-line wz-review-land' }, el('b', { text: 'Местность круга:' }), ' ' + land.name_ru));
    const heldBefore = W.SpellsPicker.heldFeatureSpells(anchor).map((r) => r.id);
    const arcanum = W.SpellsPicker.heldFeatureSpells(next).filter((r) => !heldBefore.includes(r.id));
    if (arcanum.length) {
      let byId = new Map();
      try { byId = new Map(R.asList(await SRD.loadFile('spells')).map((s) => [s.id, s])); } catch (e) { /* ids stand in for names */ }
      const names = arcanum.map((r) => (byId.get(r.id) ? byId.get(r.id).name_ru : r.id) + ' (' + r.level + ' круг)');
      content.appendChild(el('div', { class: 'wz-line wz-review-arcanum' }, el('b', { text: 'Таинственный арканум:' }), ' ' + names.join(', ')));
    }

    // The level's own features (an upgrade takes the place of its earlier record in the list).
    const entry = root.NymraCharacterMath.firstClass(next) || {};
    const added = W.LevelupRules.newFeaturesAtLevel(classProg, entry.subclass || null, draft.toLevel, { ctx: { level: draft.toLevel, stats: ns } });
    content.appendChild(el('h3', { text: 'Новые умения (' + added.length + ')' }));
    if (!added.length) content.appendChild(el('p', { text: 'Новых умений нет.' }));
    else content.appendChild(el('ul', { class: 'wz-list' }, ...added.map((f) => el('li', {}, el('b', { text: f.name + '.' }), ' ' + cut(f.description, 200)))));

    const oldSlots = anchor.spells && Array.isArray(anchor.spells.slots) ? anchor.spells.slots : [];
    const newSlots = next.spells && Array.isArray(next.spells.slots) ? next.spells.slots : [];
    if (oldSlots.length || newSlots.length) {
      const levels = Array.from(new Set(oldSlots.concat(newSlots).map((s) => s.level))).sort((a, b) => a - b);
      const cell = (list, l) => { const s = list.find((x) => x.level === l); return s ? s.current + '/' + s.max : '—'; };
      content.appendChild(el('h3', { text: 'Слоты заклинаний' }));
      content.appendChild(el('table', { class: 'wz-table' }, el('thead', {}, el('tr', {}, el('th', { text: 'Уровень' }), el('th', { text: 'Было' }), el('th', { text: 'Станет' }))),
        el('tbody', {}, ...levels.map((l) => el('tr', {}, el('td', { text: 'Круг ' + l }), el('td', { text: cell(oldSlots, l) }), el('td', { text: cell(newSlots, l) }))))));
      content.appendChild(el('p', { class: 'wz-hint', text: 'При повышении уровня все слоты восстанавливаются.' }));
    }

    // The subclass's own table when it has one (the eldritch knight's), else the class's.
    const rowAt = (level) => W.SpellsPicker.progressionRow(classProg, level, entry.subclass || null);
    const to = rowAt(draft.toLevel); const from = rowAt(draft.fromLevel);
    if (to) {
      const growth = [];
      if (from && typeof to.spells_known === 'number' && typeof from.spells_known === 'number' && to.spells_known > from.spells_known) {
        const g = to.spells_known - from.spells_known;
        growth.push('+' + R.count(g, 'заклинание', 'заклинания', 'заклинаний'));
      }
      const tc = cantripsOf(to); const fc = from ? cantripsOf(from) : null;
      if (tc !== null && fc !== null && tc > fc) growth.push('+' + R.count(tc - fc, 'заговор', 'заговора', 'заговоров'));
      if (growth.length) content.appendChild(el('p', { class: 'wz-hint', text: 'Новых на уровне ' + draft.toLevel + ': ' + growth.join(', ') + '. Выбор сделан на шаге «Заклинания».' }));
    }
    if (chain.due.length) {
      const byId = new Map(W.SpellsPicker.spellList(SRD.cached('spells')).map((sp) => [sp.id, sp]));
      const names = chain.due.map((id) => (byId.has(id) ? byId.get(id).name_ru || byId.get(id).name_en || id : id));
      content.appendChild(el('p', { class: 'wz-hint wz-chain-spells-due', text: 'Заклинания, выбранные при создании, которые можно творить с этого уровня: ' + names.join(', ') + '.' }));
    }
    content.appendChild(el('p', { class: 'wz-warn', id: 'wz-apply-note', text: applyNote(draft.toLevel, Main.getChainTarget()) }));
  }

  W.Steps = W.Steps || {};
  W.Steps.step_review_lvl = { title: 'Применить', render, validate: () => true, applyNote };
})(typeof window !== 'undefined' ? window : globalThis);
