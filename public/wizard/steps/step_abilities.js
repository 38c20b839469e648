// Step "Характеристики": standard array, point buy or 4d6, and the flexible racial pick.
(function (root) {
  'use strict';
  const W = root.NymraWizard;
  const { Rules: R, SRD, Main, AbilitiesLogic: A, Finalize: F } = W;
  const { el } = Main.ui;
  let selectedChip = null; // index in the pool of the chip picked by click

  function needsDefaults(d) {
    const stats = d.stats;
    if (!stats || typeof stats !== 'object') return true;
    if (!A.ABILITIES.every((k) => Object.prototype.hasOwnProperty.call(stats, k))) return true;
    if (!Object.prototype.hasOwnProperty.call(d, '_pool') && A.ABILITIES.every((k) => stats[k] === 10)) return true;
    if ((d.statsMethod === 'standard_array' || d.statsMethod === '4d6_drop_lowest') && !Array.isArray(d._pool)) return true;
    return false;
  }
  function method(d) { return A.METHODS.some((m) => m.id === d.statsMethod) ? d.statsMethod : 'standard_array'; }
  function setMethodValues(m) {
    const def = A.getMethodDefaults(m);
    Main.updateData({ statsMethod: m, stats: def.stats, _pool: def.pool });
  }
  function rerender() { return Main.renderStep(); }

  const fmtBonus = (b) => R.signed(b, { zero: '—' });
  function totalCell(score, bonus) {
    if (typeof score !== 'number') return el('td', { class: 'wz-total' }, el('b', { text: '—' }));
    const total = score + bonus;
    return el('td', { class: 'wz-total' }, el('b', { text: String(total) }), ' (мод ' + R.signed(R.statMod(total)) + ')');
  }

  function flexPanel(pick) {
    const plus2 = A.ABILITIES.find((k) => pick && pick[k] === 2) || '';
    const plus1 = A.ABILITIES.find((k) => pick && pick[k] === 1) || '';
    const select = (id, value, other) => {
      const s = el('select', { id },
        el('option', { value: '', text: '—' }),
        ...A.ABILITIES.map((k) => el('option', { value: k, text: A.ABILITY_LABELS[k], disabled: k === other && k !== value })));
      s.value = value;
      return s;
    };
    const s2 = select('wz-flex-plus2', plus2, plus1);
    const s1 = select('wz-flex-plus1', plus1, plus2);
    const onChange = () => {
      const a = s2.value; const b = s1.value;
      let next = null;
      if (a || b) {
        next = {};
        A.ABILITIES.forEach((k) => { next[k] = 0; });
        if (a) next[a] = 2;
        if (b && b !== a) next[b] = 1;
      }
      Main.updateData({ ability_bonus_pick: next });
      rerender();
    };
    s2.addEventListener('change', onChange);
    s1.addEventListener('change', onChange);
    return el('div', { class: 'wz-flex-panel' },
      el('h4', { text: 'Бонусы расы: +2 и +1 в любые две характеристики' }),
      el('label', {}, '+2 в: ', s2), ' ', el('label', {}, '+1 в: ', s1),
      el('div', { class: 'wz-hint', text: 'Должны быть разные характеристики. Бонусы применяются к колонке «Бонус» в таблице ниже.' }));
  }

  // A race whose fixed bonus comes with "+1 to two other abilities" (the half-elf).
  function choicePanel(choice, pick) {
    const exclude = Array.isArray(choice.exclude) ? choice.exclude : [];
    const chosen = A.ABILITIES.filter((k) => pick && Number(pick[k]) === choice.amount && !exclude.includes(k)).slice(0, choice.count);
    const selects = [];
    const onChange = () => {
      const keys = selects.map((x) => x.value).filter(Boolean);
      const next = {};
      A.ABILITIES.forEach((k) => { next[k] = keys.includes(k) ? choice.amount : 0; });
      Main.updateData({ ability_bonus_pick: keys.length ? next : null });
      rerender();
    };
    for (let i = 0; i < choice.count; i++) {
      const value = chosen[i] || '';
      const others = chosen.filter((_, j) => j !== i);
      const sel = el('select', { id: 'wz-choice-' + i },
        el('option', { value: '', text: '—' }),
        ...A.ABILITIES.filter((k) => !exclude.includes(k)).map((k) => el('option', { value: k, text: A.ABILITY_LABELS[k], disabled: others.includes(k) })));
      sel.value = value;
      sel.addEventListener('change', onChange);
      selects.push(sel);
    }
    return el('div', { class: 'wz-flex-panel wz-choice-panel' },
      el('h4', { text: 'Бонусы расы: +' + choice.amount + ' в ' + R.count(choice.count, 'другую характеристику', 'другие характеристики', 'других характеристик') + ' на выбор' }),
      ...selects.map((x, i) => el('label', {}, (i ? ' ' : '') + '+' + choice.amount + ' в: ', x)),
      el('div', { class: 'wz-hint', text: 'Должны быть разные характеристики. Бонусы применяются к колонке «Бонус» в таблице ниже.' }));
  }

  function arrayPanel(d, bonus, content) {
    const stats = d.stats; const pool = Array.isArray(d._pool) ? d._pool : [];
    const assign = (ability, value) => {
      const v = Number(value);
      if (!Number.isFinite(v) || !pool.includes(v)) return;
      const r = A.applyArrayAssignment(stats, ability, v, pool);
      selectedChip = null;
      Main.updateData({ stats: r.stats, _pool: r.pool });
      rerender();
    };
    content.appendChild(el('div', { class: 'wz-hint', text: 'Перетащи число из набора на характеристику. Клик по назначенному значению возвращает его в набор.' }));
    const poolBox = el('div', { class: 'wz-pool', id: 'wz-pool' });
    if (!pool.length) poolBox.appendChild(el('span', { class: 'wz-muted', text: 'Набор пуст — все числа распределены.' }));
    if (selectedChip !== null && selectedChip >= pool.length) selectedChip = null;
    pool.forEach((v, i) => {
      const chip = el('button', { type: 'button', class: 'wz-chip' + (selectedChip === i ? ' selected' : ''), draggable: 'true', dataset: { value: String(v) }, text: String(v) });
      chip.addEventListener('dragstart', (e) => { e.dataTransfer.setData('text/plain', String(v)); });
      chip.addEventListener('click', () => { selectedChip = selectedChip === i ? null : i; rerender(); });
      poolBox.appendChild(chip);
    });
    content.appendChild(poolBox);
    const tbody = el('tbody');
    A.ABILITIES.forEach((k) => {
      const score = stats[k];
      const btn = el('button', { type: 'button', class: 'wz-score-btn', dataset: { ability: k }, text: typeof score === 'number' ? String(score) : '—' });
      btn.addEventListener('click', () => {
        if (selectedChip !== null && pool[selectedChip] !== undefined) { assign(k, pool[selectedChip]); return; }
        if (typeof score === 'number') {
          const r = A.returnFromAbility(stats, k, pool);
          Main.updateData({ stats: r.stats, _pool: r.pool });
          rerender();
        }
      });
      const row = el('tr', { dataset: { ability: k } }, el('td', { text: A.ABILITY_LABELS[k] }), el('td', {}, btn), el('td', { text: fmtBonus(bonus[k]) }), totalCell(score, bonus[k]));
      row.addEventListener('dragover', (e) => e.preventDefault());
      row.addEventListener('drop', (e) => { e.preventDefault(); const v = e.dataTransfer.getData('text/plain'); if (v !== '') assign(k, v); });
      tbody.appendChild(row);
    });
    content.appendChild(el('table', { class: 'wz-ability-table' }, el('thead', {}, el('tr', {}, el('th', { text: '' }), el('th', { text: '' }), el('th', { text: 'Бонус' }), el('th', { text: 'Итог' }))), tbody));
  }

  function pointBuyPanel(d, bonus, content) {
    const stats = {};
    A.ABILITIES.forEach((k) => { const v = d.stats[k]; stats[k] = Number.isInteger(v) && v >= 8 && v <= 15 ? v : 8; });
    const spent = A.pointBuyTotalCost(stats);
    const budget = A.POINT_BUY_BUDGET;
    content.appendChild(el('div', { class: 'wz-budget' },
      el('div', { class: 'wz-budget-bar' }, el('div', { class: 'wz-budget-fill', style: 'width:' + Math.min(100, spent / budget * 100) + '%' })),
      el('div', { class: 'wz-budget-text', id: 'wz-budget-text' }, 'Потрачено ', el('b', { text: String(spent) }), ' из ', el('b', { text: String(budget) }), ' очков (осталось ' + (budget - spent) + ')')));
    const tbody = el('tbody');
    A.ABILITIES.forEach((k) => {
      const v = stats[k];
      const can = A.canAffordIncrement(stats, k);
      const minus = el('button', { type: 'button', class: 'wz-pb-minus', dataset: { ability: k }, text: '−', disabled: v <= 8 });
      const plus = el('button', { type: 'button', class: 'wz-pb-plus', dataset: { ability: k }, text: '+', disabled: !can,
        'data-tip': can ? 'Стоимость +1: ' + (A.POINT_BUY_TABLE[v + 1] - A.POINT_BUY_TABLE[v]) + ' оч.' : 'Нельзя увеличить' });
      minus.addEventListener('click', () => { if (v > 8) { Main.updateData({ stats: Object.assign({}, stats, { [k]: v - 1 }) }); rerender(); } });
      plus.addEventListener('click', () => { if (A.canAffordIncrement(stats, k)) { Main.updateData({ stats: Object.assign({}, stats, { [k]: v + 1 }) }); rerender(); } });
      tbody.appendChild(el('tr', { dataset: { ability: k } }, el('td', { text: A.ABILITY_LABELS[k] }),
        el('td', {}, minus, ' ', el('b', { class: 'wz-pb-value', text: String(v) }), ' ', plus),
        el('td', { class: 'wz-muted', text: 'стоит ' + A.POINT_BUY_TABLE[v] }), el('td', { text: fmtBonus(bonus[k]) }), totalCell(v, bonus[k])));
    });
    const costs = el('table', { class: 'wz-cost-table' }, el('caption', { text: 'Таблица стоимости' }),
      el('tbody', {}, ...Object.entries(A.POINT_BUY_TABLE).map(([s, c]) => el('tr', {}, el('td', { text: s }), el('td', { text: String(c) })))));
    content.appendChild(el('div', { class: 'wz-pb' },
      el('table', { class: 'wz-ability-table' }, el('thead', {}, el('tr', {}, el('th', { text: '' }), el('th', { text: '' }), el('th', { text: '' }), el('th', { text: 'Бонус' }), el('th', { text: 'Итог' }))), tbody),
      el('div', { class: 'wz-pb-side' }, costs, el('div', { class: 'wz-hint', text: 'Бюджет — 27 очков. Диапазон 8…15.' }))));
  }

  async function render(draft, ctx) {
    let d = draft.data || {};
    const { content } = ctx;
    if (needsDefaults(d)) {
      setMethodValues(method(d));
      d = Main.getDraft().data;
    }
    const m = method(d);
    content.appendChild(el('h2', { text: 'Характеристики' }));
    content.appendChild(el('div', { class: 'wz-tabs' }, ...A.METHODS.map((x) => el('button', {
      type: 'button', class: 'wz-tab' + (x.id === m ? ' active' : ''), dataset: { method: x.id }, 'aria-pressed': x.id === m ? 'true' : 'false', text: x.label,
      onclick: () => { if (x.id === m) return; selectedChip = null; Main.updateData((data) => A.switchMethod(data, x.id)); rerender(); },
    }))));
    const races = await SRD.getRaces();
    const race = races.find((r) => r.id === d.race) || null;
    if (race && race.ability_bonus_rule === 'mpmm_flex') content.appendChild(flexPanel(d.ability_bonus_pick));
    else if (race && race.ability_bonus_choice) content.appendChild(choicePanel(race.ability_bonus_choice, d.ability_bonus_pick));
    const sub = race && d.subrace ? (race.subraces || []).find((s) => s && s.id === d.subrace) || F.findSubrace(race, d.subrace) : null;
    const zeros = {}; A.ABILITIES.forEach((k) => { zeros[k] = 0; });
    const bonus = R.applyRacialBonus(zeros, race, sub, { ability_bonus_pick: d.ability_bonus_pick });
    if (m === 'point_buy') { pointBuyPanel(d, bonus, content); return; }
    const pool = Array.isArray(d._pool) ? d._pool : [];
    if (m === '4d6_drop_lowest') {
      const unrolled = !pool.length && A.ABILITIES.every((k) => d.stats[k] === null || d.stats[k] === undefined);
      if (unrolled) {
        content.appendChild(el('p', { text: 'Бросает 4d6, отбрасывает младший. Повторяет 6 раз.' }));
        content.appendChild(el('button', { type: 'button', class: 'btn btn--primary', id: 'wz-roll-4d6', text: 'Бросить 6×(4d6 без младшего)',
          onclick: () => { Main.updateData({ _pool: A.rollFourD6DropLowest() }); rerender(); } }));
        return;
      }
      content.appendChild(el('button', { type: 'button', class: 'btn', id: 'wz-reroll-4d6', text: 'Перебросить',
        onclick: () => { selectedChip = null; Main.updateData({ _pool: A.rollFourD6DropLowest(), stats: A.getMethodDefaults('4d6_drop_lowest').stats }); rerender(); } }));
    }
    arrayPanel(d, bonus, content);
  }

  // A race bonus that is the player's to place (the half-elf's) must be placed in full.
  function choiceMessage(d) {
    const race = R.asList(SRD.cached('races')).find((r) => r && r.id === d.race);
    const choice = race && race.ability_bonus_choice;
    if (!choice || R.choiceKeys(race, d.ability_bonus_pick).length >= choice.count) return null;
    return 'Выбери ' + R.count(choice.count, 'характеристику', 'характеристики', 'характеристик') + ' для бонуса расы +' + choice.amount + '.';
  }
  function validate(draft) {
    const d = (draft && draft.data) || {};
    return A.validateStats(d.stats, d.statsMethod, d._pool) && !choiceMessage(d);
  }
  function validateMessage(draft) {
    const d = (draft && draft.data) || {};
    return A.validateMessage(d.stats, d.statsMethod, d._pool) || choiceMessage(d);
  }

  W.Steps = W.Steps || {};
  W.Steps.step_abilities = { title: 'Характеристики', render, validate, validateMessage };
})(typeof window !== 'undefined' ? window : globalThis);
