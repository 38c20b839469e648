// Ability tables and readers of the sheet: the skill table in Russian order, Jack of All
// Trades, a skill's proficiency level and the cycle of its mark, an ability's base and bonus.
// The totals (saves, skills, passives) are counted once, in the computed character. Pure;
// loads in node too.
(function (root) {
  'use strict';
  const M = root.NymraCharacterMath || require('../character_math.js');
  const Input = root.NymraInput || require('../input_readers.js');

  const ABILITY_ORDER = ['str', 'dex', 'con', 'int', 'wis', 'cha'];
  const SKILLS = [
    ['Акробатика', 'dex', 'acrobatics'], ['Атлетика', 'str', 'athletics'],
    ['Восприятие', 'wis', 'perception'], ['Выживание', 'wis', 'survival'],
    ['Запугивание', 'cha', 'intimidation'], ['История', 'int', 'history'],
    ['Ловкость рук', 'dex', 'sleight_of_hand'], ['Магия', 'int', 'arcana'],
    ['Медицина', 'wis', 'medicine'], ['Обман', 'cha', 'deception'],
    ['Природа', 'int', 'nature'], ['Проницательность', 'wis', 'insight'],
    ['Расследование', 'int', 'investigation'], ['Религия', 'int', 'religion'],
    ['Скрытность', 'dex', 'stealth'], ['Убеждение', 'cha', 'persuasion'],
    ['Уход за животными', 'wis', 'animal_handling'], ['Выступление', 'cha', 'performance'],
  ].map(([name, ability, key]) => ({ name, ability, key }));
  const COLLATOR = new Intl.Collator('ru');
  const SORTED_SKILLS = SKILLS.slice().sort((a, b) => COLLATOR.compare(a.name, b.name));
  const PASSIVES = ['Восприятие', 'Расследование', 'Проницательность'];
  // The mark's cycle: none → proficient → expertise → half → none.
  const NEXT_PROF = new Map([[0, 1], [1, 2], [2, 0.5], [0.5, 0]]);

  const finite = (v, fallback) => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);
  const modifier = M.abilityModifier;
  const signed = M.signed;

  // A bard from level 2 adds half the proficiency bonus to checks without proficiency.
  function hasJackOfAllTrades(doc) {
    const cls = M.firstClass(doc);
    return !!cls && cls.name === 'bard' && Number(cls.level) >= 2;
  }

  function skillLevel(skillProf, name) {
    const v = skillProf && Object.prototype.hasOwnProperty.call(skillProf, name) ? skillProf[name] : 0;
    return NEXT_PROF.has(v) ? v : 0;
  }

  function nextSkillLevel(level) {
    return NEXT_PROF.has(level) ? NEXT_PROF.get(level) : 1;
  }

  // The base of an ability (what the player edits) and the bonus that stays.
  function baseOf(state, doc, key) {
    const upper = key.toUpperCase();
    const bonuses = doc && doc.stats_bonuses && typeof doc.stats_bonuses === 'object' ? doc.stats_bonuses : {};
    const bonus = readStoredScoreBonus(bonuses[upper]).value;
    const score = state && state.abilities && state.abilities[key] ? finite(state.abilities[key].score, 10) : 10;
    return { base: score - bonus, bonus };
  }

  // The typed base score of the ability named `label`: {value} a whole number from 1 to 30,
  // the game's range of scores, or {error}.
  const SCORE = Object.freeze({ min: 1, max: 30 });
  const readBase = (text, label) => Input.readNumber(text, { label, min: SCORE.min, max: SCORE.max, example: 15 });

  // A stored score (the base, then the base with its bonus) within the same range:
  // {value, warning}; a missing or unreadable one counts as 10.
  const readStoredScore = (stored, label) => Input.readStored(stored, { label, min: SCORE.min, max: SCORE.max, fallback: 10 });
  // A stored bonus to a score: no more than takes a score across the whole range.
  function readStoredScoreBonus(stored, label) {
    return Input.readStored(stored, { label, min: SCORE.min - SCORE.max, max: SCORE.max - SCORE.min });
  }
  // The score of ability `key` ('CON') in a stored document as the sheet counts it: the base in
  // `stats` and its bonus in `stats_bonuses`, each read as above, and their sum again within
  // 1–30: {value, warning} (the first reason met). The sheet and the wizard's level-up share it.
  function readStoredAbility(doc, key, label) {
    const part = (name) => (doc && doc[name] && typeof doc[name] === 'object' ? doc[name] : {});
    const named = (suffix) => (label ? label + suffix : undefined);
    const base = readStoredScore(part('stats')[key], label);
    const bonus = readStoredScoreBonus(part('stats_bonuses')[key], named(', бонус'));
    const score = readStoredScore(base.value + bonus.value, named(' с бонусом'));
    return { value: score.value, warning: base.warning || bonus.warning || score.warning };
  }

  const NymraAbilityRules = {
    ABILITY_ORDER, SKILLS, SORTED_SKILLS, PASSIVES,
    modifier, signed, hasJackOfAllTrades, skillLevel, nextSkillLevel, baseOf, readBase, readStoredScore, readStoredScoreBonus, readStoredAbility,
  };
  root.NymraAbilityRules = NymraAbilityRules;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraAbilityRules;
})(typeof window !== 'undefined' ? window : globalThis);
