// Step "Навыки": exactly N class skills; background and race skills are given and locked, a
// race that lets the player choose skills (the half-elf) has its own picks below, and so do the
// tools a class leaves to the player (the monk's, the bard's, the artificer's), less the tools
// the character has already from its class, background, race or subclass.
(function (root) {
  'use strict';
  const W = root.NymraWizard;
  const { Rules: R, SRD, Main, Grants: G, Finalize: F } = W;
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

  // The picks after a tick (null when the list is full) or an untick.
  function toggled(list, id, on, max) {
    if (!on) return list.filter((x) => x !== id);
    return list.length >= max ? null : list.concat(id);
  }

  function choose(cls) { return Number(cls && cls.skills && cls.skills.choose) || 0; }
  const skillWord = (n) => R.plural(n, 'навык', 'навыка', 'навыков');

  // Everything the step needs to count: the class's list, the skills given without a choice
  // (background, race), the race's number of free picks, and the picks as they count now
  // (a pick that is given anyway, or that the class does not offer, does not count); the
  // class's tool choices without the tools given anyway (`tools`, a class-like record).
  async function situation(d) {
    const [skills, cls, bg, race] = await Promise.all([SRD.getSkills(), SRD.getClass(d.class), SRD.getBackground(d.background), d.race ? SRD.getRace(d.race) : null]);
    const rg = G.raceGrants(race, race ? F.findSubrace(race, d.subrace) : null);
    const allowed = cls && cls.skills && Array.isArray(cls.skills.from) ? cls.skills.from : [];
    const fromBg = bg && Array.isArray(bg.skills) ? bg.skills : [];
    const given = fromBg.concat(rg.skills.filter((s) => !fromBg.includes(s)));
    const raceN = rg.skillChoice;
    const racePicks = (Array.isArray(d.raceSkillPicks) ? d.raceSkillPicks : []).filter((s) => !given.includes(s)).slice(0, raceN);
    const picks = (Array.isArray(d.skillProficiencies) ? d.skillProficiencies : []).filter((s) => allowed.includes(s) && !given.includes(s) && !racePicks.includes(s));
    const tools = G.offeredToolChoices(cls, G.givenTools(cls, bg, rg, d.raceToolPick, G.subclassGrants(d.subclass || null, 1)));
    return { skills, cls, n: choose(cls), allowed, fromBg, given, raceN, racePicks, picks, race, tools };
  }

  async function render(draft, ctx) {
    const d = draft.data || {};
    const s = await situation(d);
    const { skills, n, allowed, fromBg, given, raceN } = s;
    let { picks, racePicks } = s;
    const storedPicks = Array.isArray(d.skillProficiencies) ? d.skillProficiencies : [];
    const storedRace = Array.isArray(d.raceSkillPicks) ? d.raceSkillPicks : [];
    // Picks that a later background or race gives anyway are freed for another choice.
    if (picks.length !== storedPicks.length || racePicks.length !== storedRace.length) {
      Main.updateData({ skillProficiencies: picks, raceSkillPicks: racePicks });
    }
    const { content } = ctx;
    content.appendChild(el('h2', { text: 'Навыки' }));
    content.appendChild(el('p', {}, 'Выбери ', el('b', { text: String(n) }), ' ' + skillWord(n) + ' из списка класса. Навыки от предыстории и расы отмечены и не считаются.'));
    const counter = el('div', { class: 'wz-counter', id: 'wz-skill-counter' });
    const raceCounter = el('div', { class: 'wz-counter', id: 'wz-race-skill-counter' });
    const drawCounters = () => {
      counter.textContent = 'Выбрано класс-навыков: ' + picks.length + ' из ' + n;
      raceCounter.textContent = 'Выбрано навыков расы: ' + racePicks.length + ' из ' + raceN;
    };
    const raceName = (s.race && (s.race.name_ru || s.race.name_en)) || '';
    const row = (sk, box, tag) => {
      const short = R.dict('ABILITY_RU_SHORT', String(sk.ability || '').slice(0, 3).toUpperCase());
      return el('label', { class: 'wz-skill' + (box.disabled ? ' locked' : '') }, box, ' ',
        el('span', { class: 'wz-skill-name', text: sk.name_ru || sk.name_en || sk.id }), ' (' + short + ')',
        tag, el('span', { class: 'wz-muted wz-skill-hint', text: SKILL_HINTS[sk.id] || '' }));
    };
    // Where a skill ticked in the class list comes from when it is not a class pick.
    const sourceOf = (id) => (fromBg.includes(id) ? 'от предыстории' : (given.includes(id) || racePicks.includes(id) ? 'от расы' : ''));
    const boxes = [];
    const tags = [];
    const raceBoxes = [];
    // Locks follow the other list: a skill ticked in one list cannot be ticked in the other;
    // a race pick shows in the class list ticked and tagged as the race's.
    const relock = () => {
      boxes.forEach((b) => { const id = b.dataset.skill; if (!given.includes(id)) b.disabled = racePicks.includes(id) || (!allowed.includes(id) && !picks.includes(id)); b.checked = given.includes(id) || picks.includes(id) || racePicks.includes(id); });
      tags.forEach((t, i) => { t.textContent = sourceOf(boxes[i].dataset.skill); t.hidden = !t.textContent; });
      raceBoxes.forEach((b) => { const id = b.dataset.raceSkill; b.disabled = given.includes(id) || picks.includes(id); b.checked = given.includes(id) || racePicks.includes(id) || picks.includes(id); });
    };
    const list = el('div', { class: 'wz-skill-list' });
    skills.forEach((sk) => {
      const box = el('input', { type: 'checkbox', dataset: { skill: sk.id } });
      box.disabled = given.includes(sk.id);
      box.addEventListener('change', () => {
        const next = toggled(picks, sk.id, box.checked, n);
        if (!next) { box.checked = false; return; }
        picks = next;
        Main.updateData({ skillProficiencies: picks });
        relock();
        drawCounters();
      });
      boxes.push(box);
      tags.push(el('span', { class: 'wz-tag' }));
      list.appendChild(row(sk, box, tags[tags.length - 1]));
    });
    content.appendChild(list);
    content.appendChild(counter);
    if (raceN > 0) {
      content.appendChild(el('h3', { text: 'Навыки расы' + (raceName ? ' (' + raceName + ')' : '') }));
      content.appendChild(el('p', {}, 'Выбери ', el('b', { text: String(raceN) }), ' ' + skillWord(raceN) + ' — любые, кроме уже отмеченных.'));
      const rlist = el('div', { class: 'wz-skill-list wz-race-skills' });
      skills.forEach((sk) => {
        const box = el('input', { type: 'checkbox', dataset: { raceSkill: sk.id } });
        box.addEventListener('change', () => {
          const next = toggled(racePicks, sk.id, box.checked, raceN);
          if (!next) { box.checked = false; return; }
          racePicks = next;
          Main.updateData({ raceSkillPicks: racePicks });
          relock();
          drawCounters();
        });
        raceBoxes.push(box);
        rlist.appendChild(row(sk, box, null));
      });
      content.appendChild(rlist);
      content.appendChild(raceCounter);
    }
    relock();
    drawCounters();
    toolPanel(content, s.tools, d.classToolPicks, (picks) => Main.updateData({ classToolPicks: picks }));
  }

  const toolWord = (n) => R.plural(n, 'инструмент', 'инструмента', 'инструментов');

  // One list per tool to choose; a tool taken in one list cannot be taken in another. `cls`
  // holds the choices (the class, or the choices an older character lacks at a level-up);
  // `onChange` gets the picks, one per list.
  function toolPanel(content, cls, picks, onChange) {
    const n = G.toolChoiceCount(cls);
    if (!n) return;
    const stored = Array.isArray(picks) ? picks : [];
    content.appendChild(el('h3', { text: 'Инструменты класса' }));
    content.appendChild(el('p', {}, 'Выбери ', el('b', { text: String(n) }), ' ' + toolWord(n) + ', которыми владеет ' + String(cls.name_ru || cls.id).toLowerCase() + '.'));
    const selects = [];
    const relockTools = () => {
      const taken = selects.map((s) => s.value);
      selects.forEach((s) => { for (const o of s.options) o.disabled = !!o.value && o.value !== s.value && taken.includes(o.value); });
    };
    const box = el('div', { class: 'wz-class-tools' });
    G.classToolChoices(cls).forEach((g) => {
      for (let i = 0; i < g.choose; i++) {
        const k = selects.length;
        const s = el('select', { id: 'wz-class-tool-' + k }, el('option', { value: '', text: '—' }),
          ...g.from.map((t) => el('option', { value: t, text: R.dict('TOOLS_RU', t) })));
        s.value = g.from.includes(stored[k]) ? stored[k] : '';
        s.addEventListener('change', () => {
          relockTools();
          onChange(selects.map((x) => x.value || null));
        });
        selects.push(s);
        box.appendChild(s);
      }
    });
    content.appendChild(box);
    relockTools();
  }

  // The skills a creation gives, by where they come from (the identity step's summary).
  async function sources(d) {
    const s = await situation(d);
    return { cls: s.picks, background: s.fromBg, race: s.given.filter((id) => !s.fromBg.includes(id)).concat(s.racePicks) };
  }

  async function validateAsync(draft) {
    const d = (draft && draft.data) || {};
    if (!d.class) return { ok: true };
    const s = await situation(d);
    if (!s.cls) return { ok: true };
    const stored = Array.isArray(d.skillProficiencies) ? d.skillProficiencies.length : 0;
    const { n } = s;
    const have = s.picks.length;
    if (stored > n) return { ok: false, message: 'Выбрано слишком много — должно быть ровно ' + n + '.' };
    if (have < n) return { ok: false, message: 'Выбери ещё ' + R.count(n - have, 'навык', 'навыка', 'навыков') + ' из списка класса.' };
    if (s.racePicks.length < s.raceN) return { ok: false, message: 'Выбери ещё ' + R.count(s.raceN - s.racePicks.length, 'навык', 'навыка', 'навыков') + ' расы.' };
    const tools = toolsMessage(s.tools, d.classToolPicks);
    return tools ? { ok: false, message: tools } : { ok: true };
  }

  // What the tool lists still lack, as the player is told (null when every tool is chosen).
  function toolsMessage(cls, picks) {
    const left = G.toolChoiceCount(cls) - G.allowedToolPicks(cls, picks).length;
    return left > 0 ? 'Выбери ещё ' + R.count(left, 'инструмент', 'инструмента', 'инструментов') + ' класса.' : null;
  }

  W.Steps = W.Steps || {};
  W.Steps.step_skills = {
    title: 'Навыки', render, validateAsync, sources,
    validate: (draft) => Array.isArray(draft && draft.data && draft.data.skillProficiencies),
    SKILL_HINTS, toolPanel, toolsMessage,
  };
})(typeof window !== 'undefined' ? window : globalThis);
