// Step "Навыки": exactly N class skills; background skills are given and locked.
(function (root) {
  'use strict';
  const W = root.NymraWizard;
  const { Rules: R, SRD, Main } = W;
  const { el } = Main.ui;

  const SKILL_HINTS = {
    acrobatics: 'Удержать баланс, перекатиться, проскользнуть.', animal_handling: 'Успокоить или направить животное.',
    arcana: 'Знание заклинаний, артефактов, планов.', athletics: 'Лазание, прыжки, плавание, толчки.',
    deception: 'Соврать словом или мимикой.', history: 'Знание событий, легенд, империй.', insight: 'Понять намерения и эмоции.',
    intimidation: 'Запугать угрозой или поведением.', investigation: 'Дедукция, поиск улик, разбор тайн.',
    medicine: 'Стабилизировать раненого, диагноз.', nature: 'Знание растений, животных, погоды.',
    perception: 'Заметить детали зрением, слухом, обонянием.', performance: 'Музыка, танец, актёрство.',
    persuasion: 'Убедить искренне, без давления.', religion: 'Знание божеств, обрядов, нежити.',
    sleight_of_hand: 'Ловкость рук: украсть, спрятать, подменить.', stealth: 'Скрытое перемещение и пряталки.',
    survival: 'Следы, путь, охота, выживание.',
  };

  function choose(cls) { return Number(cls && cls.skills && cls.skills.choose) || 0; }

  async function render(draft, ctx) {
    const d = draft.data || {};
    const [skills, cls, bg] = await Promise.all([SRD.getSkills(), SRD.getClass(d.class), SRD.getBackground(d.background)]);
    const n = choose(cls);
    const allowed = cls && cls.skills && Array.isArray(cls.skills.from) ? cls.skills.from : [];
    const given = bg && Array.isArray(bg.skills) ? bg.skills : [];
    let picks = Array.isArray(d.skillProficiencies) ? d.skillProficiencies.slice() : [];
    const { content } = ctx;
    content.appendChild(el('h2', { text: 'Навыки' }));
    content.appendChild(el('p', {}, 'Выбери ', el('b', { text: String(n) }), ' навыков из списка класса. Навыки от предыстории отмечены и не считаются.'));
    const counter = el('div', { class: 'wz-counter', id: 'wz-skill-counter' });
    const drawCounter = () => { counter.textContent = 'Выбрано класс-навыков: ' + picks.length + ' из ' + n; };
    const list = el('div', { class: 'wz-skill-list' });
    skills.forEach((sk) => {
      const fromBg = given.includes(sk.id);
      const picked = picks.includes(sk.id);
      const box = el('input', { type: 'checkbox', dataset: { skill: sk.id } });
      box.checked = fromBg || picked;
      // A pick that the class no longer allows stays ticked but can be unticked.
      box.disabled = fromBg || (!allowed.includes(sk.id) && !picked);
      box.addEventListener('change', () => {
        if (box.checked) {
          if (picks.length >= n) { box.checked = false; return; }
          picks = picks.concat(sk.id);
        } else {
          picks = picks.filter((x) => x !== sk.id);
        }
        Main.updateData({ skillProficiencies: picks });
        drawCounter();
      });
      const short = R.dict('ABILITY_RU_SHORT', String(sk.ability || '').slice(0, 3).toUpperCase());
      list.appendChild(el('label', { class: 'wz-skill' + (box.disabled ? ' locked' : '') }, box, ' ',
        el('span', { class: 'wz-skill-name', text: sk.name_ru || sk.name_en || sk.id }), ' (' + short + ')',
        fromBg ? el('span', { class: 'wz-tag', text: 'от предыстории' }) : null,
        el('span', { class: 'wz-muted wz-skill-hint', text: SKILL_HINTS[sk.id] || '' })));
    });
    content.appendChild(list);
    drawCounter();
    content.appendChild(counter);
  }

  async function validateAsync(draft) {
    const d = (draft && draft.data) || {};
    const cls = d.class ? await SRD.getClass(d.class) : null;
    if (!cls) return { ok: true };
    const n = choose(cls);
    const picks = Array.isArray(d.skillProficiencies) ? d.skillProficiencies.length : 0;
    if (picks === n) return { ok: true };
    if (picks < n) return { ok: false, message: 'Выбери ещё ' + (n - picks) + ' навык(ов) из списка класса.' };
    return { ok: false, message: 'Выбрано слишком много — должно быть ровно ' + n + '.' };
  }

  W.Steps = W.Steps || {};
  W.Steps.step_skills = {
    title: 'Навыки', render, validateAsync,
    validate: (draft) => Array.isArray(draft && draft.data && draft.data.skillProficiencies),
    SKILL_HINTS,
  };
})(typeof window !== 'undefined' ? window : globalThis);
