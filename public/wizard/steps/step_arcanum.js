// Level-up step "Арканум": the spell each class feature of this level gives (a warlock's
// mystic arcanum: one spell of the 6th, 7th, 8th and 9th circle from the class's list, cast
// without a slot once between long rests), and those an older character never chose.
(function (root) {
  'use strict';
  const W = root.NymraWizard;
  const { Rules: R, SRD, Main, SpellsPicker: SP } = W;
  const { el } = Main.ui;

  async function missing(draft) {
    const classProg = (await SRD.getClassProgression())[draft.forClassId] || null;
    return SP.missingFeatureSpells(Main.getAnchorCharacter(), classProg, Number(draft.toLevel));
  }


  function picksOf(draft) {
    return draft && draft.featureSpellPicks && typeof draft.featureSpellPicks === 'object' ? draft.featureSpellPicks : {};
  }

  const nameOf = (s) => s.name_ru || s.name_en || s.id;

  async function render(draft, ctx) {
    const { content } = ctx;
    content.appendChild(el('h2', { text: 'Таинственный арканум' }));
    content.appendChild(el('p', { class: 'wz-hint', text: 'Заклинание арканума творится без ячейки один раз между длинными отдыхами; в листе у него своя отметка использования.' }));
    const wanted = await missing(draft);
    let area;
    try { area = R.asList(await SRD.loadFile('spells')); } catch (e) {
      content.appendChild(el('p', { class: 'wz-warn', text: 'Не удалось загрузить список заклинаний: ' + Main.errorText(e) + '.' }));
      return;
    }
    const listId = SP.spellListOf(draft.forClassId, Main.levelupSubclass(draft));
    const collator = new Intl.Collator('ru');
    const picks = picksOf(draft);
    for (const pick of wanted) {
      const box = el('div', { class: 'wz-spell-section wz-arcanum', dataset: { circle: String(pick.level) } }, el('h3', { text: pick.name }));
      if (pick.featureLevel < Number(draft.toLevel)) box.appendChild(el('p', { class: 'wz-hint', text: 'Этот арканум персонаж получил раньше, но заклинание не было выбрано.' }));
      area.filter((s) => s.level === pick.level && Array.isArray(s.classes) && s.classes.includes(listId))
        .sort((a, b) => collator.compare(nameOf(a), nameOf(b)))
        .forEach((s) => {
          const radio = el('input', { type: 'radio', name: 'wz-arcanum-' + pick.level, dataset: { spell: s.id } });
          radio.checked = picks[pick.level] === s.id;
          radio.addEventListener('change', () => {
            Main.handleChange((d) => Object.assign({}, d, { featureSpellPicks: Object.assign({}, picksOf(d), { [pick.level]: s.id }) }));
          });
          box.appendChild(el('label', { class: 'wz-spell-row' }, radio, ' ', el('span', { class: 'wz-spell-name', text: nameOf(s) }),
            el('span', { class: 'wz-muted', text: ' ' + root.NymraSpellMetaI18n.schoolLabel(s.school) }),
            el('div', { class: 'wz-spell-desc', text: SP.shortDescription(s) })));
        });
      content.appendChild(box);
    }
  }

  async function validateAsync(draft) {
    const picks = picksOf(draft);
    const lacking = (await missing(draft)).filter((p) => typeof picks[p.level] !== 'string');
    return lacking.length ? { ok: false, message: lackingText(lacking.map((p) => p.level)) } : { ok: true };
  }

  // The gate's reason for the circles still without a spell: «…6-го круга» for one, «…6-го,
  // 7-го и 8-го кругов» for several.
  function lackingText(circles) {
    const ordinals = circles.map((n) => n + '-го');
    const list = ordinals.length > 1 ? ordinals.slice(0, -1).join(', ') + ' и ' + ordinals.at(-1) : ordinals[0];
    return ordinals.length > 1 ? 'Выбери заклинания арканума ' + list + ' кругов.' : 'Выбери заклинание арканума ' + list + ' круга.';
  }

  W.Steps = W.Steps || {};
  W.Steps.step_arcanum = { title: 'Арканум', render, validate: () => true, validateAsync, lackingText };
})(typeof window !== 'undefined' ? window : globalThis);
