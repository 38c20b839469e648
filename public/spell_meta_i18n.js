// Russian display of a spell's school, casting time, range and duration. The reference data keeps
// these as the English phrases of the rules; anything not recognised here is returned as it
// is, so an unknown phrase still shows (in English) instead of vanishing.
(function (root) {
  'use strict';

  // Forms one / few / many, nominative and genitive (the latter follows "до").
  const UNITS = {
    minute: { nom: ['минута', 'минуты', 'минут'], gen: ['минуты', 'минут', 'минут'] },
    hour: { nom: ['час', 'часа', 'часов'], gen: ['часа', 'часов', 'часов'] },
    day: { nom: ['день', 'дня', 'дней'], gen: ['дня', 'дней', 'дней'] },
    round: { nom: ['раунд', 'раунда', 'раундов'], gen: ['раунда', 'раундов', 'раундов'] },
    foot: { nom: ['фут', 'фута', 'футов'], gen: ['фута', 'футов', 'футов'] },
    mile: { nom: ['миля', 'мили', 'миль'], gen: ['мили', 'миль', 'миль'] },
  };

  const UNIT_WORDS = {
    minute: 'minute', minutes: 'minute',
    hour: 'hour', hours: 'hour',
    day: 'day', days: 'day',
    round: 'round', rounds: 'round',
    foot: 'foot', feet: 'foot',
    mile: 'mile', miles: 'mile',
  };

  // The eight schools in the order the catalogue's chips show them, with their Russian names.
  const SCHOOLS = Object.freeze([
    ['abjuration', 'Ограждение'], ['conjuration', 'Вызов'], ['divination', 'Прорицание'],
    ['enchantment', 'Очарование'], ['evocation', 'Воплощение'], ['illusion', 'Иллюзия'],
    ['necromancy', 'Некромантия'], ['transmutation', 'Преобразование'],
  ]);
  const SCHOOL_NAMES = new Map(SCHOOLS);

  // The Russian name of a school id; an unknown id shows as it is, none as "".
  function schoolLabel(school) {
    if (!school) return '';
    return SCHOOL_NAMES.has(school) ? SCHOOL_NAMES.get(school) : String(school);
  }

  const SHAPES = { cone: 'конус', cube: 'куб', radius: 'радиус', line: 'линия', sphere: 'сфера' };

  // Index of the plural form (0 one, 1 few, 2 many) that a whole number takes.
  function pluralIndex(n) {
    const a = Math.abs(n) % 100;
    const d = a % 10;
    if (a >= 11 && a <= 14) return 2;
    if (d === 1) return 0;
    if (d >= 2 && d <= 4) return 1;
    return 2;
  }

  function unitOf(word) {
    const key = String(word).toLowerCase();
    return Object.prototype.hasOwnProperty.call(UNIT_WORDS, key) ? UNIT_WORDS[key] : null;
  }

  // "N" + " " + the unit word in the given case; digits are kept as written.
  function countPhrase(digits, unit, grammaticalCase) {
    const forms = UNITS[unit][grammaticalCase];
    return digits + ' ' + forms[pluralIndex(Number(digits))];
  }

  // A whole text of digits, blanks and one Latin word that names a known unit.
  function parseCount(text) {
    const m = /^\s*(\d+)\s+([A-Za-z]+)\s*$/.exec(text);
    if (!m) return null;
    const unit = unitOf(m[2]);
    return unit ? { digits: m[1], unit } : null;
  }

  function asText(value) {
    if (value === undefined || value === null) return '';
    return String(value);
  }

  const CASTING_TIME = {
    '1 action': '1 действие',
    '1 bonus action': '1 бонусное действие',
    '1 reaction': '1 реакция',
  };

  const RANGE = {
    Touch: 'Касание',
    Self: 'На себя',
    Sight: 'В пределах видимости',
    Special: 'Особая',
    Unlimited: 'Неограниченная',
  };

  const DURATION = {
    Instantaneous: 'Мгновенно',
    'Instantaneous or 1 hour': 'Мгновенно или 1 час',
    Special: 'Особая',
    'Until dispelled': 'До рассеивания',
  };

  const own = (table, key) => Object.prototype.hasOwnProperty.call(table, key);

  function translateCastingTime(value) {
    const text = asText(value);
    if (!text) return '';
    if (own(CASTING_TIME, text)) return CASTING_TIME[text];
    const count = parseCount(text);
    if (count) return countPhrase(count.digits, count.unit, 'nom');
    return text;
  }

  function translateRange(value) {
    const text = asText(value);
    if (!text) return '';
    if (own(RANGE, text)) return RANGE[text];
    const area = /^self \((\d+)-foot (cone|cube|radius|line|sphere)\)$/i.exec(text);
    if (area) {
      return 'На себя (' + SHAPES[area[2].toLowerCase()] + ' ' + countPhrase(area[1], 'foot', 'nom') + ')';
    }
    const count = parseCount(text);
    if (count && (count.unit === 'foot' || count.unit === 'mile')) {
      return countPhrase(count.digits, count.unit, 'nom');
    }
    return text;
  }

  function translateDuration(value) {
    const text = asText(value);
    if (!text) return '';
    if (own(DURATION, text)) return DURATION[text];
    const concentration = /^concentration, up to (\d+)\s+([A-Za-z]+)$/i.exec(text);
    if (concentration) {
      const unit = unitOf(concentration[2]);
      return unit ? 'Концентрация, до ' + countPhrase(concentration[1], unit, 'gen') : text;
    }
    const upTo = /^up to (\d+)\s+([A-Za-z]+)$/i.exec(text);
    if (upTo) {
      const unit = unitOf(upTo[2]);
      return unit ? 'До ' + countPhrase(upTo[1], unit, 'gen') : text;
    }
    const count = parseCount(text);
    if (count) return countPhrase(count.digits, count.unit, 'nom');
    return text;
  }

  const NymraSpellMetaI18n = { SCHOOLS, schoolLabel, translateCastingTime, translateRange, translateDuration };

  root.NymraSpellMetaI18n = NymraSpellMetaI18n;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraSpellMetaI18n;
})(typeof window !== 'undefined' ? window : globalThis);
