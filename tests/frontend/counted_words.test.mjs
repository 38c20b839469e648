// A number in the reference data's Russian texts meets its noun in the form that
// Intl.PluralRules('ru') picks for it ("3 воззвания", "5 воззваний"), the texts the class tables
// generate included.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadAreas } from '../../tools/check_reference_data.mjs';

const PLURAL = new Intl.PluralRules('ru');

// Counted nouns: the forms each plural category allows (the cases a count takes in our texts:
// "на 1 минуту", "с 1 хитом"), and the genitive a preposition asks for ("в пределах 1 мили",
// "в течение 24 часов"): the singular's for one, the plural's for the others.
const NOUNS = [
  { one: ['фут'], few: ['фута'], many: ['футов'], gen: ['фута', 'футов'] },
  { one: ['воззвание'], few: ['воззвания'], many: ['воззваний'], gen: ['воззвания', 'воззваний'] },
  { one: ['заклинание'], few: ['заклинания'], many: ['заклинаний'], gen: ['заклинания', 'заклинаний'] },
  { one: ['заговор'], few: ['заговора'], many: ['заговоров'], gen: ['заговора', 'заговоров'] },
  { one: ['раз'], few: ['раза'], many: ['раз'], gen: ['раза', 'раз'] },
  { one: ['очко'], few: ['очка'], many: ['очков'], gen: ['очка', 'очков'] },
  { one: ['хит', 'хитом'], few: ['хита'], many: ['хитов'], gen: ['хита', 'хитов'] },
  { one: ['минута', 'минуту'], few: ['минуты'], many: ['минут'], gen: ['минуты', 'минут'] },
  { one: ['час'], few: ['часа'], many: ['часов'], gen: ['часа', 'часов'] },
  { one: ['день'], few: ['дня'], many: ['дней'], gen: ['дня', 'дней'] },
  { one: ['миля', 'милю'], few: ['мили'], many: ['миль'], gen: ['мили', 'миль'] },
  { one: ['кость'], few: ['кости'], many: ['костей'], gen: ['кости', 'костей'] },
  { one: ['атака', 'атаку'], few: ['атаки'], many: ['атак'], gen: ['атаки', 'атак'] },
  { one: ['предмет'], few: ['предмета'], many: ['предметов'], gen: ['предмета', 'предметов'] },
  { one: ['ячейка', 'ячейку'], few: ['ячейки'], many: ['ячеек'], gen: ['ячейки', 'ячеек'] },
  { one: ['существо'], few: ['существа'], many: ['существ'], gen: ['существа', 'существ'] },
];
// Words before a count that put its noun in the genitive: prepositions, comparatives ("не
// длиннее 1 фута") and genitive plural adjectives ("последних 24 часов").
const GENITIVE = new Set(['пределах', 'течение', 'радиусе', 'до', 'от', 'из', 'более', 'менее', 'около', 'свыше', 'после', 'без', 'для', 'вместо', 'кроме']);
const takesGenitive = (word) => GENITIVE.has(word) || /(ее|[иы]х)$/.test(word);

// "N noun" pairs whose noun is in a form that N does not take. A number that is part of a
// fraction, a decimal, a dice formula or a range's first end is left alone.
export function wrongCounts(text) {
  const out = [];
  for (const m of String(text).matchAll(/(?:([а-яё]+)\s+)?(?<![\d.,/dк–-])(\d+)(?![\d.,/]|\s*[–-]\s*\d)\s+([а-яё]+)/gi)) {
    const word = m[3].toLowerCase();
    const noun = NOUNS.find((n) => n.one.includes(word) || n.few.includes(word) || n.many.includes(word));
    if (!noun) continue;
    const cat = PLURAL.select(Number(m[2]));
    const allowed = takesGenitive(String(m[1]).toLowerCase()) ? [noun.gen[cat === 'one' ? 0 : 1]]
      : noun[cat === 'one' ? 'one' : cat === 'few' ? 'few' : 'many'];
    if (!allowed.includes(word)) out.push(m[2] + ' ' + m[3]);
  }
  return out;
}

function texts(value, at, out) {
  if (typeof value === 'string') {
    if (/[а-яё]/i.test(value)) out.push([at, value]);
  } else if (Array.isArray(value)) value.forEach((v, i) => texts(v, `${at}[${i}]`, out));
  else if (value && typeof value === 'object') for (const [k, v] of Object.entries(value)) texts(v, `${at}.${k}`, out);
  return out;
}

test('the checker knows a count in a wrong form', () => {
  assert.deepEqual(wrongCounts('Вы знаете 3 воззваний, 5 воззвания и 21 воззваний; 2 раза, 5 раз, 1 минуту, 2–4 раза, 1d6 раз'),
    ['3 воззваний', '5 воззвания', '21 воззваний']);
  assert.deepEqual(wrongCounts('в пределах 1 мили, в течение 24 часов, в течение 3 часа, на 3 мили'), ['3 часа']);
});

test('every count in the reference texts meets its noun in the right form', () => {
  const { areas } = loadAreas();
  const wrong = [];
  for (const [area, value] of Object.entries(areas)) {
    for (const [at, text] of texts(value, area, [])) for (const w of wrongCounts(text)) wrong.push(`${at}: «${w}»`);
  }
  assert.deepEqual(wrong, []);
});
