// Level-up step "Хиты": average or a rolled hit die, with a preview of the new maximum.
(function (root) {
  'use strict';
  const W = root.NymraWizard;
  const { Rules: R, SRD, Main, LevelupRules: LR, Finalize: F } = W;
  const { el } = Main.ui;

  // The modifier of the constitution the sheet counts (a stored 99 as 30), as the apply takes it.
  const conMod = () => R.statMod(F.storedScore(Main.getAnchorCharacter(), 'CON'));
  // The gain of the level, racial hit points per level included (as the apply adds them).
  function gainOf(hp, die, bonus) {
    try { return LR.hpAtLevel({ method: hp.method, die, conMod: conMod(), rollResult: hp.rollResult }) + bonus; } catch (e) { return null; }
  }

  async function render(draft, ctx) {
    const { content } = ctx;
    const cls = (await SRD.getClasses()).find((c) => c && c.id === draft.forClassId);
    const die = R.hitDieOf(cls);
    const anchor = Main.getAnchorCharacter() || {};
    let bonus = 0;
    try {
      const { race, subrace } = await F.raceOf(anchor);
      bonus = W.Grants.hpPerLevel(race, subrace, Main.levelupSubclass(draft), draft.toLevel);
    } catch (e) { console.warn('wizard: races not loaded', e); }
    const hp = () => Main.getDraft().hp || { method: 'average', rollResult: null };
    content.appendChild(el('h2', { text: 'Хиты' }));
    content.appendChild(el('p', { class: 'wz-hint', text: 'Используется текущий модификатор Телосложения (' + R.signed(conMod()) + ').' }));
    const avg = el('input', { type: 'radio', name: 'wz-hp-method', value: 'average', id: 'wz-hp-average' });
    const roll = el('input', { type: 'radio', name: 'wz-hp-method', value: 'roll', id: 'wz-hp-roll' });
    avg.checked = hp().method !== 'roll';
    roll.checked = hp().method === 'roll';
    const avgGain = gainOf({ method: 'average' }, die, bonus);
    content.appendChild(el('label', { class: 'wz-radio' }, avg, ' Среднее (', el('b', { text: '+' + avgGain }), ') — рекомендуется'));
    content.appendChild(el('label', { class: 'wz-radio' }, roll, ' Бросить d' + die));
    const result = el('div', { class: 'wz-roll-result', id: 'wz-roll-result' });
    const rollBtn = el('button', { type: 'button', class: 'btn', id: 'wz-roll-hp', text: 'Бросить d' + die });
    const rollBlock = el('div', { class: 'wz-roll-block' }, rollBtn, result);
    const previewLine = el('div', { class: 'wz-preview-line', id: 'wz-hp-preview' });
    content.appendChild(rollBlock);
    content.appendChild(previewLine);
    const was = F.storedVitals(anchor.combat);
    const redraw = () => {
      const h = hp();
      rollBlock.hidden = h.method !== 'roll';
      result.textContent = typeof h.rollResult === 'number' ? 'Результат: ' + h.rollResult + ' → +' + gainOf(h, die, bonus) : 'Ещё не брошено';
      const gain = gainOf(h, die, bonus);
      const grown = gain === null ? null : F.grownHp(was, gain);
      previewLine.textContent = grown === null ? 'Брось d' + die + ' для предпросмотра новых хитов.'
        : 'Новый максимум хитов: ' + was.hp.max + ' → ' + grown.max + '. Текущие: ' + was.hp.cur + ' → ' + grown.current + '.';
    };
    const setMethod = (m) => {
      const h = hp();
      Main.handleChange({ hp: { method: m, rollResult: m === 'average' ? null : h.rollResult } });
      redraw();
    };
    avg.addEventListener('change', () => avg.checked && setMethod('average'));
    roll.addEventListener('change', () => roll.checked && setMethod('roll'));
    rollBtn.addEventListener('click', () => {
      Main.handleChange({ hp: { method: 'roll', rollResult: LR.rollHitDie(die) } });
      redraw();
    });
    redraw();
  }

  function validateMessage(draft) {
    const hp = (draft && draft.hp) || {};
    if (hp.method === 'average') return null;
    if (hp.method === 'roll') return typeof hp.rollResult === 'number' ? null : 'Кинь кость здоровья кнопкой [Бросить], чтобы зафиксировать результат.';
    return 'Выбери способ определения хитов: среднее или бросок.';
  }

  W.Steps = W.Steps || {};
  W.Steps.step_hp = { title: 'Хиты', render, validate: (d) => validateMessage(d) === null, validateMessage };
})(typeof window !== 'undefined' ? window : globalThis);
