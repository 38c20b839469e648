// Step "Класс": class cards, the starting level, the level-1 subclass and the class preview.
(function (root) {
  'use strict';
  const W = root.NymraWizard;
  const { Rules: R, SRD, Main, Progression: P, Finalize: F } = W;
  const { el, card, collapsible, line } = Main.ui;
  let classes = null;
  const LEVEL_FIELD = { label: 'Стартовый уровень', min: 1, max: 20, example: 3 };

  // Why the starting level typed into the field is refused, or null. The draft keeps the last
  // good level (`startingLevel`) and, while the field holds a refused text, that text
  // (`startingLevelText`): a redraw of the step (another class or subclass chosen), "Назад" and
  // back, or a reload show the text and its reason again, and the step is held until it is
  // mended.
  function levelRefusal(d) {
    if (!d || typeof d.startingLevelText !== 'string') return null;
    return root.NymraInput.readNumber(d.startingLevelText, LEVEL_FIELD).error || null;
  }

  function levelWord(n) { return R.plural(n, 'повышение', 'повышения', 'повышений'); }
  function levelHint(level) {
    if (level <= 1) return 'Стандартный старт. Снаряжение по «Книге игрока».';
    let text = 'Создадим персонажа 1-го уровня, затем пройдёшь ' + (level - 1) + ' ' + levelWord(level - 1) + ' уровня: хиты, увеличение характеристик, подкласс и заклинания каждого уровня.'
      + ' Черт визард не предлагает — на их уровнях он даёт увеличение характеристик; черту по договорённости с мастером впиши в лист вручную.';
    const gold = F.goldByStartingLevel(level);
    if (gold > 0) text += ' Стартовое золото по «Руководству мастера» (снаряжение по уровню): +' + gold + ' зм.';
    return text;
  }
  const readLevel = (value) => root.NymraCharacterMath.readLevel(value).value;
  function abilityNames(list, sep) {
    return (Array.isArray(list) ? list : []).map((a) => R.abilityLabel(String(a))).join(sep);
  }
  function firstSubclassLevel(cls) {
    const first = cls && Array.isArray(cls.subclasses) ? cls.subclasses[0] : null;
    return first ? Number(first.level) : null;
  }

  function preview(cls, classProg) {
    const box = el('div', { class: 'wz-preview' });
    box.appendChild(el('div', { class: 'wz-line' }, el('b', { text: cls.name_ru || cls.name_en || cls.id })));
    box.appendChild(line('Кость здоровья:', 'd' + R.hitDieOf(cls)));
    box.appendChild(line('Спасброски:', abilityNames(cls.saving_throws, ', ')));
    const armor = Array.isArray(cls.armor_proficiencies) && cls.armor_proficiencies.length ? cls.armor_proficiencies.map((a) => R.dict('ARMOR_PROF_RU', a)).join(', ') : '—';
    const weapons = Array.isArray(cls.weapon_proficiencies) && cls.weapon_proficiencies.length ? cls.weapon_proficiencies.map((a) => R.dict('WEAPON_PROF_RU', a)).join(', ') : '—';
    box.appendChild(line('Доспехи:', armor));
    box.appendChild(line('Оружие:', weapons));
    const skills = cls.skills || {};
    box.appendChild(line('Выбор навыков:', (Number(skills.choose) || 0) + ' из ' + (Array.isArray(skills.from) ? skills.from.length : 0)));
    const features = classProg && Array.isArray(classProg.features) ? classProg.features : [];
    const level1 = features.filter((f) => f && Number(f.level) === 1 && !f.upgrades);
    if (level1.length) {
      box.appendChild(el('h4', { text: 'Способности 1 уровня' }));
      level1.forEach((f) => box.appendChild(collapsible(f.name_ru || f.name_en || f.id || '?', f.description_ru || f.description_en || '(описание появится при изучении)')));
    }
    if (features.length) {
      const full = el('details', { class: 'wz-collapsible wz-full-progression' }, el('summary', { text: 'Полная прогрессия (1–20)' }));
      // The table and the cards are built from escaped parts only.
      full.appendChild(el('div', { html: P.buildProgressionTableHtml(P.buildProgressionRows(features, 20)) + P.buildFeatureCardsHtml(features, 20) }));
      box.appendChild(full);
    }
    return box;
  }

  async function render(draft, ctx) {
    classes = await SRD.getClasses();
    let progression = {};
    try { progression = await SRD.getClassProgression(); } catch (e) { progression = {}; }
    const d = draft.data || {};
    const { content } = ctx;
    content.appendChild(el('h2', { text: 'Класс' }));
    const grid = el('div', { class: 'wz-cards' });
    classes.forEach((cls) => grid.appendChild(card({
      title: cls.name_ru || cls.name_en || cls.id,
      lines: ['d' + R.hitDieOf(cls) + ' · ' + abilityNames(cls.primary_abilities, '/')],
      selected: cls.id === d.class,
      onChoose: () => {
        // Spells picked for another class would not fit the new one.
        const patch = cls.id === d.class ? { subclass: null } : { class: cls.id, subclass: null, cantripsKnownIds: [], spellsKnownIds: [] };
        Main.updateData(Object.assign({ class: cls.id }, patch));
        Main.renderStep();
      },
    })));
    content.appendChild(grid);
    const cls = classes.find((c) => c.id === d.class);
    if (!cls) return;

    const start = readLevel(d.startingLevel === undefined || d.startingLevel === null ? 1 : d.startingLevel);
    const held = levelRefusal(d);
    const hint = el('div', { class: 'wz-hint', id: 'wz-level-hint', text: levelHint(start) });
    const input = el('input', { type: 'text', inputmode: 'numeric', autocomplete: 'off', id: 'wz-starting-level', value: held ? d.startingLevelText : String(start) });
    const refusal = el('div', { class: 'wz-error-line', id: 'wz-level-error', role: 'alert', hidden: !held, text: held || '' });
    // A typed level counts once the reader takes it. A refused one stays in the field with its
    // reason, and the step is not left until the field holds a level again.
    input.addEventListener('input', () => {
      const read = root.NymraInput.readNumber(input.value, LEVEL_FIELD);
      refusal.textContent = read.error || '';
      refusal.hidden = !read.error;
      if (read.error) { Main.updateData({ startingLevelText: input.value }); return; }
      Main.updateData({ startingLevel: read.value, startingLevelText: null });
      hint.textContent = levelHint(read.value);
    });
    content.appendChild(el('div', { class: 'wz-field wz-starting-level' }, el('label', { for: 'wz-starting-level', text: 'Стартовый уровень' }), input, refusal, hint));

    const subLevel = firstSubclassLevel(cls);
    if (subLevel === 1) {
      content.appendChild(el('h3', { text: 'Подкласс (выбирается на 1 уровне)' }));
      const subs = el('div', { class: 'wz-cards wz-cards-sub' });
      cls.subclasses.forEach((s) => subs.appendChild(card({
        title: s.name_ru || s.name_en || s.id,
        lines: [el('div', { class: 'wz-card-desc', text: s.description_ru || s.description_en || '' })],
        selected: s.id === d.subclass,
        onChoose: () => { Main.updateData({ subclass: s.id }); Main.renderStep(); },
      })));
      content.appendChild(subs);
    } else if (subLevel !== null) {
      content.appendChild(el('div', { class: 'wz-banner', text: 'Подкласс выберется при достижении ' + cls.subclasses[0].level + ' уровня.' }));
    }
    content.appendChild(preview(cls, progression[cls.id]));
  }

  function validateMessage(draft) {
    const d = (draft && draft.data) || {};
    if (!d.class) return 'Сначала выбери класс.';
    const refused = levelRefusal(d);
    if (refused) return refused;
    const cls = (classes || []).find((c) => c.id === d.class);
    if (cls && firstSubclassLevel(cls) === 1 && !d.subclass) return 'У этого класса подкласс выбирается на 1 уровне — выбери один, чтобы продолжить.';
    return null;
  }

  W.Steps = W.Steps || {};
  W.Steps.step_class = { title: 'Класс', render, validate: (d) => validateMessage(d) === null, validateMessage, levelHint, readLevel };
})(typeof window !== 'undefined' ? window : globalThis);
