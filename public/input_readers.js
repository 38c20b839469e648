// What a player types into a number or dice field, read in one place for the sheet and the
// wizard: each reader answers {value} or {error}, the error a short Russian sentence that
// names the field and says what it expects. Pure; loads in node.
(function (root) {
  'use strict';

  // The dice the tray shows and the 3D kit throws (d4 … d20, d100), and the most dice one
  // formula throws in 3D: a field holds its dice to what the tray rolls as dice.
  const DIE_SIDES = Object.freeze([4, 6, 8, 10, 12, 20, 100]);
  const MAX_DICE = 100;
  // A bonus or a number inside dice: wide past any bonus of the game, yet short enough to
  // read in an attack row.
  const MAX_BONUS = 999;

  // Digits with a point or a comma ("3,5") and an optional sign; the typographic minus counts.
  const PLAIN_NUMBER = /^[+-]?(?:\d+(?:[.,]\d*)?|[.,]\d+)$/;
  const DICE_TOKEN = /^(-?)(\d+)d(\d+)(?:(kh|kl)(\d+))?$/;
  const INT_TOKEN = /^-?\d+$/;
  const DICE_EXAMPLE = 'впишите кубики, например 1d8 или 2d6+1d4.';

  const plural = new Intl.PluralRules('ru');
  const text = (v) => (v === null || v === undefined ? '' : String(v));
  const own = (o, k) => o !== null && typeof o === 'object' && Object.prototype.hasOwnProperty.call(o, k);

  // 1000000 → "1 000 000", −3 → "−3".
  function grouped(n) {
    const digits = String(Math.abs(n)).replace(/\B(?=(\d{3})+(?!\d))/g, ' ');
    return (n < 0 ? '−' : '') + digits;
  }

  // "30", "999 футов": `unit` holds the forms that follow "не больше" (genitive) for the
  // plural categories one, few and many, e.g. ['фута', 'футов', 'футов'].
  function amount(n, unit) {
    if (!Array.isArray(unit)) return grouped(n);
    const form = { one: 0, few: 1 }[plural.select(n)];
    return grouped(n) + ' ' + unit[form === undefined ? 2 : form];
  }

  const said = (label, sentence) => ({ error: (label ? label + ': ' : '') + sentence });

  // options: label (the field's name), min and max (inclusive; max at most the largest exact
  // whole number), integer (default true), blank (the value of an empty field; without it an
  // empty field is refused), example (a number the hint shows) or hint (the whole sentence
  // after "не число"), unit (see amount).
  function readNumber(input, options) {
    const o = options || {};
    const raw = text(input).trim().replace(/−/g, '-');
    if (raw === '') return own(o, 'blank') ? { value: o.blank } : said(o.label, 'впишите число.');
    if (!PLAIN_NUMBER.test(raw)) {
      return said(o.label, '«' + raw + '» — не число. ' + (o.hint || 'Впишите, например, ' + (o.example === undefined ? 3 : o.example) + '.'));
    }
    const n = Number(raw.replace(',', '.'));
    if (o.integer !== false && !Number.isInteger(n)) return said(o.label, '«' + raw + '» — нужно целое число.');
    const max = typeof o.max === 'number' ? Math.min(o.max, Number.MAX_SAFE_INTEGER) : Number.MAX_SAFE_INTEGER;
    const min = typeof o.min === 'number' ? o.min : -Number.MAX_SAFE_INTEGER;
    if (n > max) return said(o.label, 'не больше ' + amount(max, o.unit) + '.');
    if (n < min) return said(o.label, 'не меньше ' + amount(min, o.unit) + '.');
    return { value: n === 0 ? 0 : n };
  }

  // A dice formula the tray rolls: NdM, NdMkhK, NdMklK and whole numbers joined by "+", each
  // after the first with an optional minus (the first is never taken away: a roll that starts
  // below zero is no damage or healing). Blanks are dropped, a Cyrillic "д" or "к" reads as
  // "d". Answers the formula as written for the tray ("2d6+1d4-1"). options: label, blank.
  function readDice(input, options) {
    const o = options || {};
    const raw = text(input).trim();
    if (raw === '') return own(o, 'blank') ? { value: o.blank } : said(o.label, DICE_EXAMPLE);
    const source = raw.toLowerCase().replace(/\s+/g, '').replace(/[дк](?=\d)/g, 'd').replace(/[−–]/g, '-');
    if (source.startsWith('-')) return said(o.label, '«' + raw + '» — бросок не начинают с минуса; ' + DICE_EXAMPLE);
    const tokens = source.replace(/(\d)-/g, '$1+-').split('+');
    const terms = [];
    let dice = 0;
    for (const token of tokens) {
      const d = DICE_TOKEN.exec(token);
      if (d) {
        const count = Number(d[2]);
        const sides = Number(d[3]);
        if (count < 1) return said(o.label, '«' + token + '» — ни одного кубика.');
        if (!DIE_SIDES.includes(sides)) {
          return said(o.label, 'кубика d' + grouped(sides) + ' нет в лотке; есть ' + DIE_SIDES.map((s) => 'd' + s).join(', ') + '.');
        }
        if (d[4] && !(Number(d[5]) >= 1 && Number(d[5]) <= count)) {
          return said(o.label, '«' + token + '» — оставить можно от 1 до ' + count + '.');
        }
        dice += count;
        if (dice > MAX_DICE) return said(o.label, 'не больше ' + MAX_DICE + ' кубиков за бросок.');
        terms.push({ negative: d[1] === '-', count, sides, keep: d[4] || null, keepCount: d[4] ? Number(d[5]) : null });
      } else if (INT_TOKEN.test(token)) {
        if (Math.abs(Number(token)) > MAX_BONUS) return said(o.label, 'число «' + token + '» больше ' + MAX_BONUS + ' по модулю.');
        terms.push({ value: Number(token) });
      } else {
        return said(o.label, '«' + raw + '» — не кубики, ' + DICE_EXAMPLE);
      }
    }
    return { value: diceFormula(terms), terms };
  }

  // The tray's formula of read terms ("2d6+1d4-1"): the one text both a cell shows and its
  // click queues.
  function diceFormula(terms) {
    return (terms || []).map((t) => {
      const body = t.sides === undefined ? String(Math.abs(t.value)) : t.count + 'd' + t.sides + (t.keep ? t.keep + t.keepCount : '');
      return ((t.sides === undefined ? t.value < 0 : t.negative) ? '-' : '+') + body;
    }).join('').replace(/^\+/, '');
  }

  // The dice as the tray reads them ("1 d8 + 2" becomes "1d8+2"), empty text as `blank`; text
  // the reader refuses stays as written (a form keeps what the player typed until it is mended).
  function diceText(input, blank) {
    const read = readDice(input, { blank });
    return read.error ? text(input).trim() : read.value;
  }

  // A stored value as the field's own text would show it in a message: short, one line.
  function storedText(v) {
    const written = typeof v === 'string' || typeof v === 'number' ? String(v) : JSON.stringify(v);
    const line = String(written === undefined ? v : written).replace(/\s+/g, ' ');
    return line.length > 24 ? line.slice(0, 23) + '…' : line;
  }

  // A number read back from a stored document (the sheet's own, an older version's or a sealed
  // file) by the bounds its typed field has (readNumber's options, plus `fallback`: the value
  // of a missing or unreadable one). Answers {value, warning}: a value outside the bounds
  // counts as the nearest bound, a fraction of a whole-number field as its whole part, text or
  // any other kind that holds no number as `fallback`; `warning` then says why, else null.
  // A missing value (absent, null, empty text) is `fallback` without a warning.
  function readStored(stored, options) {
    const o = options || {};
    const fallback = own(o, 'fallback') ? o.fallback : own(o, 'blank') ? o.blank : 0;
    if (stored === undefined || stored === null || (typeof stored === 'string' && stored.trim() === '')) {
      return { value: fallback, warning: null };
    }
    const raw = typeof stored === 'string' ? stored.trim().replace(/−/g, '-') : '';
    const n = typeof stored === 'number' ? stored : PLAIN_NUMBER.test(raw) ? Number(raw.replace(',', '.')) : NaN;
    const note = (reason, value) => ({
      value,
      warning: (o.label ? o.label + ': ' : '') + 'записано «' + storedText(stored) + '» — ' + reason + '; считается '
        + (typeof value === 'number' ? grouped(value) : '—') + '.',
    });
    if (!Number.isFinite(n)) return note('не число', fallback);
    const whole = o.integer !== false ? Math.trunc(n) : n;
    const max = typeof o.max === 'number' ? Math.min(o.max, Number.MAX_SAFE_INTEGER) : Number.MAX_SAFE_INTEGER;
    const min = typeof o.min === 'number' ? o.min : -Number.MAX_SAFE_INTEGER;
    if (whole > max) return note('не больше ' + amount(max, o.unit), max);
    if (whole < min) return note('не меньше ' + amount(min, o.unit), min);
    if (whole !== n) return note('нужно целое число', whole === 0 ? 0 : whole);
    return { value: whole === 0 ? 0 : whole, warning: null };
  }

  // The first refusal among a form's answers ({field: answer}, in the form's order), or null.
  function firstError(answers) {
    const refused = Object.values(answers || {}).find((answer) => answer && answer.error);
    return refused ? refused.error : null;
  }

  // A bonus field: a whole number within ±MAX_BONUS, 0 when empty.
  const readBonus = (input, label) => readNumber(input, { label, min: -MAX_BONUS, max: MAX_BONUS, blank: 0 });

  const NymraInput = {
    DIE_SIDES, MAX_DICE, MAX_BONUS, readNumber, readDice, diceFormula, diceText, readBonus, readStored, firstError, grouped,
  };
  root.NymraInput = NymraInput;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraInput;
})(typeof window !== 'undefined' ? window : globalThis);
