// Experience and levels: the experience table, the level that experience reaches, the
// progress shown in the header, the level-up glow, the class line and the steps of the
// manual level-up help. Pure; loads in node.
(function (root) {
  'use strict';
  const M = root.NymraCharacterMath || require('../character_math.js');
  const Input = root.NymraInput || require('../input_readers.js');
  const Text = root.NymraText || require('../sheet_text.js');

  const MAX_LEVEL = M.MAX_LEVEL;
  const DEFAULT_ASI_LEVELS = [4, 8, 12, 16, 19];

  const finite = (v, fallback) => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);
  const signed = M.signed;

  // The level that experience reaches by the reference table `xp_to_level`, 1 without one.
  function levelFromXp(xp, table) {
    return M.levelForXp(table, finite(xp, 0)) || 1;
  }

  const firstClass = M.firstClass;

  // The first class's level as the sheet reads it (1–20), or null without a class or a level.
  function classLevel(doc) {
    const cls = firstClass(doc);
    return cls && cls.level !== undefined && cls.level !== null ? M.readLevel(cls.level).value : null;
  }

  // "1800 до уровня 4"; once the experience has reached the threshold the line says that the
  // level is there to take, with the experience beyond it ("Уровень 4 доступен, +300 сверх").
  function toNextText(missing, nextLevel) {
    if (missing > 0) return missing + ' до уровня ' + nextLevel;
    return 'Уровень ' + nextLevel + ' доступен' + (missing < 0 ? ', +' + -missing + ' сверх' : '');
  }

  // {level, next (null at 20), percent 0–100, toNext text} for the header block, by the
  // reference table `xp_to_level`; without the table only the level, marked `known: false`.
  function progress(xp, doc, table) {
    const x = finite(xp, 0);
    const thresholds = M.xpThresholds(table);
    const level = classLevel(doc) || levelFromXp(x, table);
    if (!thresholds) return { level, next: null, percent: 0, toNext: '—', known: false };
    const current = thresholds[level - 1];
    const next = level < MAX_LEVEL ? thresholds[level] : null;
    if (next === null) return { level, next, percent: 100, toNext: '—' };
    const percent = Math.min(100, Math.max(0, ((x - current) / (next - current)) * 100));
    return { level, next, percent, toNext: toNextText(next - x, level + 1) };
  }

  // The experience of the last level by the reference table, or null without a usable table:
  // nothing in the game counts past it, so a typed extra digit is caught instead of stored.
  const maxXp = (table) => M.xpForLevel(table, MAX_LEVEL);

  // The typed experience: {value} a whole number from 0 to `max` (the last level's experience,
  // maxXp), or {error}; without a usable table only the reader's own bound holds.
  const readXp = (text, max) => Input.readNumber(text, { label: 'Опыт', min: 0, max: typeof max === 'number' ? max : undefined, example: 300 });
  // The stored experience within the same bounds: {value, warning}.
  const readStoredXp = (stored, max) => Input.readStored(stored, { label: 'Опыт', min: 0, max: typeof max === 'number' ? max : undefined });

  // Whether the stored experience reaches the next level by the same thresholds as the header's
  // text: without a usable table (one row missing is enough) the header shows "—" and nothing glows.
  function glowReady(doc, xp, table) {
    if (!firstClass(doc) || typeof xp !== 'number') return false;
    const current = classLevel(doc) || 1;
    if (current >= MAX_LEVEL) return false;
    const next = M.xpForLevel(table, current + 1);
    return next !== null && xp >= next;
  }

  const byId = (list, id) => (Array.isArray(list) ? list.find((x) => x && x.id === id) : null) || null;

  function classLine(doc, srdClasses) {
    const cls = firstClass(doc);
    if (!cls || !cls.name) return '— класс не выбран — повышай вручную';
    const srd = byId(srdClasses, cls.name);
    let line = (srd && srd.name_ru) || String(cls.name);
    if (cls.subclass) {
      line += ' · ' + Text.subclassName(cls, srd);
    }
    return line + ' · уровень ' + (classLevel(doc) || 1);
  }

  function asiLevelsFor(doc, srdClasses) {
    const cls = firstClass(doc);
    const srd = cls ? byId(srdClasses, cls.name) : null;
    const levels = srd && Array.isArray(srd.asi_levels) ? srd.asi_levels.filter((n) => Number.isInteger(n)) : [];
    return levels.length ? levels : DEFAULT_ASI_LEVELS;
  }

  const bonusAt = M.proficiencyBonus;

  // Five numbered steps {title, text} of a manual level-up.
  function levelUpSteps(doc, hitDieType, asiLevels) {
    const current = classLevel(doc) || 1;
    const next = Math.min(MAX_LEVEL, current + 1);
    const pbNow = bonusAt(current);
    const pbNext = bonusAt(next);
    const pb = '(сейчас БМ ' + signed(pbNow) + (pbNext !== pbNow ? ' → ' + signed(pbNext) : '') + ')';
    const asi = (asiLevels || DEFAULT_ASI_LEVELS).includes(next);
    return [
      { title: '1 · Уровень класса', text: 'Сейчас: ' + current + '. После повышения: ' + next + '. ' + pb },
      {
        title: '2 · Хиты',
        text: 'Брось кость здоровья (1' + hitDieType + ') или возьми среднее, прибавь модификатор Телосложения; '
          + 'увеличь максимум хитов и число костей здоровья вручную.',
      },
      asi
        ? {
          title: '3 · Повышение характеристики (ASI) или черта',
          text: next + '-й уровень — момент ASI. +2 к одной характеристике или +1 к двум (не выше 20), '
            + 'либо черта. Меняй базу в блоке «Характеристики».',
        }
        : {
          title: '3 · Особенности класса',
          text: 'На этом уровне характеристики не растут. Впиши новые особенности класса в «Особенности и черты».',
        },
      { title: '4 · Заклинания / слоты / прочие ресурсы', text: 'Обнови известные или подготовленные заклинания и слоты.' },
      { title: '5 · Запиши в инбокс', text: 'Отметь сделанный выбор в журнале.' },
    ];
  }

  const NymraXpRules = {
    MAX_LEVEL, DEFAULT_ASI_LEVELS,
    levelFromXp, classLevel, progress, maxXp, readXp, readStoredXp, glowReady, classLine, asiLevelsFor, levelUpSteps,
  };
  root.NymraXpRules = NymraXpRules;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraXpRules;
})(typeof window !== 'undefined' ? window : globalThis);
