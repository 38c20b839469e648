// Level-up step "ASI": +2 to one ability or +1 to two, never above 20.
(function (root) {
  'use strict';
  const W = root.NymraWizard;
  const { Rules: R, Main, LevelupRules: LR } = W;
  const { el } = Main.ui;
  const LABELS = R.ABILITY_LABELS;
  const ERRORS = { cap_20: 'Одна из характеристик превысит 20.', must_differ: 'Характеристики должны быть разными.', need_two: 'Выбери две характеристики.',
    invalid_ability: 'Недопустимая характеристика.', missing_stat: 'Не хватает данных по характеристикам персонажа.' };
  const REASONS = { need_two: 'Выбери две характеристики для +1/+1.', must_differ: 'Выбери две РАЗНЫЕ характеристики для +1/+1.',
    cap_20: 'Характеристика не может стать выше 20 — выбери другую.', invalid_ability: 'Выбери характеристику для увеличения.', missing_stat: 'Выбери характеристику для увеличения.' };

  // The stored bases as the sheet reads them ("14" as 14, 99 as 30), as the apply raises them.
  function scores() {
    const a = Main.getAnchorCharacter();
    return W.Finalize.storedBases(a && a.stats);
  }
  // The scores the sheet counts (the bases with their bonuses) before and after the increase:
  // the modifiers shown come from these, as on the sheet.
  function countedScores(asi) {
    const a = Main.getAnchorCharacter() || {};
    const F = W.Finalize;
    return { before: F.storedScores(a), after: F.storedScores(Object.assign({}, a, { stats: F.statsAfterAsi(a.stats, asi) })) };
  }
  function chosen(asi) {
    if (!asi) return [];
    if (asi.type === 'plus2') return asi.ability ? [asi.ability] : [];
    return Array.isArray(asi.abilities) ? asi.abilities.slice() : [];
  }

  async function render(draft, ctx) {
    const { content } = ctx;
    if (!draft.asi) Main.handleChange({ asi: { type: 'plus2', ability: 'STR' } });
    const asi = () => Main.getDraft().asi;
    content.appendChild(el('h2', { text: 'Увеличение характеристик' }));
    content.appendChild(el('p', { class: 'wz-hint', text: 'Повысь одну характеристику на +2 или две разные на +1. Максимум — 20.' }));
    const modeBtn = (type, label) => el('button', { type: 'button', class: 'wz-asi-mode', dataset: { type }, text: label });
    const b2 = modeBtn('plus2', '+2 в одну'); const b11 = modeBtn('plus1plus1', '+1 +1 в две');
    content.appendChild(el('div', { class: 'wz-tabs' }, b2, b11));
    const cards = el('div', { class: 'wz-asi-cards' });
    const message = el('div', { class: 'wz-asi-message', id: 'wz-asi-message' });
    content.appendChild(cards);
    content.appendChild(message);

    const redraw = () => {
      const a = asi(); const s = scores(); const picked = chosen(a);
      const counted = countedScores(a);
      const inc = a.type === 'plus2' ? 2 : 1;
      [b2, b11].forEach((b) => { const on = b.dataset.type === a.type; b.classList.toggle('pressed', on); b.setAttribute('aria-pressed', on ? 'true' : 'false'); });
      cards.textContent = '';
      R.ABILITY_KEYS.forEach((k) => {
        const cur = s[k];
        const on = picked.includes(k);
        const next = on ? cur + inc : cur;
        const card = el('button', { type: 'button', class: 'wz-asi-card' + (on ? ' on' : '') + (cur + inc > 20 ? ' bad' : ''), dataset: { ability: k },
          disabled: a.type === 'plus1plus1' && picked.length >= 2 && !on },
        el('div', { class: 'wz-asi-name', text: LABELS[k] }),
        el('div', { class: 'wz-asi-score' }, String(cur), on ? el('span', { class: 'wz-asi-arrow', text: ' → ' + next }) : null),
        el('div', { class: 'wz-muted', text: 'мод. ' + R.signed(R.statMod((on ? counted.after : counted.before)[k])) }));
        card.addEventListener('click', () => {
          const cur2 = asi();
          if (cur2.type === 'plus2') Main.handleChange({ asi: { type: 'plus2', ability: k } });
          else {
            const list = chosen(cur2);
            const nextList = list.includes(k) ? list.filter((x) => x !== k) : (list.length < 2 ? list.concat(k) : list);
            Main.handleChange({ asi: { type: 'plus1plus1', abilities: nextList } });
          }
          redraw();
        });
        cards.appendChild(card);
      });
      const check = LR.validateAsi(a, s);
      if (!check.ok) {
        message.className = 'wz-asi-message wz-error-line';
        message.textContent = ERRORS[check.reason] || 'Ошибка: ' + check.reason;
      } else if (a.type === 'plus2') {
        const v = s[a.ability];
        message.className = 'wz-asi-message';
        const mods = [counted.before, counted.after].map((scoresOf) => R.signed(R.statMod(scoresOf[a.ability])));
        message.textContent = LABELS[a.ability] + ' ' + v + ' → ' + (v + 2) + ' (мод ' + mods[0] + '→' + mods[1] + ')';
      } else {
        message.className = 'wz-asi-message';
        message.textContent = picked.length < 2 ? 'Выбери две характеристики.' : picked.map((k) => LABELS[k] + ': ' + s[k] + '→' + (s[k] + 1)).join('; ') + '.';
      }
    };
    b2.addEventListener('click', () => {
      const a = asi();
      Main.handleChange({ asi: { type: 'plus2', ability: a.type === 'plus2' && a.ability ? a.ability : 'STR' } });
      redraw();
    });
    b11.addEventListener('click', () => {
      const a = asi();
      let list = chosen(a).slice(0, 2);
      if (list.length === 1) list.push(list[0] === 'STR' ? 'DEX' : 'STR');
      if (!list.length) list = ['STR', 'DEX'];
      Main.handleChange({ asi: { type: 'plus1plus1', abilities: list } });
      redraw();
    });
    redraw();
  }

  function validateMessage(draft) {
    const check = LR.validateAsi(draft && draft.asi, scores());
    if (check.ok) return null;
    return REASONS[check.reason] || 'Заверши выбор увеличения характеристик, чтобы продолжить.';
  }

  W.Steps = W.Steps || {};
  W.Steps.step_asi = { title: 'Увеличение характеристик', render, validate: (d) => validateMessage(d) === null, validateMessage };
})(typeof window !== 'undefined' ? window : globalThis);
