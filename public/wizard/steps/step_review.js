// Step "Личность": name, alignment and appearance, and a summary of the earlier choices.
(function (root) {
  'use strict';
  const W = root.NymraWizard;
  const { Rules: R, SRD, Main, Finalize: F } = W;
  const { el } = Main.ui;

  const ALIGNMENTS = [
    { id: 'lawful_good', short: 'ЗД', label: 'Законопослушный добрый', description: 'Делает то, что от него ждут люди или общество. Гордится своей честью и долгом.' },
    { id: 'neutral_good', short: 'НД', label: 'Нейтральный добрый', description: 'Делает добро, как может, не отдавая предпочтения порядку или хаосу.' },
    { id: 'chaotic_good', short: 'ХД', label: 'Хаотичный добрый', description: 'Действует по совести, презирает указания. Свобода и доброта важнее правил.' },
    { id: 'lawful_neutral', short: 'ЗН', label: 'Законопослушный нейтральный', description: 'Действует по закону, традиции или личному кодексу. Порядок дороже добра и зла.' },
    { id: 'neutral', short: 'Н', label: 'Нейтральный', description: 'Поступает по ситуации; избегает крайностей в выборе сторон.' },
    { id: 'chaotic_neutral', short: 'ХН', label: 'Хаотичный нейтральный', description: 'Следует своим прихотям. Свобода важнее общего блага.' },
    { id: 'lawful_evil', short: 'ЗЗ', label: 'Законопослушный злой', description: 'Берёт то, что хочет, в рамках своих или общественных правил. Жесток, но методичен.' },
    { id: 'neutral_evil', short: 'НЗ', label: 'Нейтральный злой', description: 'Делает всё, ради чего может уйти безнаказанно. Без чести, без преданности.' },
    { id: 'chaotic_evil', short: 'ХЗ', label: 'Хаотичный злой', description: 'Действует по злобной прихоти и ярости. Жестокость, своеволие, кровожадность.' },
  ];
  const APPEARANCE_HINTS = {
    human: { height: '150-185 см', weight: '50-115 кг', age: '18-60 лет' },
    elf: { height: '135-180 см', weight: '40-60 кг', age: '100-600 лет' },
    dwarf: { height: '115-140 см', weight: '60-85 кг', age: '50-300 лет' },
    halfling: { height: '80-100 см', weight: '15-20 кг', age: '20-150 лет' },
    gnome: { height: '90-115 см', weight: '15-20 кг', age: '40-400 лет' },
    'half-elf': { height: '150-185 см', weight: '45-90 кг', age: '20-150 лет' },
    'half-orc': { height: '160-215 см', weight: '80-150 кг', age: '14-65 лет' },
    tiefling: { height: '150-195 см', weight: '50-100 кг', age: '18-100 лет' },
    dragonborn: { height: '180-205 см', weight: '100-140 кг', age: '15-80 лет' },
  };
  const FIELDS = [['height', 'Рост'], ['weight', 'Вес'], ['eyes', 'Глаза'], ['hair', 'Волосы'], ['skin', 'Кожа'], ['age', 'Возраст']];

  function levelWord(n) { return R.plural(n, 'повышение', 'повышения', 'повышений'); }

  // The note of a starting level above 1, naming the finish button as it reads.
  function targetNote(level) {
    return ' После «' + Main.FINISH_LABELS.create + '» персонаж появится на 1 уровне, затем визард автоматически проведёт ' + (level - 1) + ' ' + levelWord(level - 1)
      + ' уровня (выбор хитов, увеличения характеристик, архетипа, заклинаний на каждом шаге).';
  }

  // «Навыки:» of the summary: every skill the character will have, in Russian, by its source.
  function skillSummary(groups, skills) {
    const name = (id) => { const s = skills.find((x) => x && x.id === id); return (s && (s.name_ru || s.name_en)) || id; };
    return [[groups.cls, 'класс'], [groups.background, 'предыстория'], [groups.race, 'раса']]
      .filter(([ids]) => Array.isArray(ids) && ids.length)
      .map(([ids, from]) => ids.map(name).join(', ') + ' (' + from + ')').join('; ');
  }

  async function render(draft, ctx) {
    const d = draft.data || {};
    const { content } = ctx;
    const idn = d.identity || {};
    const app = idn.appearance || {};
    const level = parseInt(d.startingLevel, 10) || 1;
    content.appendChild(el('h2', { text: 'Личность и обзор' }));
    if (level > 1) {
      content.appendChild(el('div', { class: 'wz-banner wz-target-note' }, el('b', { text: 'Целевой уровень: ' + level + '.' }), targetNote(level)));
    }
    let alignment = typeof idn.alignment === 'string' ? idn.alignment : '';
    const name = el('input', { type: 'text', id: 'wz-name', required: true });
    name.value = typeof idn.name === 'string' ? idn.name : '';
    const inputs = {};
    const hints = APPEARANCE_HINTS[d.race] || null;
    const placeholders = {
      height: hints ? 'Для расы — ' + hints.height : 'например, 175 см', weight: hints ? 'Для расы — ' + hints.weight : 'например, 70 кг',
      eyes: 'карие, голубые…', hair: 'тёмные, рыжие…', skin: 'смуглая, светлая…', age: hints ? 'Для расы — ' + hints.age : 'например, 28',
    };
    const storeForm = () => {
      const appearance = {};
      FIELDS.forEach(([k]) => { appearance[k] = inputs[k].value; });
      appearance.notes = inputs.notes.value;
      Main.updateData({ identity: { name: name.value, alignment, appearance } });
    };
    const form = el('form', { class: 'wz-identity', onsubmit: (e) => e.preventDefault() });
    form.appendChild(el('label', { class: 'wz-field' }, 'Имя: ', name));

    const grid = el('div', { class: 'wz-align-grid' }, el('span', {}), ...['Законопослушное', 'Нейтральное', 'Хаотичное'].map((t) => el('span', { class: 'wz-align-head', text: t })));
    const buttons = [];
    ['Доброе', 'Нейтральное', 'Злое'].forEach((rowName, r) => {
      grid.appendChild(el('span', { class: 'wz-align-head', text: rowName }));
      ALIGNMENTS.slice(r * 3, r * 3 + 3).forEach((a) => {
        const b = el('button', { type: 'button', class: 'wz-align' + (a.id === alignment ? ' pressed' : ''), 'aria-pressed': a.id === alignment ? 'true' : 'false',
          dataset: { alignment: a.id }, 'data-tip': a.label + ' — ' + a.description }, el('b', { text: a.short }), ' ', a.label);
        b.addEventListener('click', () => {
          alignment = a.id;
          buttons.forEach((x) => { const on = x === b; x.classList.toggle('pressed', on); x.setAttribute('aria-pressed', on ? 'true' : 'false'); });
          storeForm();
        });
        buttons.push(b);
        grid.appendChild(b);
      });
    });
    form.appendChild(el('fieldset', { class: 'wz-alignment' }, el('legend', { text: 'Мировоззрение' }), grid));

    const look = el('fieldset', { class: 'wz-appearance' }, el('legend', { text: 'Внешность (опционально)' }));
    FIELDS.forEach(([k, label]) => {
      const input = el('input', { type: 'text', id: 'wz-app-' + k, placeholder: placeholders[k] });
      input.value = typeof app[k] === 'string' ? app[k] : '';
      inputs[k] = input;
      look.appendChild(el('label', { class: 'wz-field' }, label + ' ', input));
    });
    inputs.notes = el('textarea', { id: 'wz-app-notes', rows: '3' });
    inputs.notes.value = typeof app.notes === 'string' ? app.notes : '';
    look.appendChild(el('label', { class: 'wz-field' }, 'Заметки ', inputs.notes));
    form.appendChild(look);
    form.addEventListener('input', storeForm);
    content.appendChild(form);

    const [race, cls, bg, skills, skillSources] = await Promise.all([d.race ? SRD.getRace(d.race) : null, d.class ? SRD.getClass(d.class) : null,
      d.background ? SRD.getBackground(d.background) : null, SRD.getSkills(), W.Steps.step_skills.sources(d)]);
    const sub = race && d.subrace ? F.findSubrace(race, d.subrace) : null;
    const subclass = cls && d.subclass && Array.isArray(cls.subclasses) ? cls.subclasses.find((s) => s && s.id === d.subclass) : null;
    // The scores as the character will have them: the racial bonuses included.
    const stats = R.applyRacialBonus(d.stats || {}, race, sub, { ability_bonus_pick: d.ability_bonus_pick });
    const statText = R.ABILITY_KEYS.filter((k) => typeof stats[k] === 'number').map((k) => R.ABILITY_LABELS[k] + ' ' + stats[k]).join(', ');
    const skillText = skillSummary(skillSources, skills);
    content.appendChild(el('div', { class: 'wz-preview wz-summary' },
      el('b', { text: 'Обзор персонажа' }),
      el('div', { text: 'Раса: ' + ((race && race.name_ru) || '—') + (d.subrace ? ' (' + ((sub && sub.name_ru) || d.subrace) + ')' : '') }),
      el('div', { text: 'Класс: ' + ((cls && cls.name_ru) || '—') + (d.subclass ? ' (' + ((subclass && subclass.name_ru) || d.subclass) + ')' : '') }),
      el('div', { text: 'Предыстория: ' + ((bg && bg.name_ru) || '—') }),
      el('div', { text: 'Характеристики: ' + (statText || '—') }),
      el('div', { text: 'Навыки: ' + (skillText || '—') })));
  }

  function validateMessage(draft) {
    const idn = draft && draft.data && draft.data.identity;
    return idn && typeof idn.name === 'string' && idn.name.trim() ? null : 'Введи имя персонажа, чтобы завершить создание.';
  }

  // At "Завершить": a category item of the taken equipment still without a pick is said, not dropped.
  async function validateAsync(draft) {
    const d = (draft && draft.data) || {};
    const cls = d.class ? await SRD.getClass(d.class) : null;
    const missing = cls && W.Steps.step_equipment ? W.Steps.step_equipment.missingPicks(d, cls) : [];
    if (!missing.length) return { ok: true };
    return { ok: false, message: 'Не выбраны предметы снаряжения (' + missing.join('; ') + '). Вернись на шаг «Снаряжение» и выбери их.' };
  }

  W.Steps = W.Steps || {};
  W.Steps.step_review = { title: 'Личность и обзор', render, validate: (d) => validateMessage(d) === null, validateMessage, validateAsync, ALIGNMENTS, APPEARANCE_HINTS, targetNote, skillSummary };
})(typeof window !== 'undefined' ? window : globalThis);
