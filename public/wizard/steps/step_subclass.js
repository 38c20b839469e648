// Level-up step "Архетип": the subclass taken at this level.
(function (root) {
  'use strict';
  const W = root.NymraWizard;
  const { SRD, Main, LevelupRules: LR } = W;
  const { el } = Main.ui;

  function cut(text, n) { const s = String(text || ''); return s.length > n ? s.slice(0, n - 1) + '…' : s; }

  async function render(draft, ctx) {
    const { content } = ctx;
    const prog = await SRD.getClassProgression();
    const classProg = prog[draft.forClassId];
    const subs = classProg && classProg.subclasses && typeof classProg.subclasses === 'object' ? classProg.subclasses : null;
    if (!subs) {
      content.appendChild(el('h2', { text: 'Архетип' }));
      content.appendChild(el('div', { class: 'wz-error-line', text: 'Данных по подклассам для ' + draft.forClassId + ' в class_progression.json нет.' }));
      return;
    }
    content.appendChild(el('h2', { text: 'Выбор архетипа' }));
    content.appendChild(el('p', { class: 'wz-hint', text: 'Только подклассы «Книги игрока». Изменить выбор позже можно вручную в листе.' }));
    const grid = el('div', { class: 'wz-cards' });
    const cards = [];
    Object.keys(subs).forEach((id) => {
      const sub = subs[id] || {};
      const feats = LR.newFeaturesAtLevel({ features: [], subclasses: { [id]: sub } }, id, draft.toLevel);
      const body = feats.length
        ? el('ul', { class: 'wz-list' }, ...feats.map((f) => el('li', {}, el('b', { text: f.name + '.' }), ' ' + cut(f.description, 220))))
        : el('div', { class: 'wz-muted', text: 'Особенностей этого уровня нет.' });
      const card = el('div', { class: 'wz-card' + (draft.subclass === id ? ' selected' : ''), tabindex: '0', role: 'button', dataset: { subclass: id } },
        el('div', { class: 'wz-card-title', text: sub.name_ru || id }), body);
      const choose = () => {
        // Picks that came with the subclass left (the skills of its grant, the spells of its
        // own list) do not carry over to another.
        const was = Main.getDraft().subclass || null;
        const patch = { subclass: id };
        if (was && was !== id) {
          patch.skillPicks = [];
          patch.subclassCantripPick = null;
          patch.land = null;
          if (!W.SpellsPicker.sameSpellSource(classProg, draft.forClassId, was, id)) Object.assign(patch, { cantripsKnownIds: [], spellsKnownIds: [] });
        }
        Main.handleChange(patch);
        cards.forEach((c) => c.classList.toggle('selected', c === card));
      };
      card.addEventListener('click', choose);
      card.addEventListener('keydown', (e) => { if (e.key === 'Enter' || e.key === ' ') { e.preventDefault(); choose(); } });
      cards.push(card);
      grid.appendChild(card);
    });
    content.appendChild(grid);
  }

  function validateMessage(draft) { return draft && draft.subclass ? null : 'Выбери архетип (подкласс), чтобы продолжить.'; }

  W.Steps = W.Steps || {};
  W.Steps.step_subclass = { title: 'Архетип', render, validate: (d) => validateMessage(d) === null, validateMessage };
})(typeof window !== 'undefined' ? window : globalThis);
