// Step "Раса": race and subrace cards with a preview of the chosen race.
(function (root) {
  'use strict';
  const W = root.NymraWizard;
  const { Rules: R, SRD, Main, Grants: G } = W;
  const { el, card, collapsible, line } = Main.ui;

  const SIZE_RU = { t: 'Крошечный', tiny: 'Крошечный', s: 'Маленький', small: 'Маленький', m: 'Средний', medium: 'Средний',
    l: 'Большой', large: 'Большой', h: 'Огромный', huge: 'Огромный', g: 'Громадный', gargantuan: 'Громадный' };
  const SPEED_MODES = [['walk', ''], ['fly', 'полёт '], ['swim', 'плавание '], ['climb', 'лазание '], ['burrow', 'копание ']];
  let races = null;

  function formatSpeed(speed) {
    if (speed === null || speed === undefined) return '—';
    if (typeof speed === 'number') return String(speed);
    if (typeof speed !== 'object') return '—';
    const parts = SPEED_MODES.filter(([k]) => typeof speed[k] === 'number' && speed[k] > 0).map(([k, label]) => label + speed[k]);
    return parts.length ? parts.join(', ') : '—';
  }
  function formatSize(size) {
    if (size === null || size === undefined || size === '') return '—';
    const key = String(size).toLowerCase();
    return SIZE_RU[key] || String(size);
  }
  const abilityName = (k) => R.abilityLabel(k);
  function bonusText(bonus) {
    const entries = Object.entries(bonus || {});
    if (!entries.length) return '—';
    return entries.map(([k, v]) => R.signed(v, { zero: '0' }) + ' ' + abilityName(k)).join(', ');
  }
  function renderAbilityBonusText(race) {
    if (race && race.ability_bonus_rule === 'mpmm_flex') return '+2 и +1 в любые две (выбор)';
    return bonusText(race && race.ability_bonus) + choiceText(race);
  }
  // The half-elf's "+1 to two others" after its fixed bonus.
  function choiceText(race) {
    const c = race && race.ability_bonus_choice;
    return c ? ', +' + c.amount + ' в ' + (c.count === 2 ? 'две другие' : c.count) + ' (выбор)' : '';
  }
  const feet = (speed) => { const t = formatSpeed(speed); return t === '—' ? t : t + ' фт'; };
  function traitTitle(t) { return (t && (t.name_ru || t.name_en || t.name || t.id)) || ''; }
  function traitText(t) { return (t && (t.description_ru || t.description_en || t.description)) || '(нет описания)'; }

  function preview(race, sub) {
    const box = el('div', { class: 'wz-preview' });
    const lore = String((sub && sub.description_short_ru) || race.description_short_ru || '').trim();
    if (lore) box.appendChild(el('p', { class: 'wz-lore', text: lore }));
    box.appendChild(el('div', { class: 'wz-line' }, el('b', { text: race.name_ru || race.name_en || race.id }), sub ? ' (' + (sub.name_ru || sub.name_en || sub.id) + ')' : ''));
    const bonus = race.ability_bonus_rule === 'mpmm_flex' ? renderAbilityBonusText(race)
      : bonusText(Object.assign({}, race.ability_bonus || {}, (sub && sub.ability_bonus) || {})) + choiceText(race);
    box.appendChild(line('Бонусы:', bonus));
    box.appendChild(line('Скорость:', feet(sub && sub.speed !== undefined && sub.speed !== null ? sub.speed : race.speed)));
    const size = (sub && sub.size) || race.size;
    if (size) box.appendChild(line('Размер:', formatSize(size)));
    if (Array.isArray(race.languages) && race.languages.length) box.appendChild(line('Языки:', race.languages.map((l) => R.dict('LANGUAGES_RU', l)).join(', ')));
    const traits = [].concat(race.traits || [], (sub && sub.traits) || []).filter(Boolean);
    if (traits.length) {
      box.appendChild(el('h4', { text: 'Расовые черты' }));
      traits.forEach((t) => box.appendChild(collapsible(traitTitle(t), traitText(t))));
    }
    return box;
  }

  async function chooseAndScroll(patch) {
    Main.updateData(patch);
    await Main.renderStep();
    const p = root.document.querySelector('.wz-preview');
    if (p && p.scrollIntoView) p.scrollIntoView({ behavior: 'smooth', block: 'nearest' });
  }

  async function render(draft, ctx) {
    races = await SRD.getRaces();
    const d = draft.data || {};
    const { content } = ctx;
    content.appendChild(el('h2', { text: 'Раса' }));
    const grid = el('div', { class: 'wz-cards' });
    races.forEach((race) => grid.appendChild(card({
      title: race.name_ru || race.name_en || race.id,
      lines: [renderAbilityBonusText(race) + ' · скорость ' + feet(race.speed)],
      selected: race.id === d.race,
      onChoose: () => chooseAndScroll({ race: race.id, subrace: null, raceSkillPicks: [], raceCantripPick: null, raceToolPick: null }),
    })));
    content.appendChild(grid);
    const race = races.find((r) => r.id === d.race);
    if (!race) return;
    let sub = null;
    if (Array.isArray(race.subraces) && race.subraces.length) {
      sub = race.subraces.find((s) => s && s.id === d.subrace) || null;
      content.appendChild(el('h3', { text: 'Подраса' }));
      const subs = el('div', { class: 'wz-cards wz-cards-sub' });
      race.subraces.forEach((s) => subs.appendChild(card({
        title: s.name_ru || s.name_en || s.id, selected: s.id === d.subrace,
        onChoose: () => chooseAndScroll({ subrace: s.id, raceCantripPick: null, raceToolPick: null }),
      })));
      content.appendChild(subs);
    }
    content.appendChild(await choicesPanel(race, sub, d));
    content.appendChild(preview(race, sub));
  }

  // Choices the race leaves to the player here: the high elf's wizard cantrip and the dwarf's
  // artisan's tools (the half-elf's skills are chosen on the skills step, its abilities on
  // the abilities step).
  async function choicesPanel(race, sub, d) {
    const g = G.raceGrants(race, sub);
    const box = el('div', { class: 'wz-race-choices' });
    const select = (id, label, options, value, key) => {
      const s = el('select', { id }, el('option', { value: '', text: '—' }), ...options.map(([v, t]) => el('option', { value: v, text: t })));
      s.value = value || '';
      s.addEventListener('change', () => Main.updateData({ [key]: s.value || null }));
      box.appendChild(el('label', { class: 'wz-field' }, label + ' ', s));
    };
    if (g.toolChoice) {
      select('wz-race-tool', 'Инструменты на выбор:', g.toolChoice.map((t) => [t, R.dict('TOOLS_RU', t)]), d.raceToolPick, 'raceToolPick');
    }
    if (g.cantripChoice) {
      let spells = [];
      try { spells = W.SpellsPicker.filterClassSpells(await SRD.loadFile('spells'), g.cantripChoice, 0); } catch (e) { spells = []; }
      const collator = new Intl.Collator('ru');
      const opts = spells.map((x) => [x.id, x.name_ru || x.name_en || x.id]).sort((a, b) => collator.compare(a[1], b[1]));
      select('wz-race-cantrip', 'Заговор волшебника:', opts, d.raceCantripPick, 'raceCantripPick');
    }
    return box;
  }

  function validateMessage(draft) {
    const d = (draft && draft.data) || {};
    if (!d.race) return 'Сначала выбери расу.';
    const race = (races || []).find((r) => r.id === d.race);
    if (race && Array.isArray(race.subraces) && race.subraces.length && !d.subrace) {
      return 'У этой расы есть подрасы — выбери одну, чтобы продолжить.';
    }
    const sub = race && d.subrace ? W.Finalize.findSubrace(race, d.subrace) : null;
    const g = race ? G.raceGrants(race, sub) : null;
    if (g && g.toolChoice && !d.raceToolPick) return 'Выбери инструменты, которыми владеет твоя раса.';
    if (g && g.cantripChoice && !d.raceCantripPick) return 'Выбери заговор волшебника, который даёт раса.';
    return null;
  }

  W.Steps = W.Steps || {};
  W.Steps.step_race = {
    title: 'Раса', render, validate: (d) => validateMessage(d) === null, validateMessage,
    formatSpeed, formatSize, renderAbilityBonusText,
  };
})(typeof window !== 'undefined' ? window : globalThis);
