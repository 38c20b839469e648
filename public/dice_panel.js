// The sheet's dice tray panel and roll history: modifier toggles, the dice picker, the queue
// line with its two-step clear, the roll / repeat / reset buttons, the text result line and
// the roll log list. Bound once by the sheet's start-up (blocks "diceTray" and "diePicker").
(function (root) {
  'use strict';

  const MODIFIERS_KEY = 'nymra.diceTray.modifiers';
  const PICKER_SIDES = [4, 6, 8, 10, 12, 20, 100];
  const CONFIRM_MS = 3000;
  const TOGGLES = { advantage: 'dt-tgl-adv', disadvantage: 'dt-tgl-dis', crit: 'dt-tgl-crit' };

  const $ = (id) => document.getElementById(id);
  const tray = () => root.NymraDiceTray && root.NymraDiceTray.DiceTray;
  const reducedMotion = () => !!(root.matchMedia && root.matchMedia('(prefers-reduced-motion: reduce)').matches);

  function restartAnimation(el, cls) {
    el.classList.remove(cls);
    void el.offsetWidth; // forces layout so that the animation starts again
    el.classList.add(cls);
  }

  /* ---------- modifiers ---------- */

  function storeModifiers() {
    const t = tray();
    if (!t) return;
    try {
      root.sessionStorage.setItem(MODIFIERS_KEY, JSON.stringify(t.getMode()));
    } catch (_) { /* storage off or full: the flags just do not outlive the page */ }
  }

  function restoreModifiers() {
    try {
      const stored = JSON.parse(root.sessionStorage.getItem(MODIFIERS_KEY));
      if (stored && typeof stored === 'object' && !Array.isArray(stored)) tray().setMode(stored);
    } catch (_) { /* unreadable: the modifiers start off */ }
  }

  function showToggle(key, pressed) {
    const el = $(TOGGLES[key]);
    if (el) el.setAttribute('aria-pressed', pressed ? 'true' : 'false');
  }

  function showToggles() {
    const mode = tray().getMode();
    for (const key of Object.keys(TOGGLES)) showToggle(key, mode[key]);
  }

  /* ---------- the queue line ---------- */

  let shownEntries = 0;

  function renderPool(queue) {
    const line = $('dt-pool');
    const formulaEl = $('dt-pool-formula');
    const list = Array.isArray(queue) ? queue : tray().getState().queue;
    if (!line || !formulaEl) return;
    if (!list.length) {
      line.hidden = true;
      formulaEl.textContent = '';
      document.querySelectorAll('#dice-picker [data-counter]').forEach((c) => { c.textContent = '0'; });
      shownEntries = 0;
      return;
    }
    formulaEl.textContent = root.NymraDiceTray.buildFormula(list, tray().getMode()) || '—';
    line.hidden = false;
    if (list.length > shownEntries) {
      restartAnimation(line, 'dice-pool--bump');
      line.addEventListener('animationend', () => line.classList.remove('dice-pool--bump'), { once: true });
    }
    shownEntries = list.length;
  }

  function bindPoolClear() {
    const btn = $('dt-pool-clear');
    if (!btn) return;
    const firstText = btn.textContent;
    const firstName = btn.getAttribute('aria-label') || 'Очистить очередь';
    let phase = { phase: 'idle' };
    let timer = null;

    function step(type) {
      const next = root.NymraDiceTray.sweepState(phase, { type });
      if (next.effect === 'clear') tray().clear();
      if (timer) { clearTimeout(timer); timer = null; }
      phase = { phase: next.phase };
      if (phase.phase === 'confirm') {
        btn.classList.add('confirm');
        btn.textContent = '× Точно?';
        btn.setAttribute('aria-label', '× Точно? Подтвердить сброс очереди');
        timer = setTimeout(() => step('timeout'), CONFIRM_MS);
      } else {
        btn.classList.remove('confirm');
        btn.textContent = firstText;
        btn.setAttribute('aria-label', firstName);
      }
    }

    btn.addEventListener('click', () => step('click'));
    document.addEventListener('keydown', (e) => {
      if (e.key === 'Escape' && phase.phase === 'confirm') step('escape');
    });
  }

  /* ---------- the roll log view ---------- */

  function relTimeRu(ms) {
    return root.NymraRollLog.relTimeRu(ms);
  }

  function renderRollLog() {
    const list = $('roll-log-list');
    if (!list || !root.NymraRollLog) return;
    list.innerHTML = root.NymraRollLog.renderList(root.NymraRollLog.RollLog.getAll(), Date.now());
  }

  function markNewest() {
    const list = $('roll-log-list');
    if (!list || reducedMotion()) return;
    root.requestAnimationFrame(() => {
      const item = list.querySelector('.roll-log__item');
      if (!item) return;
      item.classList.add('roll-log__item--new');
      const done = () => item.classList.remove('roll-log__item--new');
      item.addEventListener('animationend', done, { once: true });
      setTimeout(done, 400);
    });
  }

  function bindRollLog() {
    renderRollLog();
    const clearBtn = $('rl-btn-clear');
    if (clearBtn) {
      clearBtn.addEventListener('click', (e) => {
        e.stopPropagation(); // the button sits in the section title, which folds the section
        root.NymraRollLog.RollLog.clear();
        renderRollLog();
      });
    }
  }

  /* ---------- the tray ---------- */

  function resultLine(result, repeat) {
    const head = result.label ? result.label + ' → ' : '';
    return head + result.total + (repeat ? ' (повтор)' : ' (' + result.parts.join('+') + ')');
  }

  function showMode() {
    const state = tray().getState();
    const text = state.mode === 'text';
    const textLine = $('dt-text-result');
    const box = $('dice-box');
    if (textLine) textLine.hidden = !text;
    if (box) box.hidden = text;
    const notice = $('dt-notice');
    if (notice) {
      notice.textContent = state.notice || '';
      notice.hidden = !state.notice;
    }
  }

  let bound = false;

  function bindDiceTray() {
    if (bound) return;
    const DiceTray = root.NymraDiceTray;
    if (!DiceTray || !root.NymraRollLog) {
      console.warn('Dice Tray modules not loaded');
      return;
    }
    bound = true;
    const t = DiceTray.DiceTray;
    const settings = root.__nymraSettings && typeof root.__nymraSettings === 'object' ? root.__nymraSettings : {};
    t.init({ mountEl: '#dice-box', assetPath: '/vendor/dice-box/assets/', theme: DiceTray.resolveTheme(settings) })
      .then(showMode, showMode);

    restoreModifiers();
    showToggles();
    for (const [key, id] of Object.entries(TOGGLES)) {
      const el = $(id);
      if (!el) continue;
      el.addEventListener('click', () => {
        const pressed = el.getAttribute('aria-pressed') !== 'true';
        el.setAttribute('aria-pressed', pressed ? 'true' : 'false');
        t.setMode({ [key]: pressed });
        storeModifiers();
        renderPool();
      });
    }
    t.onModeChange(() => {
      showToggles();
      storeModifiers();
      renderPool();
    });
    showMode();

    const rollBtn = $('dt-btn-roll');
    const rerollBtn = $('dt-btn-reroll');
    const resetBtn = $('dt-btn-clear');
    const textLine = $('dt-text-result');
    let busy = false; // one throw at a time: a press while the dice roll is ignored

    async function throwWith(run, repeat) {
      if (busy) return;
      busy = true;
      if (rollBtn) rollBtn.setAttribute('aria-busy', 'true');
      try {
        const result = await run();
        if (!result || !result.parts.length) return; // ignored, or nothing to throw
        if (!repeat && rerollBtn) rerollBtn.disabled = false;
        showMode();
        if (t.getState().mode === 'text' && textLine) textLine.textContent = resultLine(result, repeat);
      } catch (error) {
        console.warn('Dice roll failed:', error);
      } finally {
        busy = false;
        if (rollBtn) rollBtn.removeAttribute('aria-busy');
      }
    }

    if (rollBtn) {
      rollBtn.addEventListener('click', () => {
        if (!t.getState().queue.length) return;
        throwWith(() => t.roll(), false);
      });
    }
    if (rerollBtn) {
      rerollBtn.addEventListener('click', () => throwWith(() => t.reroll(), true));
      if (root.NymraRollLog.RollLog.getLast()) rerollBtn.disabled = false;
    }
    if (resetBtn) {
      resetBtn.addEventListener('click', () => {
        t.clear();
        if (rerollBtn) rerollBtn.disabled = true;
        if (textLine) textLine.textContent = '';
      });
    }

    t.onPoolChange(renderPool);
    renderPool();
    bindPoolClear();

    t.onResult((result) => {
      const record = root.NymraRollLog.recordFromResult(result, Date.now());
      if (!record) return; // nothing was thrown: no record, no spent inspiration
      root.NymraRollLog.RollLog.add(record);
      renderRollLog();
      markNewest();
      // A spent inspiration gives its advantage back: entries still queued (a repeat, or a
      // die added during a 3D throw) are shown under the flags they will now be thrown with.
      if (root.NymraCombatDice.consumeInspiration()) renderPool();
    });
    bindRollLog();
  }

  /* ---------- the dice picker ---------- */

  function renderDicePicker() {
    const box = $('dice-picker');
    if (!box || !root.NymraDice) return false;
    box.innerHTML = PICKER_SIDES.map((sides) => {
      const type = 'd' + sides;
      return '<button type="button" class="ndice" data-sides="' + sides + '" data-tip="Добавить ' + type
        + '" aria-label="Добавить ' + type + '">' + root.NymraDice.renderDie(type, 56)
        + '<span class="ndice__badge" aria-hidden="true">+1</span>'
        + '<span class="ndice__counter" data-counter aria-hidden="true">0</span></button>';
    }).join('');
    return true;
  }

  let pickerBound = false;

  function bindDicePicker() {
    const box = $('dice-picker');
    if (pickerBound || !box || !tray()) return;
    pickerBound = true;
    renderDicePicker();
    box.addEventListener('click', (e) => {
      const btn = e.target.closest('.ndice, .dice-picker__btn');
      if (!btn || !box.contains(btn)) return;
      const sides = Number(btn.getAttribute('data-sides'));
      if (!(sides > 0)) return;
      tray().pushDie(sides);
      if (btn.classList.contains('ndice')) {
        restartAnimation(btn, 'fire');
        const counter = btn.querySelector('[data-counter]');
        if (counter) counter.textContent = String((Number(counter.textContent) || 0) + 1);
      }
    });
    document.addEventListener('animationend', (e) => {
      if (e.animationName === 'ndicePress' && e.target.classList && e.target.classList.contains('ndice')) {
        e.target.classList.remove('fire');
      }
    });
  }

  const NymraDicePanel = {
    bindDiceTray, renderDicePicker, bindDicePicker, renderPool, renderRollLog, relTimeRu, showToggle, storeModifiers,
  };
  root.NymraDicePanel = NymraDicePanel;
  Object.assign(root, { bindDiceTray, renderDicePicker, bindDicePicker, renderRollLog, relTimeRu });
  (root.NymraSheetBlocks = root.NymraSheetBlocks || []).push(
    { name: 'diceTray', wire: bindDiceTray },
    { name: 'diePicker', wire: bindDicePicker },
  );
})(window);
