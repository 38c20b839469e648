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
  // Numbers stored as texts ("14") are read by one reader; see also NUMBER_READER below.
  ['toNumber', 'character_math.js'],
  // Experience: the thresholds of the reference table, the level they reach, the header's
  // progress, the level-up glow and the experience field's bound all go through them.
  ['xpThresholds', 'character_math.js'],
  ['levelForXp', 'character_math.js'],
  ['progress', 'sheet/xp_rules.js'],
  ['glowReady', 'sheet/xp_rules.js'],
  ['maxXp', 'sheet/xp_rules.js'],
  ['readXp', 'sheet/xp_rules.js'],
  // Hit points: damage and healing, temporary hit points, hit dice, death saves; the first
  // level's maximum and a level's gain in the wizard.
  ['applyChange', 'sheet/hp_rules.js'],
  ['addTemp', 'sheet/hp_rules.js'],
  ['hitDieType', 'sheet/hp_rules.js'],
  ['hitDiceAvailable', 'sheet/hp_rules.js'],
  ['deathSaveClick', 'sheet/hp_rules.js'],
  ['stabilise', 'sheet/hp_rules.js'],
  ['maxHpAtLevel1', 'wizard/rules.js'],
  ['hitDieOf', 'wizard/rules.js'],
  ['hpAtLevel', 'wizard/levelup_rules.js'],
  ['hpPerLevel', 'wizard/grants.js'],
  // Rests.
  ['shortRest', 'sheet/rest_rules.js'],
  ['longRest', 'sheet/rest_rules.js'],
  ['hitDiceRegained', 'sheet/rest_rules.js'],
  // Spell slots: the slots a level has, and spending and giving them back (a rest too).
  ['computeSlotsAtLevel', 'wizard/levelup_rules.js'],
  ['availableSlotsFor', 'spell_logic.js'],
  ['consumeSlot', 'spell_logic.js'],
  ['restoreSlot', 'spell_logic.js'],
  ['restoreAllSlots', 'spell_logic.js'],
  ['restorePactSlots', 'spell_logic.js'],
  // Armour class: its terms, the tooltip and what the worn items give.
  ['computeBreakdown', 'sheet/ac_breakdown.js'],
  ['formatTooltip', 'sheet/ac_breakdown.js'],
  ['inputFromDocument', 'sheet/ac_breakdown.js'],
  ['unarmoredBase', 'wizard/grants.js'],
  // Carrying: the carried weight against STR × 15.
  ['carried', 'sheet/item_rules.js'],
  // Stored values: one reader each, with the bounds of the field's typed reader, shared by the
  // sheet, its rolls and the level-up; dice are read into terms once, for the cell and the tray.
  ['readStored', 'input_readers.js'],
  ['readDice', 'input_readers.js'],
  ['diceFormula', 'input_readers.js'],
  ['readLevel', 'character_math.js'],
  ['readSlotRow', 'spell_logic.js'],
  ['slotRowLevel', 'spell_logic.js'],
  ['shownSlotRows', 'spell_logic.js'],
  // Writes into the stored document: one path at a time.
  ['getPath', 'document_patch.js'],
  ['setPath', 'document_patch.js'],
  ['withPath', 'document_patch.js'],
  ['grownHp', 'wizard/finalize.js'],
  ['readStoredHp', 'sheet/hp_rules.js'],
  ['readStoredHitDice', 'sheet/hp_rules.js'],
  ['readStoredDeathSaves', 'sheet/hp_rules.js'],
  ['readStoredScore', 'sheet/ability_rules.js'],
  ['readStoredScoreBonus', 'sheet/ability_rules.js'],
  ['readStoredAbility', 'sheet/ability_rules.js'],
  ['readStoredBonus', 'sheet/tracker_rules.js'],
  ['readStoredExhaustion', 'sheet/tracker_rules.js'],
  ['readStoredLuck', 'sheet/tracker_rules.js'],
  ['readStoredXp', 'sheet/xp_rules.js'],
  ['readStoredPurse', 'sheet/coin_rules.js'],
  ['markStored', 'sheet/sheet_dom.js'],
];

