// The buttons of a spell's row on the sheet (cast, attack, damage, healing) and the dice-tray
// entry a cast puts in the tray. Pure; the slot and healing rules come from NymraSpellLogic,
// the growth of the dice (cantrips by character level, a higher slot) from NymraSpellScaling.
(function (root) {
  'use strict';
  const M = root.NymraCharacterMath || require('./character_math.js');

  const TRAY_KIND = { hit: 'd20', dmg: 'damage', heal: 'heal' };

  function logic() {
    return root.NymraSpellLogic;
  }

  function num(value) {
    return typeof value === 'number' && Number.isFinite(value) ? value : 0;
  }

  const signed = M.signed;

  // The spell attack bonus: spellcasting modifier + proficiency bonus + what items add.
  function attackBonus(ctx) {
    const c = ctx || {};
    return num(c.abilityMod) + num(c.pb) + num(c.spellAttackBonus);
  }

  // Healing spells whose text adds the spellcasting modifier get it as the roll's modifier.
  function healMod(spell, ctx) {
    return logic().healAddsModifier(spell.id) ? num((ctx || {}).abilityMod) : 0;
  }

  // Damage spells whose text adds the spellcasting modifier (spiritual weapon) get it too.
  function damageMod(spell, ctx) {
    return logic().damageAddsModifier(spell.id) ? num((ctx || {}).abilityMod) : 0;
  }

  // The damage or healing dice at the context's character level, with this slot (0: none).
  function formulaFor(spell, ctx, slotLevel) {
    return root.NymraSpellScaling.scaledFormula(spell, (ctx || {}).characterLevel, slotLevel);
  }

  // `granted`: the spell's entry of NymraSpellsKnown.featureSpells when a class feature gives
  // it (the mystic arcanum): its cast spends the feature's use, at the spell's own level.
  function castButtonsFor(ch, spell, granted) {
    if (!spell) return [];
    if (!(Number(spell.level) > 0)) return [{ label: 'Каст', slotLevel: 0, kind: 'cast' }];
    const out = logic().availableSlotsFor(ch, spell).map((slot) => ({
      label: 'Каст (' + slot.level + ' ур.)', slotLevel: slot.level, kind: 'cast',
    }));
    if (granted && granted.feature >= 0 && granted.uses && granted.uses.current > 0) {
      out.push({ label: 'Каст (арканум)', slotLevel: Number(spell.level), kind: 'cast', feature: granted.feature });
    }
    return out;
  }

  function primaryDiceFor(spell, slotLevel, ctx) {
    if (!spell) return null;
    const name = logic().displayName(spell);
    if (logic().isHealSpell(spell.id) && spell.damage_formula) {
      return { formula: formulaFor(spell, ctx, slotLevel), mod: healMod(spell, ctx), label: name + ' — лечение', kind: 'heal' };
    }
    if (spell.attack_type) {
      return { formula: '1d20', mod: attackBonus(ctx), label: name + ' — попадание', kind: 'd20' };
    }
    if (spell.damage_formula) {
      return { formula: formulaFor(spell, ctx, slotLevel), mod: damageMod(spell, ctx), label: name + ' — урон', kind: 'damage' };
    }
    return null;
  }

  // `slotLevel`: the slot of the spell's last cast (an attack spell rolls its damage after the
  // cast put the attack roll in the tray, so the damage follows the slot spent); 0 or absent:
  // the spell's own level.
  function damageButtonsFor(spell, ctx, slotLevel) {
    if (!spell || !spell.damage_formula) return [];
    const name = logic().displayName(spell);
    const formula = formulaFor(spell, ctx, slotLevel || 0);
    if (logic().isHealSpell(spell.id)) {
      const mod = healMod(spell, ctx);
      return [{
        label: 'Лечение ' + formula + signed(mod, { zero: '' }),
        formula, mod, kind: 'heal', spellLabel: name + ' — лечение',
      }];
    }
    const buttons = [];
    if (spell.attack_type) {
      const bonus = attackBonus(ctx);
      buttons.push({ label: 'Попадание ' + signed(bonus), formula: '1d20', mod: bonus, kind: 'hit', spellLabel: name + ' — попадание' });
    }
    const mod = damageMod(spell, ctx);
    buttons.push({ label: 'Урон ' + formula + signed(mod, { zero: '' }), formula, mod, kind: 'dmg', spellLabel: name + ' — урон' });
    return buttons;
  }

  // A roll button descriptor as the dice tray's queue entry.
  function trayEntryFor(button) {
    if (!button) return null;
    return { formula: button.formula, mod: button.mod, label: button.spellLabel, kind: TRAY_KIND[button.kind] || 'd20' };
  }

  const NymraSpellCast = { attackBonus, castButtonsFor, primaryDiceFor, damageButtonsFor, trayEntryFor };

  root.NymraSpellCast = NymraSpellCast;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraSpellCast;
})(typeof window !== 'undefined' ? window : globalThis);
