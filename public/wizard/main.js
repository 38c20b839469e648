// The wizard's frame: start in create or level-up mode, the step lists, navigation and gates,
// the draft's resume and the hand-over to the finishing operations.
(function (root) {
  'use strict';
  const W = (root.NymraWizard = root.NymraWizard || {});
  const { Rules: R, State, SRD, SpellsPicker: SP } = W;
  const doc = root.document;

  const STEP_LABELS = {
    step_race: 'Раса', step_class: 'Класс', step_background: 'Предыстория', step_abilities: 'Характеристики',
    step_skills: 'Навыки', step_equipment: 'Снаряжение', step_spells: 'Заклинания', step_review: 'Личность',
    step_confirm: 'Обзор', step_hp: 'Хиты', step_asi: 'Характеристики', step_subclass: 'Архетип', step_land: 'Местность', step_arcanum: 'Арканум', step_features: 'Умения',
    step_review_lvl: 'Применить',
  };
  // The last step's button, named by the texts that tell what it does.
  const FINISH_LABELS = Object.freeze({ create: 'Завершить', levelup: 'Применить' });
  const LOAD_FAILED = (t) => 'Не удалось загрузить справочные данные: ' + t + '. Проверьте, что сервер запущен.';

  const S = {
    mode: 'create', draft: null, steps: [], current: 0, anchor: null, busy: false,
    renderSeq: 0, rebuildSeq: 0, started: false,
  };

  // ---- small DOM helpers shared by the steps: every text goes in as text, never as markup ----
  const el = root.NymraDom.el;
  // A choice card: focusable, chosen by click, Enter or Space.
  function card({ title, lines = [], selected = false, onChoose, extraClass = '' }) {
    const node = el('div', { class: 'wz-card' + (selected ? ' selected' : '') + (extraClass ? ' ' + extraClass : ''), tabindex: '0', role: 'button', 'aria-pressed': selected ? 'true' : 'false' },
      el('div', { class: 'wz-card-title', text: title }), ...lines.map((l) => (typeof l === 'object' ? l : el('div', { class: 'wz-card-sub', text: l }))));
    node.addEventListener('click', () => onChoose && onChoose());
    node.addEventListener('keydown', (e) => {
      if (e.key === 'Enter' || e.key === ' ') { e.preventDefault(); if (onChoose) onChoose(); }
    });
    return node;
  }
  function collapsible(title, text, open) {
    return el('details', { class: 'wz-collapsible', open: !!open }, el('summary', { text: title }), el('div', { class: 'wz-collapsible-body', text }));
  }
  function line(label, value) { return el('div', { class: 'wz-line' }, el('b', { text: label }), ' ', String(value)); }

  function errorText(e) { return typeof e === 'string' ? e : (e && e.message) || String(e); }
  function $(id) { return doc.getElementById(id); }
  function param(name) {
    try { return new URLSearchParams(root.location.search).get(name); } catch (e) { return null; }
  }
  function addressTarget() {
    const n = parseInt(param('autoTarget'), 10);
    return Number.isInteger(n) ? n : 0;
  }
  // The level a chain of level-ups goes on to, as the finish reads it (0: no chain).
  function chainTarget() { return State.readTargetLevel() || addressTarget(); }

  // ---- error dialog ----
  function showError(text, { title = 'Ошибка', retry = true } = {}) {
    const box = $('wz-error');
    if (!box) { root.alert(text); return; }
    $('wz-error-title').textContent = title;
    $('wz-error-text').textContent = text;
    $('wz-error-retry').hidden = !retry;
    box.classList.add('show');
  }
  function hideError() { const box = $('wz-error'); if (box) box.classList.remove('show'); }

  // ---- drafts ----
  function nowIso() { return new Date().toISOString(); }
  function newCreateDraft() {
    return {
      version: 1, mode: 'create', step: 1, startedAt: nowIso(),
      data: {
        race: null, subrace: null, class: null, subclass: null, background: null, startingLevel: 1,
        stats: { STR: 10, DEX: 10, CON: 10, INT: 10, WIS: 10, CHA: 10 }, statsMethod: 'standard_array',
        skillProficiencies: [], equipmentChoices: [],
        identity: { name: '', alignment: '', appearance: { height: '', weight: '', eyes: '', hair: '', skin: '', notes: '' } },
      },
    };
  }
  function newLevelupDraft(entry) {
    const from = root.NymraCharacterMath.readLevel(entry.level).value;
    return {
      version: 1, mode: 'levelup', step: 1, startedAt: nowIso(),
      forClassId: entry.name, fromLevel: from, toLevel: from + 1,
      hp: { method: 'average', rollResult: null }, asi: null, subclass: null,
    };
  }
  function draftData() { return (S.draft && S.draft.data) || {}; }

  // ---- step lists ----
  // The character is created at level 1 whatever the starting level; the spells step is there
  // when the class casts at the level whose spells it offers (SpellsPicker.createSpellLevel).
  async function buildCreateSteps(draft) {
    const list = ['step_race', 'step_class', 'step_background', 'step_abilities', 'step_skills', 'step_equipment'];
    try {
      const d = (draft && draft.data) || {};
      if (d.class) {
        const prog = await SRD.getClassProgression();
        if (SP.createNeedsSpells(prog[d.class], d.class, d.startingLevel, d.subclass || null)) list.push('step_spells');
      }
    } catch (e) { /* undecided: no spells step */ }
    list.push('step_review');
    return list;
  }

  // The subclass a level-up works with: the one chosen in it, else the stored one (or null).
  function levelupSubclass(draft) {
    const entry = root.NymraCharacterMath.firstClass(S.anchor);
    return (draft && draft.subclass) || (entry && entry.subclass) || null;
  }

  async function buildLevelupSteps(anchor, draft) {
    const list = ['step_confirm', 'step_hp'];
    const classId = draft.forClassId;
    const classes = await SRD.getClasses().catch(() => []);
    const cls = classes.find((c) => c && c.id === classId) || {};
    const prog = await SRD.getClassProgression().catch(() => ({}));
    const classProg = prog[classId] || null;
    if (Array.isArray(cls.asi_levels) && cls.asi_levels.map(Number).includes(draft.toLevel)) list.push('step_asi');
    const entry = root.NymraCharacterMath.firstClass(anchor);
    if (!entry.subclass && R.subclassUnlockLevels(classId, classProg).includes(draft.toLevel)) list.push('step_subclass');
    // A subclass chosen in this level-up may bring spells of its own (the eldritch knight).
    const subclass = draft.subclass || entry.subclass || null;
    // The land of the Circle of the Land is asked with the circle, or at the next level-up of a
    // druid stored without one.
    const lands = R.subclassLands(classes, classId, subclass);
    if (lands.length && !(entry.subclass === subclass && lands.some((l) => l.id === entry.land))) list.push('step_land');
    try {
      if (SP.levelupNeedsSpells(classProg, classId, draft.fromLevel, draft.toLevel, subclass)) list.push('step_spells');
    } catch (e) { /* undecided: no spells step */ }
    // A spell a class feature gives (the mystic arcanum), at its level or missed before.
    if (SP.missingFeatureSpells(anchor, classProg, draft.toLevel).length) list.push('step_arcanum');
    list.push('step_features', 'step_review_lvl');
    return list;
  }

  // A character at the highest level has no level-up left: its draft asks only the choices it
  // missed (MissedChoices), as their own steps.
  async function buildChoicesSteps(anchor, draft) {
    const classes = await SRD.getClasses().catch(() => []);
    const prog = await SRD.getClassProgression().catch(() => ({}));
    return W.MissedChoices.missedSteps(anchor, Number(draft.toLevel), classes, prog[draft.forClassId] || null);
  }

  function buildSteps(draft) {
    if (S.mode === 'create') return buildCreateSteps(draft);
    return draft && draft.choicesOnly ? buildChoicesSteps(S.anchor, draft) : buildLevelupSteps(S.anchor, draft);
  }

  function sameList(a, b) { return a.length === b.length && a.every((n, i) => n === b[i]); }

  // ---- drawing the frame ----
  function drawProgress() {
    const ol = $('wz-progress');
    if (!ol) return;
    ol.textContent = '';
    S.steps.forEach((name, i) => {
      const cls = i === S.current ? 'active' : (i < S.current ? 'complete' : '');
      ol.appendChild(el('li', { class: cls, text: (i + 1) + '. ' + (STEP_LABELS[name] || name) }));
    });
  }

  function nameOf(entry, id) { return (entry && (entry.name_ru || entry.name_en)) || id; }
  function breadcrumbText() {
    if (S.mode !== 'create') return '';
    const d = draftData();
    const parts = [];
    const races = SRD.cached('races'); const classes = SRD.cached('classes'); const bgs = SRD.cached('backgrounds');
    if (d.race) {
      const race = R.asList(races).find((r) => r.id === d.race);
      if (!race) return parts.join(' · ');
      let text = nameOf(race, d.race);
      const sub = d.subrace && W.Finalize.findSubrace(race, d.subrace);
      if (sub) text += ' (' + nameOf(sub, sub.id) + ')';
      parts.push(text);
    }
    if (d.class) {
      const cls = R.asList(classes).find((c) => c.id === d.class);
      if (!cls) return parts.join(' · ');
      let text = nameOf(cls, d.class) + ' 1';
      const sub = d.subclass && Array.isArray(cls.subclasses) && cls.subclasses.find((s) => s && s.id === d.subclass);
      if (sub) text += ' (' + nameOf(sub, sub.id) + ')';
      parts.push(text);
    }
    if (d.background) {
      const bg = R.asList(bgs).find((b) => b.id === d.background);
      if (bg) parts.push(nameOf(bg, d.background));
    }
    return parts.join(' · ');
  }
  function drawBreadcrumb() {
    const bc = $('wz-breadcrumb');
    if (!bc) return;
    const text = breadcrumbText();
    bc.textContent = text;
    bc.hidden = !text;
  }

  function currentModule() { return (W.Steps || {})[S.steps[S.current]] || null; }
  function gate(mod) {
    if (!mod || typeof mod.validate !== 'function') return { ok: true, message: null };
    let ok = false;
    try { ok = !!mod.validate(S.draft); } catch (e) { ok = false; }
    const message = ok || typeof mod.validateMessage !== 'function' ? null : mod.validateMessage(S.draft);
    return { ok, message };
  }
  function updateFooter() {
    const back = $('wz-back'); const next = $('wz-next');
    if (!back || !next) return;
    back.disabled = S.current === 0;
    const g = gate(currentModule());
    next.disabled = !g.ok && !g.message;
    const last = S.current === S.steps.length - 1;
    next.textContent = last ? FINISH_LABELS[S.mode] : 'Далее →';
  }

  async function renderStep() {
    const seq = ++S.renderSeq;
    const name = S.steps[S.current];
    const mod = (W.Steps || {})[name];
    if (!mod) { showError('Step module not found: ' + name); return; }
    const main = $('wz-main');
    main.textContent = '';
    const content = el('div', { class: 'wz-step wz-' + name });
    main.appendChild(content);
    try {
      await mod.render(S.draft, { content, onChange: handleChange, mode: S.mode });
    } catch (e) {
      console.error('wizard: render failed', e);
      if (seq === S.renderSeq) content.appendChild(el('div', { class: 'wz-error-line', text: 'Ошибка: ' + errorText(e) }));
    }
    if (seq !== S.renderSeq) return;
    drawProgress();
    updateFooter();
    drawBreadcrumb();
  }

  function saveDraft() { State.save(S.draft); }

  function handleChange(updater) {
    if (typeof updater === 'function') S.draft = updater(S.draft);
    else if (updater && typeof updater === 'object') S.draft = Object.assign({}, S.draft, updater);
    S.draft = Object.assign({}, S.draft, { step: S.current + 1 });
    saveDraft();
    {
      const seq = ++S.rebuildSeq;
      buildSteps(S.draft).then((list) => {
        // A rebuild started before a later change must not replace the newer list.
        if (seq !== S.rebuildSeq || sameList(list, S.steps)) return;
        S.steps = list;
        if (S.current > list.length - 1) S.current = list.length - 1;
        drawProgress();
        updateFooter();
      });
    }
    updateFooter();
    drawBreadcrumb();
  }

  function moveTo(index) {
    S.current = index;
    S.draft = Object.assign({}, S.draft, { step: index + 1 });
    saveDraft();
    return renderStep();
  }

  async function onBack() {
    if (S.busy || S.current === 0) return;
    await moveTo(S.current - 1);
  }

  async function onNext() {
    if (S.busy) return;
    const mod = currentModule();
    const g = gate(mod);
    if (!g.ok) {
      if (g.message) showError(g.message, { title: 'Нужно выбрать', retry: false });
      return;
    }
    S.busy = true;
    try {
      if (mod && typeof mod.validateAsync === 'function') {
        let result = null;
        try { result = await mod.validateAsync(S.draft); } catch (e) { console.error('wizard: check failed', e); }
        if (result && !result.ok) {
          showError(result.message || 'Заверши выбор на этом шаге.', { title: 'Нужно выбрать', retry: false });
          return;
        }
      }
      if (S.current === S.steps.length - 1) {
        try {
          if (S.mode === 'levelup') await (S.draft.choicesOnly ? W.MissedChoices.run : W.Finalize.runLevelup)(S.draft);
          // A "no" keeps the stored character: the player stays here with the draft.
          else if (await W.ReplaceQuestion.mayReplace()) await W.Finalize.run(S.draft);
        } catch (e) {
          showError('Не удалось завершить: ' + errorText(e));
        }
        return;
      }
      await moveTo(S.current + 1);
    } finally {
      S.busy = false;
      updateFooter();
    }
  }

  function bindFooter() {
    $('wz-back').addEventListener('click', onBack);
    $('wz-next').addEventListener('click', onNext);
  }

  function formatTime(iso) {
    const d = new Date(iso);
    if (Number.isNaN(d.getTime())) return String(iso || '');
    const p = (n) => String(n).padStart(2, '0');
    return p(d.getDate()) + '.' + p(d.getMonth() + 1) + '.' + d.getFullYear() + ', ' + p(d.getHours()) + ':' + p(d.getMinutes()) + ':' + p(d.getSeconds());
  }

  // Resolves true for "Продолжить", false for "Начать заново".
  function resumePrompt(draft) {
    return new Promise((resolve) => {
      const main = $('wz-main');
      main.textContent = '';
      main.appendChild(el('div', { class: 'wz-resume' },
        el('p', { text: 'У вас есть незавершённый черновик создания персонажа (шаг ' + draft.step + ', обновлён ' + formatTime(draft.updatedAt || draft.startedAt) + ').' }),
        el('div', { class: 'wz-resume-actions' },
          el('button', { type: 'button', class: 'btn btn--primary', id: 'wz-resume-continue', text: 'Продолжить', onclick: () => resolve(true) }),
          el('button', { type: 'button', class: 'btn', id: 'wz-resume-restart', text: 'Начать заново', onclick: () => resolve(false) }))));
    });
  }

  function storageBanner() {
    if (State.isAvailable()) return;
    const main = $('wz-main');
    main.parentNode.insertBefore(el('div', { class: 'wz-banner wz-banner-warn', id: 'wz-storage-banner',
      text: 'Автосохранение черновика отключено (приватный режим). Если закроете вкладку — выборы пропадут.' }), main);
  }

  function clampIndex(step, length) {
    const n = Math.floor(Number(step)) - 1;
    if (!Number.isFinite(n) || n < 0) return 0;
    return Math.min(n, length - 1);
  }

  async function startCreate() {
    try {
      await SRD.preload('races', 'classes', 'backgrounds', 'skills', 'srd_equipment');
    } catch (e) {
      showError(LOAD_FAILED(errorText(e)));
      return;
    }
    const stored = State.load();
    if (stored && stored.mode === 'create' && stored.data && typeof stored.data === 'object') {
      S.draft = (await resumePrompt(stored)) ? stored : null;
      if (!S.draft) State.clear();
    } else if (stored) {
      State.clear();
    }
    if (!S.draft) S.draft = newCreateDraft();
    S.steps = await buildCreateSteps(S.draft);
    S.current = clampIndex(S.draft.step, S.steps.length);
    storageBanner();
    await renderStep();
    bindFooter();
  }

  // A level-up that cannot begin says why in place of the loading line, under the level-up's
  // heading, with the way back to the sheet; `dialog` also shows it in the error dialog (a
  // failure that "Повторить" may mend).
  function refuse(text, { dialog = true } = {}) {
    const main = $('wz-main');
    main.textContent = '';
    main.appendChild(el('div', { class: 'wz-refusal' }, el('p', { id: 'wz-refusal-text', text }),
      el('a', { class: 'btn', href: '/play', text: 'Вернуться к листу' })));
    if (dialog) showError(text);
  }

  async function startLevelup() {
    $('wz-title').textContent = 'Повышение уровня';
    if (!param('autoTarget')) State.removeTargetLevel();
    try {
      await SRD.preload('classes', 'class_progression', 'xp_to_level');
    } catch (e) {
      refuse(LOAD_FAILED(errorText(e)));
      return;
    }
    let anchor;
    try {
      if (!root.NymraAPI) throw new Error(W.Finalize.API_MISSING);
      anchor = await root.NymraAPI.loadCharacter();
    } catch (e) {
      if (e && e.status === 404) refuse('Персонаж не найден. Сначала создай персонажа.');
      else refuse('Не удалось загрузить персонажа: ' + errorText(e));
      return;
    }
    const entry = root.NymraCharacterMath.firstClass(anchor);
    if (!entry || !entry.name) {
      refuse('У персонажа не задан класс или уровень. Завершить визард нельзя.');
      return;
    }
    // The level the sheet shows: the same reader, whatever the file holds.
    const level = root.NymraCharacterMath.readLevel(entry.level).value;
    const cls = R.asList(SRD.cached('classes')).find((c) => c.id === entry.name);
    const className = (cls && cls.name_ru) || entry.name;
    S.anchor = anchor;
    // At the highest level only the choices missed before are left to make.
    const choicesOnly = level >= 20;
    if (choicesOnly) {
      $('wz-title').textContent = 'Повышение уровня: ' + className + ' ' + level;
      const steps = await buildChoicesSteps(anchor, { forClassId: entry.name, toLevel: level });
      if (!steps.length) {
        refuse('Персонаж уже на максимальном уровне (20). Повышение недоступно.', { dialog: false });
        return;
      }
    }
    const stored = State.load();
    if (stored && stored.mode === 'levelup' && !!stored.choicesOnly === choicesOnly && stored.forClassId === entry.name && Number(stored.fromLevel) === level) {
      S.draft = (await resumePrompt(stored)) ? stored : null;
      if (!S.draft) State.clear();
    } else if (stored) {
      State.clear();
    }
    if (!S.draft) S.draft = choicesOnly ? W.MissedChoices.newDraft(entry, level, nowIso()) : newLevelupDraft(entry);
    S.steps = await buildSteps(S.draft);
    S.current = clampIndex(S.draft.step, S.steps.length);
    $('wz-title').textContent = choicesOnly
      ? 'Пропущенный выбор: ' + className + ' ' + level
      : 'Повышение уровня: ' + className + ' ' + S.draft.fromLevel + ' → ' + S.draft.toLevel;
    const cancel = $('wz-cancel');
    cancel.hidden = false;
    cancel.addEventListener('click', () => {
      // Spells chosen at creation that still wait are kept for the level that casts them.
      const waiting = W.Finalize.chainSpellsOf(anchor, entry.name);
      const kept = waiting ? ' Заклинания, выбранные при создании (ещё ' + waiting.ids.length + '), не пропадут: они попадут в лист при повышении до уровня, с которого их можно творить.' : '';
      const question = choicesOnly ? 'Уверены? Выбор не будет записан.' : 'Уверены? Все изменения повышения уровня будут отменены.' + kept;
      if (!root.confirm(question)) return;
      State.clear();
      State.removeTargetLevel();
      W.Finalize.env.go('/play');
    });
    if (choicesOnly) {
      const main = $('wz-main');
      main.parentNode.insertBefore(el('div', { class: 'wz-banner', id: 'wz-choices-banner',
        text: 'Персонаж на максимальном уровне (' + level + '). Уровень не меняется: запишется только выбор, который раньше был пропущен.' }), main);
    }
    storageBanner();
    await renderStep();
    bindFooter();
  }

  function bindTheme() {
    const T = root.NymraTheme;
    const btn = $('wizard-theme-toggle');
    if (!T || !btn) return;
    try { T.init(); } catch (e) { console.warn('theme init failed', e); }
    const sun = btn.querySelector('.wz-icon-sun'); const moon = btn.querySelector('.wz-icon-moon');
    const show = (id) => {
      const day = ['light', 'parchment', 'day'].includes(id);
      if (sun) sun.hidden = !day;
      if (moon) moon.hidden = day;
    };
    btn.addEventListener('click', () => T.toggle());
    show(typeof T.get === 'function' ? T.get() : T.current);
    if (typeof T.onChange === 'function') T.onChange(show);
  }

  async function start() {
    if (S.started) return;
    S.started = true;
    bindTheme();
    if (root.NymraTooltip && typeof root.NymraTooltip.init === 'function') root.NymraTooltip.init();
    $('wz-error-close').addEventListener('click', hideError);
    $('wz-error-retry').addEventListener('click', () => { hideError(); root.location.reload(); });
    $('wz-error').addEventListener('click', (e) => { if (e.target === e.currentTarget) hideError(); });
    S.mode = param('mode') === 'levelup' ? 'levelup' : 'create';
    if (S.mode === 'levelup') await startLevelup();
    else await startCreate();
  }

  // Merges fields into the create draft's `data` at the moment of the change.
  function updateData(patch) {
    handleChange((d) => Object.assign({}, d, { data: Object.assign({}, d.data, typeof patch === 'function' ? patch(d.data || {}) : patch) }));
  }

  W.Main = {
    STEP_LABELS, FINISH_LABELS, renderStep, handleChange, updateData,
    getAnchorCharacter: () => S.anchor,
    levelupSubclass,
    getMode: () => S.mode,
    getDraft: () => S.draft,
    getSteps: () => S.steps.slice(),
    getAddressTarget: addressTarget,
    getChainTarget: chainTarget,
    showError, errorText, start,
    ui: { el, card, collapsible, line },
  };
  // Deferred scripts run while the document is already "interactive", before the step modules
  // have loaded: start on the content-loaded event (or the load event as a fall-back).
  if (doc) {
    if (doc.readyState === 'complete') root.setTimeout(start, 0);
    else {
      doc.addEventListener('DOMContentLoaded', start);
      root.addEventListener('load', start);
    }
  }
})(typeof window !== 'undefined' ? window : globalThis);