// [table, home file, pairs of key and shown word]: a file that pairs two or more of them
// ("CON: 'Телосложение'", "['WIS', 'МДР']", "['Магия', 'int', 'arcana']") holds a copy of the table.
const TABLE_HOMES = [
  ['ability names', 'i18n_dnd.js', [['STR', 'Сила'], ['DEX', 'Ловкость'], ['CON', 'Телосложение'], ['INT', 'Интеллект'], ['WIS', 'Мудрость'], ['CHA', 'Харизма']]],
  ['ability abbreviations', 'i18n_dnd.js', [['STR', 'СИЛ'], ['DEX', 'ЛОВ'], ['CON', 'ТЕЛ'], ['INT', 'ИНТ'], ['WIS', 'МДР'], ['CHA', 'ХАР']]],
  ['school names', 'spell_meta_i18n.js', [['abjuration', 'Ограждение'], ['conjuration', 'Вызов'], ['divination', 'Прорицание'],
    ['enchantment', 'Очарование'], ['evocation', 'Воплощение'], ['illusion', 'Иллюзия'], ['necromancy', 'Некромантия'], ['transmutation', 'Преобразование']]],
  ['skill names', 'sheet/ability_rules.js', [['acrobatics', 'Акробатика'], ['animal_handling', 'Уход за животными'], ['arcana', 'Магия'],
    ['athletics', 'Атлетика'], ['deception', 'Обман'], ['history', 'История'], ['insight', 'Проницательность'], ['intimidation', 'Запугивание'],
    ['investigation', 'Расследование'], ['medicine', 'Медицина'], ['nature', 'Природа'], ['perception', 'Восприятие'], ['performance', 'Выступление'],
    ['persuasion', 'Убеждение'], ['religion', 'Религия'], ['sleight_of_hand', 'Ловкость рук'], ['stealth', 'Скрытность'], ['survival', 'Выживание']]],
];

// The reader of numbers stored as texts is written once (`toNumber`): a copy under another
// name ("function num(v, fallback) { const n = typeof v === 'string' && v.trim() !== '' …")
// would drift from it.
const NUMBER_READER = { home: 'character_math.js', body: /typeof\s+([\w$]+)\s*===\s*'string'\s*&&\s*\1\.trim\(\)\s*!==\s*''\s*\?\s*Number\(\1\)/ };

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

// A pair is written as `key: 'word'` or `['key', 'word']`, or as a row that names the word first
// and the key after at most one other item (`['word', 'dex', 'key']`).
function holdsTable(source, pairs) {
  const found = pairs.filter(([key, word]) => new RegExp(String.raw`(?<![\w$])['"]?${key}['"]?\s*[:,]\s*['"]${word}['"]`).test(source)
    || new RegExp(String.raw`['"]${word}['"]\s*,\s*(?:['"][^'"\n]*['"]\s*,\s*)?['"]${key}['"]`).test(source));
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
  const skills = TABLE_HOMES.find(([table]) => table === 'skill names')[2];
  assert.equal(holdsTable("{ acrobatics: 'Акробатика', arcana: 'Магия' }", skills), true);
  assert.equal(holdsTable("[['Акробатика', 'dex', 'acrobatics'], ['Магия', 'int', 'arcana']]", skills), true);
  assert.equal(holdsTable("{ arcana: 'Знание заклинаний.', stealth: 'Скрытое перемещение.' }", skills), false, 'hints name no skill');
  for (const [line, copies] of [
    ["const n = typeof v === 'string' && v.trim() !== '' ? Number(v) : v;", true],
    ["const n = typeof value === 'string' && value.trim() !== '' ? Number(value) : value;", true],
    ['const num = M.toNumber;', false],
  ]) assert.equal(NUMBER_READER.body.test(line), copies, line);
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

test('the reader of numbers stored as texts is written in its home file only', () => {
  const copies = sources().filter(([file, source]) => file !== NUMBER_READER.home && NUMBER_READER.body.test(source)).map(([file]) => file);
  assert.deepEqual(copies, [], `a copy of toNumber outside ${NUMBER_READER.home}; use NymraCharacterMath.toNumber`);
});
