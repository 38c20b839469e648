// How a spell's dice grow: damage cantrips roll more dice at character levels 5, 11 and 17,
// and many levelled spells add dice for each slot level above their own (their "at higher
// levels" text). The reference data keeps those texts as prose, so the growth is listed here.
// Pure; callers fall back to the stored formula when this module is not loaded.
(function (root) {
  'use strict';

  // Cantrips whose one die becomes two, three and four dice.
  const CANTRIP_DICE_GROWTH = [
    'acid_splash', 'chill_touch', 'fire_bolt', 'poison_spray', 'produce_flame', 'ray_of_frost',
    'sacred_flame', 'shocking_grasp', 'vicious_mockery',
  ];

  // What one step adds, and how many slot levels above the spell's own make one step.
  const UPCAST = {
    burning_hands: ['1d6', 1], cure_wounds: ['1d8', 1], guiding_bolt: ['1d6', 1], healing_word: ['1d4', 1],
    hellish_rebuke: ['1d10', 1], inflict_wounds: ['1d10', 1], magic_missile: ['1d4+1', 1], thunderwave: ['1d8', 1],
    acid_arrow: ['1d4', 1], branding_smite: ['1d6', 1], flame_blade: ['1d6', 2], flaming_sphere: ['1d6', 1],
    heat_metal: ['1d8', 1], moonbeam: ['1d10', 1], prayer_of_healing: ['1d8', 1], shatter: ['1d8', 1],
    spiritual_weapon: ['1d8', 2], call_lightning: ['1d10', 1], fireball: ['1d6', 1], glyph_of_warding: ['1d8', 1],
    lightning_bolt: ['1d6', 1], mass_healing_word: ['1d4', 1], spirit_guardians: ['1d8', 1], vampiric_touch: ['1d6', 1],
    blight: ['1d8', 1], ice_storm: ['1d8', 1], phantasmal_killer: ['1d10', 1], wall_of_fire: ['1d8', 1],
    arcane_hand: ['2d8', 1], cloudkill: ['1d8', 1], cone_of_cold: ['1d8', 1], flame_strike: ['1d6', 1],
    insect_plague: ['1d10', 1], mass_cure_wounds: ['1d8', 1], circle_of_death: ['2d6', 1], disintegrate: ['3d6', 1],
    freezing_sphere: ['1d6', 1], heal: ['10', 1], wall_of_ice: ['2d6', 1], wall_of_thorns: ['1d8', 1],
    delayed_blast_fireball: ['1d6', 1],
  };

  const has = (obj, key) => Object.prototype.hasOwnProperty.call(obj, key);
  const DIE_TERM = /^(\d+)d(\d+)$/;
  const INT_TERM = /^\d+$/;

  function cantripDice(level) {
    const l = typeof level === 'number' && Number.isFinite(level) ? level : 1;
    return 1 + (l >= 5 ? 1 : 0) + (l >= 11 ? 1 : 0) + (l >= 17 ? 1 : 0);
  }

  // Each term of "NdM+K…" times `times`.
  function multiply(formula, times) {
    return formula.split('+').map((term) => {
      const die = DIE_TERM.exec(term);
      if (die) return (Number(die[1]) * times) + 'd' + die[2];
      return INT_TERM.test(term) ? String(Number(term) * times) : term;
    }).join('+');
  }

  function addTerms(formula, extra) {
    if (INT_TERM.test(formula) && INT_TERM.test(extra)) return String(Number(formula) + Number(extra));
    return formula + '+' + extra;
  }

  // The formula a spell rolls at this character level, with this slot (0 or absent: its own).
  function scaledFormula(spell, characterLevel, slotLevel) {
    const formula = spell && typeof spell.damage_formula === 'string' ? spell.damage_formula : '';
    if (!formula) return formula;
    const own = Number(spell.level) || 0;
    if (own === 0) {
      const die = DIE_TERM.exec(formula);
      if (!die || die[1] !== '1' || !CANTRIP_DICE_GROWTH.includes(spell.id)) return formula;
      return cantripDice(characterLevel) + 'd' + die[2];
    }
    if (!has(UPCAST, spell.id)) return formula;
    const [step, every] = UPCAST[spell.id];
    const steps = Math.floor(((Number(slotLevel) || own) - own) / every);
    return steps > 0 ? addTerms(formula, multiply(step, steps)) : formula;
  }

  const NymraSpellScaling = { CANTRIP_DICE_GROWTH, UPCAST, cantripDice, scaledFormula };

  root.NymraSpellScaling = NymraSpellScaling;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraSpellScaling;
})(typeof window !== 'undefined' ? window : globalThis);
