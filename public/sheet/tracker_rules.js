// The small trackers of the sheet: conditions with their hints, exhaustion levels, luck
// dots, the place luck is stored in, and the bounded bonus steps of the header controls.
// Pure apart from `ensureLuckPlace`, which edits the document it is given; loads in node.
(function (root) {
  'use strict';
  const M = root.NymraCharacterMath || require('../character_math.js');
  const Input = root.NymraInput || require('../input_readers.js');

  const CONDITIONS = [
    ['Ослеплённый', 'Не видит. Атаки против него с преимуществом, его атаки — с помехой.'],
    ['Очарованный', 'Не может атаковать очаровавшего; тот имеет преимущество на соц. проверки.'],
    ['Глухой', 'Не слышит и автоматически проваливает проверки слуха.'],
    ['Истощение', 'Уровни истощения дают накопительные штрафы. Смерть на 6.'],
    ['Испуганный', 'Помеха на проверки и атаки, пока источник страха в зоне видимости. Не может приблизиться.'],
    ['Схваченный', 'Скорость 0. Заканчивается, когда грейппер становится недееспособным.'],
    ['Недееспособный', 'Не может совершать действия и реакции.'],
    ['Невидимый', 'Не виден без магии. Атаки против — с помехой, его атаки — с преимуществом.'],
    ['Парализованный', 'Недееспособен, не может двигаться/говорить. Крит в ближнем бою. Авто-провал СИЛ/ЛОВ спасбросков.'],
    ['Окаменевший', 'Превращён в камень. Сопротивление всему урону, иммунитет к ядам и болезням.'],
    ['Отравленный', 'Помеха на броски атаки и проверки характеристик.'],
    ['Лежащий', 'Может только ползти. Помеха на атаки. Атаки в ближнем бою — с преимуществом.'],
    ['Сдержанный', 'Скорость 0. Помеха на атаки и ЛОВ спасброски. Атаки против — с преимуществом.'],
    ['Оглушённый', 'Недееспособен, не может двигаться, едва говорит. Авто-провал СИЛ/ЛОВ спасбросков.'],
    ['Без сознания', 'Недееспособен, упал, выронил предметы. Авто-провал СИЛ/ЛОВ спасбросков. Крит вблизи.'],
  ].map(([name, hint]) => ({ name, hint }));

  const EXHAUSTION_TEXT = [
    'Нет истощения', 'Помеха на проверки характеристик', 'Скорость уменьшена вдвое',
    'Помеха на атаки и спасброски', 'Макс. HP уменьшено вдвое', 'Скорость 0', 'Смерть',
  ];
  const LUCK_MAX = 3;
  const ACTIONS = [['action', 'Действие'], ['bonus', 'Бонусное'], ['reaction', 'Реакция']];

  const finite = (v, fallback) => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);
  const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

  function exhaustionText(level) {
    return EXHAUSTION_TEXT[Math.min(6, Math.max(0, Math.trunc(finite(level, 0))))];
  }

  // Clicking level L sets L, or L − 1 when the level already is L.
  function exhaustionClick(level, clicked) {
    return finite(level, 0) === clicked ? clicked - 1 : clicked;
  }

  // Dot i (from 0) lit means i < luck; a click darkens or lights that one dot.
  function luckClick(luck, index) {
    const l = Math.min(LUCK_MAX, Math.max(0, Math.trunc(finite(luck, LUCK_MAX))));
    return index < l ? l - 1 : Math.min(LUCK_MAX, l + 1);
  }

  // Luck is kept under child_specifics.luck_points; documents from the wizard have no such
  // place until the first change makes it.
  function ensureLuckPlace(doc) {
    if (!isObject(doc)) return;
    if (!isObject(doc.child_specifics)) doc.child_specifics = {};
    if (!isObject(doc.child_specifics.luck_points)) doc.child_specifics.luck_points = { current: LUCK_MAX, max: LUCK_MAX };
  }

  // A stored bonus read as a number (a text "2" is 2; anything else is 0).
  const bonusValue = (v) => M.toNumber(v, 0);

  // "+" up to `max`, "−" down to `min`, "×" to 0. A stored value outside the range only ever
  // moves toward it.
  function stepBonus(value, op, min, max) {
    const v = bonusValue(value);
    if (op === 'reset') return 0;
    if (op === 'up') return v >= max ? v : v + 1;
    if (op === 'down') return v <= min ? v : v - 1;
    return v;
  }

  function bonusIndicator(value) {
    const v = bonusValue(value);
    if (v === 0) return '';
    return '(' + M.signed(v) + ')';
  }

  // The header's bonus controls step the armour class's free bonus and the initiative bonus
  // within these; a stored one counts within them too.
  const BONUS_LIMITS = Object.freeze({ min: -10, max: 20 });
  const readStoredBonus = (stored, label) => Input.readStored(stored, { label, min: BONUS_LIMITS.min, max: BONUS_LIMITS.max });
  const readStoredExhaustion = (stored) => Input.readStored(stored, { label: 'Истощение', min: 0, max: EXHAUSTION_TEXT.length - 1 });
  const readStoredLuck = (stored) => Input.readStored(stored, { label: 'Удача', min: 0, max: LUCK_MAX, fallback: LUCK_MAX });

  const NymraTrackerRules = {
    BONUS_LIMITS, readStoredBonus, readStoredExhaustion, readStoredLuck,
    CONDITIONS, EXHAUSTION_TEXT, LUCK_MAX, ACTIONS,
    exhaustionText, exhaustionClick, luckClick, ensureLuckPlace, bonusValue, stepBonus, bonusIndicator,
  };
  root.NymraTrackerRules = NymraTrackerRules;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraTrackerRules;
})(typeof window !== 'undefined' ? window : globalThis);
