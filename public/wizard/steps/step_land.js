// Level-up step "Местность": the land where a druid joined the Circle of the Land, asked with the
// circle (or at the next level-up of a druid stored without one). Its circle spells follow it.
(function (root) {
  'use strict';
  const W = root.NymraWizard;
  const { Rules: R, SRD, Main } = W;
  const { el, card } = Main.ui;


  // The land's circle spells by the level that brings them, as one line of names.
  function spellsLine(rows, land, byId) {
    return rows.filter((r) => r && r.land === land).sort((a, b) => a.level - b.level)
      .map((r) => r.level + ': ' + r.spells.map((id) => (byId.get(id) ? byId.get(id).name_ru || byId.get(id).name_en : id)).join(', ')).join('; ');
  }

  async function render(draft, ctx) {
    const { content } = ctx;
    const classes = await SRD.getClasses();
    const subclass = Main.levelupSubclass(draft);
    const lands = R.subclassLands(classes, draft.forClassId, subclass);
    content.appendChild(el('h2', { text: 'Местность круга' }));
    const entry = root.NymraCharacterMath.firstClass(Main.getAnchorCharacter()) || {};
    const stored = entry.subclass === subclass && subclass;
    content.appendChild(el('p', { class: 'wz-hint', text: stored
      ? 'У персонажа не записана местность, где он вступил в круг, — без неё заклинания круга не приходят. Выбери её сейчас.'
      : 'Выбери местность, где персонаж вступил в круг: на 3, 5, 7 и 9 уровнях она даёт заклинания круга, всегда подготовленные и не входящие в предел.' }));
    const sub = ((await SRD.getClassProgression())[draft.forClassId] || {}).subclasses;
    const rows = sub && sub[subclass] && Array.isArray(sub[subclass].always_prepared) ? sub[subclass].always_prepared : [];
    let byId = new Map();
    try { byId = new Map(R.asList(await SRD.loadFile('spells')).map((s) => [s.id, s])); } catch (e) { /* ids stand in for names */ }
    const grid = el('div', { class: 'wz-cards wz-lands' });
    lands.forEach((land) => grid.appendChild(card({
      title: land.name_ru || land.name_en || land.id,
      lines: [el('div', { class: 'wz-card-desc', text: 'Уровни ' + spellsLine(rows, land.id, byId) })],
      selected: draft.land === land.id,
      onChoose: () => { Main.handleChange({ land: land.id }); Main.renderStep(); },
    })));
    content.appendChild(grid);
  }

  function validateMessage(draft) {
    const lands = R.subclassLands(SRD.cached('classes'), draft && draft.forClassId, Main.levelupSubclass(draft));
    return lands.some((l) => l.id === (draft && draft.land)) ? null : 'Выбери местность круга, чтобы продолжить.';
  }

  W.Steps = W.Steps || {};
  W.Steps.step_land = { title: 'Местность', render, validate: (d) => validateMessage(d) === null, validateMessage };
})(typeof window !== 'undefined' ? window : globalThis);
