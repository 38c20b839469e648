// Level-up step "Умения": the features this level brings.
(function (root) {
  'use strict';
  const W = root.NymraWizard;
  const { Rules: R, SRD, Main, LevelupRules: LR, Grants: G } = W;
  const { el } = Main.ui;
  const RECOVERY = { short_rest: 'короткий отдых', long_rest: 'длинный отдых', dawn: 'рассвет', none: 'без восстановления' };

  function currentSubclass(draft) {
    if (draft.subclass) return draft.subclass;
    const a = Main.getAnchorCharacter();
    const entry = root.NymraCharacterMath.firstClass(a);
    return (entry && entry.subclass) || null;
  }

  async function render(draft, ctx) {
    const { content } = ctx;
    const prog = await SRD.getClassProgression();
    const anchor = Main.getAnchorCharacter() || {};
    const raised = Object.assign({}, anchor, { stats: W.Finalize.statsAfterAsi(anchor.stats, draft.asi) });
    const ctx2 = { level: draft.toLevel, stats: W.Finalize.storedScores(raised) };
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
    const skillChoice = subclassSkillChoice(draft);
    if (skillChoice) content.appendChild(await skillPanel(draft, anchor, skillChoice));
    const cantripList = subclassCantripChoice(draft);
    if (cantripList) content.appendChild(await cantripPanel(draft, anchor, cantripList));
    const tools = await lackingTools(draft);
    if (tools) {
      W.Steps.step_skills.toolPanel(content, tools, draft.classToolPicks, (picks) => Main.handleChange({ classToolPicks: picks }));
      content.appendChild(el('p', { class: 'wz-hint wz-tools-backfill', text: 'Класс даёт этот выбор с 1-го уровня, а у персонажа его ещё не было — выбери сейчас.' }));
    }
    content.appendChild(el('p', { class: 'wz-hint', text: 'Список добавится в лист как есть. Выборы внутри умений (стиль / маневры / инвокации / заклинания) добавь в листе вручную.' }));
  }

  // Skills a subclass lets the player choose when it arrives (the College of Lore's three).
  function subclassSkillChoice(draft) {
    const sub = currentSubclass(draft);
    return G.subclassGrantsArriveAt(sub, draft.toLevel) ? G.subclassGrants(sub, draft.toLevel).skillChoice : 0;
  }

  // The list a subclass's cantrip of choice comes from when the subclass arrives (the Circle of
  // the Land's druid cantrip), else null.
  function subclassCantripChoice(draft) {
    const sub = currentSubclass(draft);
    return G.subclassGrantsArriveAt(sub, draft.toLevel) ? G.subclassGrants(sub, draft.toLevel).cantripChoice : null;
  }

  // The class's tool choices that an older character lacks, as a class-like record for the
  // tool lists (null when none is lacking).
  async function lackingTools(draft) {
    const anchor = Main.getAnchorCharacter();
    const [cls, { race, subrace }] = await Promise.all([SRD.getClass(draft.forClassId), W.Finalize.raceOf(anchor)]);
    const lacking = G.lackingToolChoices(cls, anchor, race, subrace, currentSubclass(draft), draft.toLevel);
    return lacking.length ? { id: cls.id, name_ru: cls.name_ru, tool_choices: lacking } : null;
  }

  async function cantripPanel(draft, anchor, listId) {
    let spells = [];
    try { spells = W.SpellsPicker.filterClassSpells(await SRD.loadFile('spells'), listId, 0); } catch (e) { spells = []; }
    const known = anchor && anchor.spells && Array.isArray(anchor.spells.cantrips_known) ? anchor.spells.cantrips_known : [];
    const collator = new Intl.Collator('ru');
    const options = spells.filter((s) => !known.includes(s.id)).map((s) => [s.id, s.name_ru || s.name_en || s.id]).sort((a, b) => collator.compare(a[1], b[1]));
    const select = el('select', { id: 'wz-subclass-cantrip' }, el('option', { value: '', text: '—' }), ...options.map(([v, t]) => el('option', { value: v, text: t })));
    select.value = options.some(([v]) => v === draft.subclassCantripPick) ? draft.subclassCantripPick : '';
    select.addEventListener('change', () => Main.handleChange({ subclassCantripPick: select.value || null }));
    return el('div', { class: 'wz-preview wz-subclass-cantrip' }, el('h3', { text: 'Заговор от подкласса' }), el('label', { class: 'wz-field' }, 'Дополнительный заговор: ', select));
  }

  async function skillPanel(draft, anchor, n) {
    const skills = await SRD.getSkills().catch(() => []);
    const have = (anchor && anchor.skills) || {};
    let picks = (Array.isArray(draft.skillPicks) ? draft.skillPicks : []).slice(0, n);
    const box = el('div', { class: 'wz-preview wz-subclass-skills' }, el('h3', { text: 'Владение навыками от подкласса' }),
      el('p', {}, 'Выбери ', el('b', { text: String(n) }), ' ' + R.plural(n, 'навык', 'навыка', 'навыков') + ', которыми ещё не владеешь.'));
    const counter = el('div', { class: 'wz-counter', id: 'wz-subclass-skill-counter' });
    const draw = () => { counter.textContent = 'Выбрано: ' + picks.length + ' из ' + n; };
    skills.forEach((sk) => {
      const owned = have[sk.id] && have[sk.id].proficiency && have[sk.id].proficiency !== 'none';
      const cb = el('input', { type: 'checkbox', dataset: { skill: sk.id }, disabled: !!owned });
      cb.checked = !!owned || picks.includes(sk.id);
      cb.addEventListener('change', () => {
        if (cb.checked && picks.length >= n) { cb.checked = false; return; }
        picks = cb.checked ? picks.concat(sk.id) : picks.filter((x) => x !== sk.id);
        Main.handleChange({ skillPicks: picks });
        draw();
      });
      box.appendChild(el('label', { class: 'wz-skill' + (owned ? ' locked' : '') }, cb, ' ', el('span', { text: sk.name_ru || sk.name_en || sk.id }),
        owned ? el('span', { class: 'wz-tag', text: 'уже есть' }) : null));
    });
    box.appendChild(counter);
    draw();
    return box;
  }

  function validateMessage(draft) {
    const n = subclassSkillChoice(draft);
    const have = Array.isArray(draft && draft.skillPicks) ? draft.skillPicks.length : 0;
    if (n && have < n) return 'Выбери ещё ' + R.count(n - have, 'навык', 'навыка', 'навыков') + ' от подкласса.';
    if (subclassCantripChoice(draft) && !draft.subclassCantripPick) return 'Выбери заговор, который даёт подкласс.';
    return null;
  }

  async function validateAsync(draft) {
    const tools = await lackingTools(draft);
    const message = tools ? W.Steps.step_skills.toolsMessage(tools, draft.classToolPicks) : null;
    return message ? { ok: false, message } : { ok: true };
  }

  W.Steps = W.Steps || {};
  W.Steps.step_features = { title: 'Умения', render, validate: (d) => validateMessage(d) === null, validateMessage, validateAsync };
})(typeof window !== 'undefined' ? window : globalThis);
