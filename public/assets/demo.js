// The landing page's demonstration: the hero's d20 and a lab with five panels of the sample
// character beside a dice tray and a roll history of its own. It rolls with the sheet's own
// engines but keeps nothing: no storage is read or written, so nothing reaches /play.
(function (root) {
  'use strict';
  const M = root.NymraCharacterMath || require('../character_math.js');

  const HISTORY_MAX = 10;
  const TOAST_MS = 2600;
  const NEW_MARK_MS = 500;
  const TEXT_HINT = 'Нажми спасбросок, навык, атаку или заклинание — кубик упадёт сюда.';
  const EMPTY_LOG = 'Брось спасбросок, навык, атаку или заклинание.';

  /* ---------- pure helpers ---------- */

  const escapeHtml = (root.NymraText || require('../sheet_text.js')).escapeHtml;
  const signed = M.signed;
  const clampHp = (hp, max) => Math.max(0, Math.min(max, hp));

  // The newest entry first, at most ten.
  function pushHistory(history, entry) {
    return [entry].concat(Array.isArray(history) ? history : []).slice(0, HISTORY_MAX);
  }

  function textLine(result) {
    const head = result.label ? result.label + ' → ' : '';
    return head + result.total + ' (' + result.parts.join('+') + ')';
  }

  // The armour class by the sheet's own rule: the worn armour's base and Dexterity, else 10 and
  // Dexterity.
  function armourClass(items, equipped, dexMod) {
    const armour = items.find((it) => it.kind === 'armour' && equipped[it.id]);
    const value = root.NymraACBreakdown.computeBreakdown({ armor: armour ? armour.armor : null, dexMod }).total;
    return armour
      ? { value, note: armour.baseAc + ' + Лов (' + armour.name.toLowerCase() + ')' }
      : { value, note: '10 + Лов (без доспеха)' };
  }

  function heroOutcome(value) {
    if (value === 20) return { state: 'crit', headline: 'Критический успех!' };
    if (value === 1) return { state: 'fail', headline: 'Критический провал' };
    return { state: 'done', headline: String(value) };
  }

  // A spell's roll button as a tray entry.
  function spellEntry(button, spell) {
    return {
      formula: button.formula,
      mod: button.mod || 0,
      label: button.spellLabel || spell.name_ru + ' — урон',
      kind: button.kind === 'hit' ? 'd20' : 'damage',
    };
  }

  const NymraDemo = { pushHistory, textLine, armourClass, heroOutcome, spellEntry, HISTORY_MAX };
  root.NymraDemo = NymraDemo;
  if (typeof module !== 'undefined' && module.exports) { module.exports = NymraDemo; return; }
  if (root.__NYMRA__ || root.__NYMRA_EMIT__) return;

  const doc = root.document;
  const reducedMotion = () => !!(root.matchMedia && root.matchMedia('(prefers-reduced-motion: reduce)').matches);

  /* ---------- the hero's d20 ---------- */

  function bindHeroDie() {
    const stage = doc.querySelector('[data-dice-stage]');
    if (!stage) return;
    const value = stage.querySelector('[data-dice-value]');
    const headline = stage.querySelector('[data-dice-headline]');
    const kicker = stage.querySelector('[data-dice-kicker]');
    const button = stage.querySelector('[data-dice-button]');
    if (!value || !button) return;
    let rolling = false;
    const face = () => 1 + Math.floor(Math.random() * 20);

    // The dice engine may be blocked on the landing page; the hero die rolls without it.
    function draw() {
      const Tray = root.NymraDiceTray;
      return Tray ? Tray.evaluateFormula('1d20').total : face();
    }

    function settle(result) {
      const outcome = heroOutcome(result);
      value.textContent = String(result);
      stage.setAttribute('data-state', outcome.state);
      if (kicker) kicker.textContent = 'Результат d20';
      if (headline) headline.textContent = outcome.headline;
      button.disabled = false;
      rolling = false;
    }

    button.addEventListener('click', () => {
      if (rolling) return;
      rolling = true;
      button.disabled = true;
      const result = draw();
      if (reducedMotion()) { settle(result); return; }
      stage.setAttribute('data-state', 'rolling');
      if (kicker) kicker.textContent = 'Катится…';
      if (headline) headline.textContent = 'd20';
      value.textContent = String(face());
      let at = 0;
      for (let n = 1; n <= 8; n++) {
        at += 40 + 12 * n;
        root.setTimeout(() => { value.textContent = String(face()); }, at);
      }
      root.setTimeout(() => settle(result), at + 90);
    });
  }

  /* ---------- the lab's markup ---------- */

  const PANELS = [
    { id: 'combat', num: '01', title: 'Бой', sub: 'ХП, кости, концентрация, атаки', hint: 'Клик по бонусу атаки или по урону — бросок в лоток.' },
    { id: 'stats', num: '02', title: 'Характеристики', sub: 'скорости, уровень, статы', hint: 'В настоящем листе клик по числу меняет значение.' },
    { id: 'saves', num: '03', title: 'Спасброски и навыки', sub: 'клик по строке — бросок d20', hint: 'Точка у строки — владение: бонус мастерства уже в сумме.' },
    { id: 'inv', num: '04', title: 'Инвентарь', sub: 'КБ, монеты и снаряжение', hint: 'Сними доспех — КБ пересчитается; сними оружие — атака уйдёт из таблицы.' },
    { id: 'spells', num: '05', title: 'Заклинания', sub: 'заговоры и ячейки заклинаний', hint: 'Заклинание 1 круга тратит ячейку; клик по счётчику — отдых.' },
  ];

  const rowButton = (attrs, inner) => '<button type="button" class="demo-row" ' + attrs + '>' + inner + '</button>';

  function combatPanel(S) {
    const conditions = S.conditions.map((c) => '<button type="button" class="demo-chip" aria-pressed="false" data-demo-condition>' + escapeHtml(c) + '</button>').join('');
    const turns = ['Действие', 'Бонусное', 'Реакция'].map((t) => '<label class="demo-check"><input type="checkbox" data-demo-turn> ' + escapeHtml(t) + '</label>').join('');
    const attacks = S.attacks.map((a, i) => '<tr data-demo-attack="' + escapeHtml(a.id) + '"><td>' + escapeHtml(a.name) + '</td>'
      + '<td><button type="button" class="demo-roll" data-demo-hit="' + i + '">' + escapeHtml(signed(a.attack_bonus)) + '</button></td>'
      + '<td><button type="button" class="demo-roll" data-demo-dmg="' + i + '">' + escapeHtml(a.damage_formula) + '</button></td>'
      + '<td>' + escapeHtml(a.type) + '</td><td>' + escapeHtml(a.range) + '</td></tr>').join('');
    return '<div class="demo-hp"><div class="demo-hp__head"><span class="demo-label">Хиты</span>'
      + '<span class="demo-hp__value"><b data-demo-hp>' + S.hpMax + '</b> / ' + S.hpMax + '</span></div>'
      + '<div class="demo-bar"><div class="demo-bar__fill" data-demo-hp-bar style="width:100%"></div></div>'
      + '<div class="demo-buttons">' + [-5, -1, 1, 5].map((d) => '<button type="button" class="demo-btn" data-demo-hp-delta="' + d + '">' + signed(d) + '</button>').join('')
      + '<button type="button" class="demo-btn" data-demo-hp-full>Полное исцеление</button></div></div>'
      + '<div class="demo-line"><span>Кости здоровья (' + escapeHtml(S.hitDie.formula) + ' + ' + S.hitDie.mod + ')</span>'
      + '<button type="button" class="demo-btn" data-demo-hit-die>Потратить кость</button></div>'
      + '<div class="demo-line"><input type="text" class="demo-input" data-demo-concentration placeholder="Сейчас концентрирует на…" aria-label="Концентрация">'
      + '<button type="button" class="demo-btn" data-demo-concentration-reset>Сбросить</button></div>'
      + '<div class="demo-chips">' + conditions + '</div>'
      + '<div class="demo-line">' + turns + '<button type="button" class="demo-btn" data-demo-end-turn>Конец хода</button></div>'
      + '<table class="demo-table"><thead><tr><th>Имя</th><th>Атака</th><th>Урон</th><th>Тип</th><th>Дальность</th></tr></thead><tbody>' + attacks + '</tbody></table>';
  }

  function statsPanel(S) {
    const speeds = S.speeds.map((s) => '<div class="demo-stat"><span class="demo-label">' + escapeHtml(s.name) + '</span><b>' + s.feet + '</b><small>фт</small></div>').join('');
    const abilities = S.abilities.map((a) => '<div class="demo-stat demo-stat--ability"><span class="demo-label">' + escapeHtml(a.name)
      + '</span><b>' + a.score + '</b><small>' + escapeHtml(a.modText) + '</small></div>').join('');
    return '<div class="demo-grid">' + speeds + '</div>'
      + '<div class="demo-line"><button type="button" class="demo-btn" data-demo-level>' + escapeHtml(S.classLevel) + '</button></div>'
      + '<div class="demo-grid demo-grid--six">' + abilities + '</div>';
  }

  function savesPanel(S) {
    const mark = (p) => '<span class="demo-dot' + (p ? ' demo-dot--on' : '') + '" aria-hidden="true"></span>';
    const saves = S.saves.map((s, i) => rowButton('data-demo-save="' + i + '"' + (s.proficient ? ' data-proficient' : ''),
      mark(s.proficient) + '<span class="demo-row__name">' + escapeHtml(s.name) + '</span><b>' + escapeHtml(signed(s.total)) + '</b>')).join('');
    const skills = S.skills.map((s, i) => rowButton('data-demo-skill="' + i + '"' + (s.proficient ? ' data-proficient' : ''),
      mark(s.proficient) + '<span class="demo-row__name">' + escapeHtml(s.name) + ' <small>' + escapeHtml(s.ability) + '</small></span><b>' + escapeHtml(signed(s.total)) + '</b>')).join('');
    return '<div class="demo-columns"><div><h4>Спасброски</h4>' + saves + '</div><div><h4>Навыки</h4>' + skills + '</div></div>';
  }

  function inventoryPanel(S) {
    const coins = S.coins.map(([name, n]) => '<div class="demo-stat"><span class="demo-label">' + escapeHtml(name) + '</span><b>' + n + '</b></div>').join('');
    const items = S.items.map((it) => '<li class="demo-item" data-demo-item="' + escapeHtml(it.id) + '"><span class="demo-item__name">' + escapeHtml(it.name)
      + (it.note ? ' <small>' + escapeHtml(it.note) + '</small>' : '') + '</span><span class="demo-item__qty">×' + it.qty + '</span>'
      + (it.kind ? '<button type="button" class="demo-btn" data-demo-equip="' + escapeHtml(it.id) + '">Снять</button>' : '') + '</li>').join('');
    return '<div class="demo-ac"><span class="demo-label">КБ</span><b data-demo-ac></b><small data-demo-ac-note></small></div>'
      + '<div class="demo-grid">' + coins + '</div><ul class="demo-items">' + items + '</ul><p class="demo-carry">' + escapeHtml(S.carry) + '</p>';
  }

  function spellsPanel(S) {
    const row = (sp, i) => '<li class="demo-spell" data-demo-spell="' + i + '"><div class="demo-spell__head"><span class="demo-spell__name">' + escapeHtml(sp.name_ru)
      + '</span><small>' + escapeHtml(sp.school) + (sp.concentration ? ', концентрация' : '') + '</small>'
      + '<button type="button" class="demo-btn demo-btn--ghost" data-demo-spell-more="' + i + '" aria-expanded="false">Подробнее</button>'
      + '<button type="button" class="demo-btn" data-demo-cast="' + i + '">' + (sp.level > 0 ? 'Каст (' + sp.level + ' ур.)' : 'Каст') + '</button></div>'
      + '<div class="demo-spell__more" data-demo-spell-body="' + i + '" hidden><p><b>Время:</b> ' + escapeHtml(sp.casting_time)
      + ' · <b>Дистанция:</b> ' + escapeHtml(sp.range) + ' · <b>Длительность:</b> ' + escapeHtml(sp.duration) + '</p><p>' + escapeHtml(sp.description_ru) + '</p></div></li>';
    const list = (level) => S.spells.map((sp, i) => (sp.level === level ? row(sp, i) : '')).join('');
    return '<div class="demo-line"><span class="demo-label">Ячейки</span><button type="button" class="demo-btn" data-demo-slots></button></div>'
      + '<h4>Заговоры</h4><ul class="demo-spells">' + list(0) + '</ul><h4>1 круг</h4><ul class="demo-spells">' + list(1) + '</ul>';
  }

  const PANEL_MARKUP = { combat: combatPanel, stats: statsPanel, saves: savesPanel, inv: inventoryPanel, spells: spellsPanel };

  function labMarkup(S) {
    const tabs = PANELS.map((p, i) => '<button type="button" role="tab" class="demo-tab" id="demo-tab-' + p.id + '" aria-controls="demo-panel-' + p.id
      + '" aria-selected="' + (i === 0) + '" data-demo-tab="' + p.id + '"><span class="demo-tab__num">' + p.num + '</span><span class="demo-tab__title">'
      + escapeHtml(p.title) + '</span><span class="demo-tab__sub">' + escapeHtml(p.sub) + '</span></button>').join('');
    const panels = PANELS.map((p, i) => '<section role="tabpanel" class="demo-panel" id="demo-panel-' + p.id + '" aria-labelledby="demo-tab-' + p.id
      + '" data-demo-panel="' + p.id + '"' + (i === 0 ? '' : ' hidden') + '>' + PANEL_MARKUP[p.id](S) + '<p class="demo-hint">' + escapeHtml(p.hint) + '</p></section>').join('');
    const toggle = (key, text) => '<button type="button" class="demo-toggle" aria-pressed="false" data-demo-toggle="' + key + '">' + text + '</button>';
    return '<div class="demo-sheet"><div class="demo-tabs" role="tablist" aria-label="Разделы листа">' + tabs + '</div>' + panels + '</div>'
      + '<aside class="demo-tray" aria-label="Лоток кубов"><h3 class="demo-tray__title">Лоток кубов</h3>'
      + '<div class="demo-toggles">' + toggle('advantage', '⊕ Преим.') + toggle('disadvantage', '⊖ Помеха') + toggle('crit', '✦ Крит') + '</div>'
      + '<div id="demo-dice-box" class="demo-dice-box"></div>'
      + '<p id="demo-dice-text" class="demo-dice-text" aria-live="polite" hidden>' + escapeHtml(TEXT_HINT) + '</p>'
      + '<div class="demo-tray__actions"><button type="button" class="demo-btn" data-demo-reroll disabled>Перебросить</button>'
      + '<button type="button" class="demo-btn" data-demo-clear>× Очистить лог</button></div>'
      + '<ol class="roll-log demo-log" data-demo-log aria-live="polite"></ol></aside>'
      + '<div class="demo-toast" role="status" data-demo-toast hidden></div>';
  }

  /* ---------- the lab ---------- */

  function buildLab() {
    const lab = doc.querySelector('[data-demo-lab]');
    const Tray = root.NymraDiceTray;
    const Combat = root.NymraCombatDice;
    const Log = root.NymraRollLog;
    const Sample = root.NymraDemoSample;
    const Shown = root.NymraDemoCharacter;
    if (!lab || !Tray || !Combat || !Log || !Sample || !Shown) return;
    const S = Shown.shown(Sample);

    lab.innerHTML = labMarkup(S);
    lab.classList.add('demo-lab--live');
    const $ = (sel) => lab.querySelector(sel);
    const $$ = (sel) => Array.from(lab.querySelectorAll(sel));

    let history = [];
    let hp = S.hpMax;
    let slotsUsed = 0;
    const equipped = Object.fromEntries(S.items.filter((it) => it.kind).map((it) => [it.id, true]));
    let toastTimer = null;

    // The demo's own tray: a repeat after a clear looks into this history, never the sheet's.
    const tray = Tray._createTray({ rollLog: () => ({ RollLog: { getLast: () => history[0] || null } }) });
    const box = $('#demo-dice-box');
    const textArea = $('#demo-dice-text');
    const rerollBtn = $('[data-demo-reroll]');
    const logList = $('[data-demo-log]');
    const textMode = () => tray.getState().mode === 'text';

    function showMode() {
      box.hidden = textMode();
      textArea.hidden = !textMode();
    }

    tray.init({
      mountEl: '#demo-dice-box', assetPath: '/vendor/dice-box/assets/', theme: Tray.resolveTheme({}),
      scale: 16, throwForce: 1, spinForce: 2, gravity: 1.4,
    }).then(showMode, showMode);

    function toast(message) {
      const el = $('[data-demo-toast]');
      el.textContent = message;
      el.hidden = false;
      if (toastTimer) root.clearTimeout(toastTimer);
      toastTimer = root.setTimeout(() => { el.hidden = true; toastTimer = null; }, TOAST_MS);
    }

    function drawHistory(markNew) {
      logList.innerHTML = history.length
        ? history.map(Log.renderEntry).join('')
        : '<li class="roll-log__empty">' + escapeHtml(EMPTY_LOG) + '</li>';
      const newest = logList.querySelector('.roll-log__item');
      if (!markNew || !newest || reducedMotion()) return;
      newest.classList.add('roll-log__item--new');
      root.setTimeout(() => newest.classList.remove('roll-log__item--new'), NEW_MARK_MS);
    }

    tray.onResult((result) => {
      const record = Log.recordFromResult(result, Date.now());
      if (!record) return;
      history = pushHistory(history, record);
      drawHistory(true);
      if (textMode()) textArea.textContent = textLine(result);
      showMode();
      rerollBtn.disabled = false;
    });

    // Every roll waits for the one before (whose failure is ignored), so quick clicks roll
    // one after another in click order.
    let chain = Promise.resolve();
    function enqueue(run) {
      const next = chain.catch(() => {}).then(run);
      chain = next.catch(() => {});
      return next;
    }
    function rollEntry(entry, landed) {
      return enqueue(async () => {
        tray.add(entry);
        const result = await tray.roll();
        if (result && result.parts.length && landed) landed(result);
        return result;
      });
    }

    /* tabs and the tray's controls */
    $$('[data-demo-tab]').forEach((tab) => tab.addEventListener('click', () => {
      const id = tab.getAttribute('data-demo-tab');
      $$('[data-demo-tab]').forEach((t) => t.setAttribute('aria-selected', String(t === tab)));
      $$('[data-demo-panel]').forEach((p) => { p.hidden = p.getAttribute('data-demo-panel') !== id; });
    }));

    const showToggles = () => {
      const mode = tray.getMode();
      $$('[data-demo-toggle]').forEach((t) => t.setAttribute('aria-pressed', String(!!mode[t.getAttribute('data-demo-toggle')])));
    };
    $$('[data-demo-toggle]').forEach((t) => t.addEventListener('click', () => {
      const key = t.getAttribute('data-demo-toggle');
      const pressed = t.getAttribute('aria-pressed') !== 'true';
      t.setAttribute('aria-pressed', String(pressed));
      tray.setMode({ [key]: pressed });
    }));
    tray.onModeChange(showToggles);

    rerollBtn.addEventListener('click', () => enqueue(() => tray.reroll()));
    $('[data-demo-clear]').addEventListener('click', () => {
      tray.clear();
      history = [];
      drawHistory(false);
      rerollBtn.disabled = true;
      if (textMode()) textArea.textContent = TEXT_HINT;
    });

    /* combat */
    function drawHp() {
      $('[data-demo-hp]').textContent = String(hp);
      $('[data-demo-hp]').classList.toggle('demo-low', hp <= 3);
      $('[data-demo-hp-bar]').style.width = root.NymraHpRules.barPercent({ cur: hp, max: S.hpMax }) + '%';
    }
    $$('[data-demo-hp-delta]').forEach((b) => b.addEventListener('click', () => {
      hp = clampHp(hp + Number(b.getAttribute('data-demo-hp-delta')), S.hpMax);
      drawHp();
    }));
    $('[data-demo-hp-full]').addEventListener('click', () => { hp = S.hpMax; drawHp(); });
    // The heal belongs to its own throw: a roll queued before it never heals.
    $('[data-demo-hit-die]').addEventListener('click', () => {
      rollEntry({ formula: S.hitDie.formula, mod: S.hitDie.mod, label: 'Кость здоровья', kind: 'heal' }, (result) => {
        hp = clampHp(hp + result.total, S.hpMax);
        drawHp();
      });
    });
    $('[data-demo-concentration-reset]').addEventListener('click', () => { $('[data-demo-concentration]').value = ''; });
    $$('[data-demo-condition]').forEach((chip) => chip.addEventListener('click', () => {
      chip.setAttribute('aria-pressed', String(chip.getAttribute('aria-pressed') !== 'true'));
    }));
    $('[data-demo-end-turn]').addEventListener('click', () => { $$('[data-demo-turn]').forEach((box) => { box.checked = false; }); });
    lab.addEventListener('click', (event) => {
      const hit = event.target.closest('[data-demo-hit], [data-demo-dmg]');
      if (!hit) return;
      const atk = S.attacks[Number(hit.getAttribute('data-demo-hit') ?? hit.getAttribute('data-demo-dmg'))];
      const entries = Combat.buildAttackTrayEntries(atk, { abilityMod: 0, pb: S.pb });
      rollEntry(hit.hasAttribute('data-demo-hit') ? entries.hit : entries.dmg);
    });

    /* stats, saves and skills */
    $('[data-demo-level]').addEventListener('click', () => toast('Откроется окно повышения уровня'));
    $$('[data-demo-save]').forEach((row) => row.addEventListener('click', () => {
      const save = S.saves[Number(row.getAttribute('data-demo-save'))];
      rollEntry(Combat.buildSaveTrayEntry(save.name, save.total, false, S.pb));
    }));
    $$('[data-demo-skill]').forEach((row) => row.addEventListener('click', () => {
      const skill = S.skills[Number(row.getAttribute('data-demo-skill'))];
      rollEntry(Combat.buildSkillTrayEntry(skill.name, skill.total, 0, S.pb));
    }));

    /* inventory */
    function drawEquipment() {
      const ac = armourClass(S.items, equipped, S.dexMod);
      $('[data-demo-ac]').textContent = String(ac.value);
      $('[data-demo-ac-note]').textContent = ac.note;
      $$('[data-demo-equip]').forEach((b) => { b.textContent = equipped[b.getAttribute('data-demo-equip')] ? 'Снять' : 'Одеть'; });
      $$('[data-demo-attack]').forEach((row) => { row.hidden = !equipped[row.getAttribute('data-demo-attack')]; });
    }
    $$('[data-demo-equip]').forEach((b) => b.addEventListener('click', () => {
      const id = b.getAttribute('data-demo-equip');
      equipped[id] = !equipped[id];
      drawEquipment();
    }));

    /* spells */
    const slotsBtn = $('[data-demo-slots]');
    const drawSlots = () => { slotsBtn.textContent = (S.slots - slotsUsed) + ' / ' + S.slots; };
    slotsBtn.addEventListener('click', () => {
      if (!slotsUsed) return;
      slotsUsed = 0;
      drawSlots();
      toast('Ячейки заклинаний восстановлены.');
    });
    $$('[data-demo-spell-more]').forEach((b) => b.addEventListener('click', () => {
      const body = $('[data-demo-spell-body="' + b.getAttribute('data-demo-spell-more') + '"]');
      body.hidden = !body.hidden;
      b.textContent = body.hidden ? 'Подробнее' : 'Свернуть';
      b.setAttribute('aria-expanded', String(!body.hidden));
    }));
    $$('[data-demo-cast]').forEach((b) => b.addEventListener('click', () => {
      const spell = S.spells[Number(b.getAttribute('data-demo-cast'))];
      if (spell.level > 0) {
        if (slotsUsed >= S.slots) { toast('Нет ячеек заклинаний — нужен отдых.'); return; }
        slotsUsed++;
        drawSlots();
      }
      const buttons = root.NymraSpellCast.damageButtonsFor(spell, S.spellContext);
      if (!buttons.length) {
        toast(spell.name_ru + (spell.level > 0 ? ' — сотворено, ячейка потрачена.' : ' — заговор сотворён.'));
        return;
      }
      buttons.forEach((button) => rollEntry(spellEntry(button, spell)));
    }));

    drawHp();
    drawEquipment();
    drawSlots();
    drawHistory(false);
    showToggles();
  }

  bindHeroDie();
  buildLab();
})(typeof window !== 'undefined' ? window : globalThis);
