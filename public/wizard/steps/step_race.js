// Step "Раса": race and subrace cards with a preview of the chosen race.
(function (root) {
  'use strict';
  const W = root.NymraWizard;
  const { Rules: R, SRD, Main } = W;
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
  // Full English names through ABILITY_RU_FULL; the three-letter keys that the race data
  // also uses through ABILITY_RU, so that no bonus reads as a bare "CON".
  function abilityName(k) {
    if (R.hasDict('ABILITY_RU_FULL', k)) return R.dict('ABILITY_RU_FULL', k);
    const key = R.abilityKey(k);
    return key && R.hasDict('ABILITY_RU', key) ? R.dict('ABILITY_RU', key) : k;
  }
  function bonusText(bonus) {
    const entries = Object.entries(bonus || {});
    if (!entries.length) return '—';
    return entries.map(([k, v]) => (Number(v) > 0 ? '+' : '') + v + ' ' + abilityName(k)).join(', ');
  }
  function renderAbilityBonusText(race) {
    if (race && race.ability_bonus_rule === 'mpmm_flex') return '+2 и +1 в любые две (выбор)';
    return bonusText(race && race.ability_bonus);
  }
  function traitTitle(t) { return (t && (t.name_ru || t.name_en || t.name || t.id)) || ''; }
  function traitText(t) { return (t && (t.description_ru || t.description_en || t.description)) || '(нет описания)'; }

  function preview(race, sub) {
    const box = el('div', { class: 'wz-preview' });
    const lore = String((sub && sub.description_short_ru) || race.description_short_ru || '').trim();
    if (lore) box.appendChild(el('p', { class: 'wz-lore', text: lore }));
    box.appendChild(el('div', { class: 'wz-line' }, el('b', { text: race.name_ru || race.name_en || race.id }), sub ? ' (' + (sub.name_ru || sub.name_en || sub.id) + ')' : ''));
    const bonus = race.ability_bonus_rule === 'mpmm_flex' ? renderAbilityBonusText(race)
      : bonusText(Object.assign({}, race.ability_bonus || {}, (sub && sub.ability_bonus) || {}));
    box.appendChild(line('Бонусы:', bonus));
    box.appendChild(line('Скорость:', formatSpeed(sub && sub.speed !== undefined && sub.speed !== null ? sub.speed : race.speed) + ' фт'));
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
      lines: [renderAbilityBonusText(race) + ' · скорость ' + formatSpeed(race.speed)],
      selected: race.id === d.race,
      onChoose: () => chooseAndScroll({ race: race.id, subrace: null }),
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
        onChoose: () => chooseAndScroll({ subrace: s.id }),
      })));
      content.appendChild(subs);
    }
    content.appendChild(preview(race, sub));
  }

  function validateMessage(draft) {
    const d = (draft && draft.data) || {};
    if (!d.race) return 'Сначала выбери расу.';
    const race = (races || []).find((r) => r.id === d.race);
    if (race && Array.isArray(race.subraces) && race.subraces.length && !d.subrace) {
      return 'У этой расы есть подрасы — выбери одну, чтобы продолжить.';
    }
    return null;
  }

  W.Steps = W.Steps || {};
  W.Steps.step_race = {
    title: 'Раса', render, validate: (d) => validateMessage(d) === null, validateMessage,
    formatSpeed, formatSize, renderAbilityBonusText,
  };
})(typeof window !== 'undefined' ? window : globalThis);
