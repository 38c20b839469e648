// Every rule of the game and every shared helper is written once: the list below names each
// one with its home file, and the scan of public/ fails when the rule is defined anywhere
// else, so a copy that could drift from the home (and from what the sheet shows) cannot come
// back unnoticed. A place that needs a rule calls the home, or forwards to it under the same
// name (`const el = (...a) => root.NymraDom.el(...a)`), which is a call, not a copy.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const PUBLIC_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'public');

// [rule, home file under public/]
const RULE_HOMES = [
  ['abilityModifier', 'character_math.js'],
  ['clampLevel', 'character_math.js'],
  ['proficiencyBonus', 'character_math.js'],
  ['proficiencyShare', 'character_math.js'],
  ['signed', 'character_math.js'],
  ['firstClass', 'character_math.js'],
  ['concentrationDc', 'spell_logic.js'],
  ['attackBonus', 'spell_cast.js'],
  ['escapeHtml', 'sheet_text.js'],
  ['el', 'nymra_dom.js'],
  ['schoolLabel', 'spell_meta_i18n.js'],
  ['hasJackOfAllTrades', 'sheet/ability_rules.js'],
  // Save, skill and passive totals are counted once, by the computed character.
  ['saves', 'sheet/computed_character.js'],
  ['skills', 'sheet/computed_character.js'],
  ['passives', 'sheet/computed_character.js'],
];

// [table, home file, pairs of key and shown word]: a file that pairs two or more of them
// ("CON: 'Телосложение'", "['WIS', 'МДР']") holds a copy of the table.
const TABLE_HOMES = [
  ['ability names', 'i18n_dnd.js', [['STR', 'Сила'], ['DEX', 'Ловкость'], ['CON', 'Телосложение'], ['INT', 'Интеллект'], ['WIS', 'Мудрость'], ['CHA', 'Харизма']]],
  ['ability abbreviations', 'i18n_dnd.js', [['STR', 'СИЛ'], ['DEX', 'ЛОВ'], ['CON', 'ТЕЛ'], ['INT', 'ИНТ'], ['WIS', 'МДР'], ['CHA', 'ХАР']]],
  ['school names', 'spell_meta_i18n.js', [['abjuration', 'Ограждение'], ['conjuration', 'Вызов'], ['divination', 'Прорицание'],
    ['enchantment', 'Очарование'], ['evocation', 'Воплощение'], ['illusion', 'Иллюзия'], ['necromancy', 'Некромантия'], ['transmutation', 'Преобразование']]],
];

const escape = (text) => text.replace(/[$]/g, '\\$');
const ARROW = String.raw`(?:async\s+)?(?:\([^()]*\)|[\w$]+)\s*=>`;

// The lines of `source` that define `name`: `function name(`, `name = function`,
// `const name = (…) =>`, `name: function` / `name: (…) =>` and `name(…) {` in object literals.
// A one-line arrow whose body calls `.name(` forwards to the home and does not count.
function definitions(source, name) {
  const n = escape(name);
  const forms = [
    new RegExp(String.raw`\bfunction\s*\*?\s*${n}\s*\(`),
    new RegExp(String.raw`(?<![\w$])${n}\s*=\s*(?:function\b|${ARROW})`),
    new RegExp(String.raw`(?<![\w$.])${n}\s*:\s*(?:function\b|${ARROW})`),
    new RegExp(String.raw`^\s*(?:async\s+)?${n}\s*\([^()]*\)\s*\{`),
  ];
  const forwards = new RegExp(String.raw`=>.*\.${n}\s*\(`);
  return source.split('\n')
    .map((line, index) => ({ line: line.replace(/^\s*\/\/.*$/, ''), number: index + 1 }))
    .filter(({ line }) => forms.some((form) => form.test(line)) && !forwards.test(line));
}

function holdsTable(source, pairs) {
  const found = pairs.filter(([key, word]) => new RegExp(String.raw`(?<![\w$])['"]?${key}['"]?\s*[:,]\s*['"]${word}['"]`).test(source));
  return found.length >= 2;
}

function sources(dir = PUBLIC_DIR) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) return sources(full);
    return /\.(m?js|html)$/.test(entry.name) ? [[path.relative(PUBLIC_DIR, full).split(path.sep).join('/'), fs.readFileSync(full, 'utf8')]] : [];
  });
}

test('the scan sees each form of a definition and lets a forwarding call pass', () => {
  const cases = [
    ['function signed(n) {', true],
    ['  function signed (n, options) {', true],
    ['const signed = (n) => n;', true],
    ['const signed = n => n;', true],
    ['let signed = function (n) {', true],
    ['root.signed = (n) => String(n);', true],
    ['  signed: (n) => String(n),', true],
    ['  signed: function (n) {', true],
    ['  signed(n) {', true],
    ['const signed = M.signed;', false],
    ['const signed = (...args) => root.NymraCharacterMath.signed(...args);', false],
    ['label + signed(total)', false],
    ['// function signed(n) {', false],
    ['function signedText(n) {', false],
    ['const isSigned = (n) => n;', false],
  ];
  for (const [line, defines] of cases) assert.equal(definitions(line, 'signed').length > 0, defines, line);
  assert.equal(holdsTable("{ CON: 'Телосложение', WIS: 'Мудрость' }", TABLE_HOMES[0][2]), true);
  assert.equal(holdsTable("[['STR', 'СИЛ'], ['DEX', 'ЛОВ']]", TABLE_HOMES[1][2]), true);
  assert.equal(holdsTable("{ name: 'Телосложение', total: 2 }", TABLE_HOMES[0][2]), false, 'sample data names no keys');
});

test('each rule is defined in its home file and nowhere else in public/', () => {
  const files = sources();
  for (const [rule, home] of RULE_HOMES) {
    const places = files.flatMap(([file, source]) => definitions(source, rule).map(({ number }) => file + ':' + number));
    assert.ok(places.some((p) => p.startsWith(home + ':')), `${rule} is no longer defined in its home ${home}: move the entry with it`);
    const elsewhere = places.filter((p) => !p.startsWith(home + ':'));
    assert.deepEqual(elsewhere, [], `${rule} is defined outside its home ${home}; call the home instead`);
  }
});

test('each label table is written in its home file and nowhere else in public/', () => {
  const files = sources();
  for (const [table, home, pairs] of TABLE_HOMES) {
    const holders = files.filter(([, source]) => holdsTable(source, pairs)).map(([file]) => file);
    assert.ok(holders.includes(home), `the ${table} are no longer in their home ${home}`);
    assert.deepEqual(holders.filter((f) => f !== home), [], `the ${table} are written outside their home ${home}; read them there`);
  }
});
