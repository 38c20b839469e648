// Step "Заклинания": at creation the cantrips of level 1 and the spells of the level that
// SpellsPicker.createSpellLevel names (the starting level for a class that prepares, else 1; the
// chain of level-ups asks for the rest); in a level-up those of the new level.
(function (root) {
  'use strict';
  const W = root.NymraWizard;
  const { Rules: R, SRD, Main, SpellsPicker: SP, Grants: G, Finalize: F } = W;
  const { el } = Main.ui;

  // Class, subclass, level, mode and the chosen lists, whichever draft form it is.
  function context(draft) {
    const levelup = draft && draft.mode === 'levelup';
    if (levelup) {
      return { levelup, classId: draft.forClassId, subclass: Main.levelupSubclass(draft), level: Number(draft.toLevel),
        cantrips: draft.cantripsKnownIds, spells: draft.spellsKnownIds };
    }
    const d = (draft && draft.data) || {};
    return { levelup, classId: d.class, subclass: d.subclass || null, startingLevel: parseInt(d.startingLevel, 10) || 1, cantrips: d.cantripsKnownIds, spells: d.spellsKnownIds };
  }

  // What the character knows before this step: the stored character's lists in a level-up,
  // the race's cantrips at creation. Known spells are shown as known and never picked again.
  async function knownOf(draft, levelup) {
    if (levelup) {
      const anchor = Main.getAnchorCharacter();
      let grants = null;
      try { const { race, subrace } = await F.raceOf(anchor); grants = G.raceGrants(race, subrace); } catch (e) { grants = null; }
      const extra = G.extraCantrips(grants, G.subclassGrants(context(draft).subclass, Number(draft.fromLevel)));
      return SP.knownOf(anchor, extra, await classCantripsNow(draft));
    }
    const d = (draft && draft.data) || {};
    const race = d.race ? await SRD.getRace(d.race) : null;
    const grants = G.raceGrants(race, race ? F.findSubrace(race, d.subrace) : null);
    const cantrips = grants.cantrips.concat(grants.cantripChoice && d.raceCantripPick ? [d.raceCantripPick] : []);
    // The subclass's always-prepared spells come with it: shown as held, never picked.
    return { cantrips, spells: await alwaysOf(draft), counts: { c: 0, s: 0 } };
  }

  // The spells the draft's subclass keeps prepared at the step's level (at creation, the starting
  // level: the chain brings the later ones, so they are shown as held, never picked).
  async function alwaysOf(draft) {
    const c = context(draft);
    if (!c.classId) return [];
    const level = c.levelup ? c.level : c.startingLevel;
    const character = { identity: { classes: [{ name: c.classId, level, subclass: c.subclass || '' }] } };
    return root.NymraSpellsKnown.alwaysPrepared(character, await SRD.getClassProgression());
  }

  // The class's cantrips at the level the character has now: their number and the list's ids.
  async function classCantripsNow(draft) {
    try {
      const c = context(draft);
      const classProg = (await SRD.getClassProgression())[c.classId] || null;
      const list = SP.filterClassSpells(await SRD.loadFile('spells'), SP.spellListOf(c.classId, c.subclass), 0).map((s) => s.id);
      return { cantrips: SP.getCasterInfo(classProg, c.classId, Number(draft.fromLevel), c.subclass).cantrips, list };
    } catch (e) { return null; }
  }

  async function casterOf(draft) {
    const c = context(draft);
    if (!c.classId) return { c, info: null };
    const prog = await SRD.getClassProgression();
    const classProg = prog[c.classId] || null;
    if (c.levelup) return { c, classProg, info: SP.getCasterInfo(classProg, c.classId, c.level, c.subclass) };
    const info = SP.createCasterInfo(classProg, c.classId, c.startingLevel, c.subclass);
    c.level = info.level;
    return { c, classProg, info };
  }

  const circles = (n) => (n <= 1 ? '1-го круга' : '1–' + n + '-го кругов');

  // What happens to the picks of a character created above level 1, for the kind of caster it is.
  function chainHint(c, classProg, info) {
    if (!info.isPrepared) {
      return 'Персонаж появится на 1 уровне: здесь — заговоры и заклинания 1 уровня; новые, которые приносит каждый следующий уровень, выберешь при его повышении.';
    }
    let text = 'Персонаж появится на 1 уровне и дойдёт до уровня ' + c.startingLevel + ' цепочкой повышений. Здесь — заклинания '
      + circles(info.spellLevel) + ', доступные на уровне ' + c.startingLevel + ': каждое попадёт в лист на том уровне цепочки, с которого его можно творить.'
      + ' Подготовленными станут записанные раньше' + (info.spellLevel > 1 ? ' (младшие круги первыми)' : '') + ', пока позволяет предел класса; остальные подготовишь в листе.';
    if (SP.getCasterInfo(classProg, c.classId, c.startingLevel, c.subclass).cantrips > info.cantrips) {
      text += ' Заговоры здесь — для 1 уровня, новые выберешь при повышении, которое их даёт.';
    }
    return text;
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
    const always = c.levelup ? [] : await alwaysOf(draft);
    const classOpen = SP.filterClassSpells(area, SP.spellListOf(c.classId, c.subclass), SP.maxSpellLevelForCaster(classProg, c.level, c.subclass));
    // The subclass's spells are listed even when the class's own list lacks them.
    const open = classOpen.concat(SP.spellList(area).filter((s) => always.includes(s.id) && !classOpen.includes(s)));
    const collator = new Intl.Collator('ru');
    const cantrips = open.filter((s) => s.level === 0).sort((a, b) => collator.compare(nameOf(a), nameOf(b)));
    const spells = open.filter((s) => s.level > 0).sort((a, b) => a.level - b.level || collator.compare(nameOf(a), nameOf(b)));
    const known = await knownOf(draft, c.levelup);
    const t = SP.spellStepTargets(info, c.levelup ? 'levelup' : 'create', known.counts);

    // Picks that are not open here (kept from another class or a draft of before) or known
    // already are dropped, and the player is told which.
    const openIds = new Set(open.map((s) => s.id));
    const keep = (list, knownIds) => (Array.isArray(list) ? list : []).filter((id) => openIds.has(id) && !knownIds.includes(id));
    const chosenC = keep(c.cantrips, known.cantrips);
    const chosenS = keep(c.spells, known.spells);
    const dropped = [].concat(c.cantrips || [], c.spells || []).filter((id) => !chosenC.includes(id) && !chosenS.includes(id));
    if (dropped.length) {
      store(c.levelup, chosenC, chosenS);
      const byId = new Map(SP.spellList(area).map((s) => [s.id, s]));
      content.appendChild(el('div', { class: 'wz-banner wz-banner-warn wz-dropped-spells',
        text: 'Убраны из выбора (недоступны на уровне ' + c.level + ' или уже известны): ' + dropped.map((id) => (byId.has(id) ? nameOf(byId.get(id)) : id)).join(', ') + '.' }));
    }
    const suffix = c.levelup ? ' (новых на уровне ' + c.level + ')' : '';

    const head = el('div', { class: 'wz-spell-head' });
    if (t.targetCantrips > 0) head.appendChild(el('div', {}, 'Заговоров: ', el('b', { text: String(chosenC.length) }), ' / ', el('b', { text: String(t.targetCantrips) }), suffix + '.'));
    if (info.isPrepared) {
      const classes = R.asList(SRD.cached('classes'));
      const cls = classes.find((x) => x && x.id === c.classId);
      head.appendChild(el('div', { class: 'wz-hint' }, 'Класс ', el('b', { text: (cls && cls.name_ru) || c.classId }), ' готовит заклинания на отдыхе: можно выбрать любое количество доступных. Подготовленными сразу станут первые выбранные — столько, сколько позволяет предел класса; остальные подготовишь в листе.'));
      const byId = new Map(SP.spellList(area).map((s) => [s.id, s]));
      const alwaysNames = always.filter((id) => byId.has(id)).map((id) => nameOf(byId.get(id)));
      if (alwaysNames.length) {
        head.appendChild(el('div', { class: 'wz-hint wz-always-prepared' }, 'Заклинания подкласса всегда подготовлены и не входят в предел: ', el('b', { text: alwaysNames.join(', ') }), '.'));
      }
    } else if (t.targetSpells > 0) {
      head.appendChild(el('div', {}, 'Заклинаний: ', el('b', { text: String(chosenS.length) }), ' / ', el('b', { text: String(t.targetSpells) }), suffix + '.'));
    }
    if (!info.isPrepared && t.targetCantrips === 0 && t.targetSpells === 0) head.appendChild(el('div', { text: 'На этом уровне новых заклинаний не положено — можно идти дальше.' }));
    if (!c.levelup && c.startingLevel > 1) head.appendChild(el('div', { class: 'wz-hint wz-chain-spells', text: chainHint(c, classProg, info) }));
    content.appendChild(head);

    const section = (title, list, chosen, knownIds, free, target, isCantrip) => {
      if (!list.length) return;
      if (c.levelup && !free && target === 0) return;
      const box = el('div', { class: 'wz-spell-section' }, el('h3', { text: title }));
      list.forEach((s) => {
        const isKnown = knownIds.includes(s.id);
        const tag = always.includes(s.id) ? 'всегда подготовлено' : 'уже известно';
        const ticked = isKnown || chosen.includes(s.id);
        const cb = el('input', { type: 'checkbox', dataset: { spell: s.id } });
        cb.checked = ticked;
        cb.disabled = isKnown || SP.isPickLocked(free, ticked, chosen.length, target);
        cb.addEventListener('change', () => {
          const next = cb.checked ? chosen.concat(s.id) : chosen.filter((x) => x !== s.id);
          if (isCantrip) store(c.levelup, next, chosenS); else store(c.levelup, chosenC, next);
          Main.renderStep();
        });
        const lvl = s.level === 0 ? 'Заговор' : 'Ур. ' + s.level;
        box.appendChild(el('label', { class: 'wz-spell-row' + (isKnown ? ' wz-known' : '') }, cb, ' ', el('span', { class: 'wz-spell-name', text: nameOf(s) }),
          isKnown ? el('span', { class: 'wz-tag', text: tag }) : null,
          el('span', { class: 'wz-muted', text: ' ' + lvl + ' · ' + root.NymraSpellMetaI18n.schoolLabel(s.school) }),
          el('div', { class: 'wz-spell-desc', text: SP.shortDescription(s) })));
      });
      content.appendChild(box);
    };
    section('Заговоры', cantrips, chosenC, known.cantrips, t.cantripsFree, t.targetCantrips, true);
    // A preparing caster's spells are prepared on the sheet; its level-up only adds cantrips.
    if (!(c.levelup && info.isPrepared)) section('Заклинания', spells, chosenS, known.spells, t.spellsFree, t.targetSpells, false);
  }

  async function validateAsync(draft) {
    const { c, info } = await casterOf(draft);
    if (!c.classId || !info || !info.isCaster) return { ok: true };
    const known = await knownOf(draft, c.levelup);
    const t = SP.spellStepTargets(info, c.levelup ? 'levelup' : 'create', known.counts);
    const fresh = (list, knownIds) => (Array.isArray(list) ? list : []).filter((id) => !knownIds.includes(id)).length;
    const msg = SP.checkPicks(t, fresh(c.cantrips, known.cantrips), fresh(c.spells, known.spells));
    return msg ? { ok: false, message: msg } : { ok: true };
  }

  W.Steps = W.Steps || {};
  W.Steps.step_spells = { title: 'Заклинания', render, validate: () => true, validateAsync, chainHint };
})(typeof window !== 'undefined' ? window : globalThis);
