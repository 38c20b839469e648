// Step "Предыстория": background cards and a preview of its skills, tools, feature and kit.
(function (root) {
  'use strict';
  const W = root.NymraWizard;
  const { Rules: R, SRD, Main } = W;
  const { el, card, collapsible, line } = Main.ui;

  const translateItem = R.fallbackItemName;
  function translateTool(id) { return R.dict('TOOLS_RU', id); }
  function languageChoice(langs) {
    if (typeof langs === 'number') return langs;
    if (langs && typeof langs === 'object' && typeof langs.choose === 'number') return langs.choose;
    return 0;
  }

  async function render(draft, ctx) {
    const [backgrounds, skills] = await Promise.all([SRD.getBackgrounds(), SRD.getSkills()]);
    const d = draft.data || {};
    const { content } = ctx;
    content.appendChild(el('h2', { text: 'Предыстория' }));
    const grid = el('div', { class: 'wz-cards' });
    backgrounds.forEach((bg) => grid.appendChild(card({
      title: bg.name_ru || bg.name_en || bg.id, selected: bg.id === d.background,
      onChoose: () => { Main.updateData({ background: bg.id }); Main.renderStep(); },
    })));
    content.appendChild(grid);
    const bg = backgrounds.find((b) => b.id === d.background);
    if (!bg) return;
    const box = el('div', { class: 'wz-preview' });
    box.appendChild(el('div', { class: 'wz-line' }, el('b', { text: bg.name_ru || bg.name_en || bg.id })));
    if (Array.isArray(bg.skills) && bg.skills.length) {
      box.appendChild(line('Владения навыками:', bg.skills.map((id) => {
        const s = skills.find((x) => x.id === id);
        return (s && (s.name_ru || s.name_en)) || id;
      }).join(', ')));
    }
    if (Array.isArray(bg.tools) && bg.tools.length) box.appendChild(line('Инструменты:', bg.tools.map(translateTool).join(', ')));
    const langs = languageChoice(bg.languages);
    if (langs) box.appendChild(line('Языки:', 'на выбор ' + langs));
    if (bg.feature) {
      const f = bg.feature;
      box.appendChild(el('h4', { text: 'Способность предыстории' }));
      box.appendChild(collapsible(f.name_ru || f.name_en || f.name || '?', f.description_ru || f.description_en || '(нет описания)'));
    }
    if (Array.isArray(bg.equipment) && bg.equipment.length) {
      box.appendChild(el('h4', { text: 'Стартовое снаряжение' }));
      const ul = el('ul', { class: 'wz-list' });
      bg.equipment.forEach((it) => {
        if (!it) return;
        ul.appendChild(el('li', { text: R.kitItemText(it, translateItem) }));
      });
      box.appendChild(ul);
    }
    content.appendChild(box);
  }

  function validateMessage(draft) {
    return draft && draft.data && draft.data.background ? null : 'Выбери предысторию, чтобы продолжить.';
  }

  W.Steps = W.Steps || {};
  W.Steps.step_background = { title: 'Предыстория', render, validate: (d) => validateMessage(d) === null, validateMessage, translateItem, translateTool };
})(typeof window !== 'undefined' ? window : globalThis);
