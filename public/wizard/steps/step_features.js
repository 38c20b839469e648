// Level-up step "Умения": the features this level brings.
(function (root) {
  'use strict';
  const W = root.NymraWizard;
  const { SRD, Main, LevelupRules: LR } = W;
  const { el } = Main.ui;
  const RECOVERY = { short_rest: 'короткий отдых', long_rest: 'длинный отдых', dawn: 'рассвет', none: 'без восстановления' };

  function currentSubclass(draft) {
    if (draft.subclass) return draft.subclass;
    const a = Main.getAnchorCharacter();
    const entry = a && a.identity && Array.isArray(a.identity.classes) ? a.identity.classes[0] : null;
    return (entry && entry.subclass) || null;
  }

  async function render(draft, ctx) {
    const { content } = ctx;
    const prog = await SRD.getClassProgression();
    const anchor = Main.getAnchorCharacter() || {};
    const ctx2 = { level: draft.toLevel, stats: W.Finalize.statsAfterAsi(anchor.stats, draft.asi) };
    const feats = LR.newFeaturesAtLevel(prog[draft.forClassId], currentSubclass(draft), draft.toLevel, { ctx: ctx2 });
    content.appendChild(el('h2', { text: 'Новые умения на уровне ' + draft.toLevel }));
    if (!feats.length) content.appendChild(el('p', { text: 'На этом уровне новых умений у класса нет.' }));
    feats.forEach((f) => {
      const box = el('div', { class: 'wz-feature' }, el('h3', { text: f.name }), el('div', { class: 'wz-feature-desc', text: f.description }));
      if (f.uses) {
        const r = f.uses.recovery;
        const label = r === undefined || r === null || r === '' ? '—' : (RECOVERY[r] || String(r));
        box.appendChild(el('div', {}, el('b', { text: 'Использований:' }), ' ' + f.uses.max + ' (восстановление: ' + label + ')'));
      }
      content.appendChild(box);
    });
    content.appendChild(el('p', { class: 'wz-hint', text: 'Список добавится в лист как есть. Выборы внутри умений (стиль / маневры / инвокации / заклинания) добавь в листе вручную.' }));
  }

  W.Steps = W.Steps || {};
  W.Steps.step_features = { title: 'Умения', render, validate: () => true };
})(typeof window !== 'undefined' ? window : globalThis);
