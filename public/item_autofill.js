// Maps entries of the SRD equipment list to the inventory item's slot records (weapon, armour,
// shield) and finds the fields such a suggestion would overwrite.
(function (root) {
  'use strict';
  const DAMAGE_TYPE_RU = {
    Bludgeoning: 'дроб.', Piercing: 'кол.', Slashing: 'руб.', Fire: 'огонь', Cold: 'холод',
    Lightning: 'электр.', Acid: 'кислота', Poison: 'яд', Necrotic: 'некрот.', Radiant: 'излуч.',
    Force: 'силовой', Psychic: 'псих.', Thunder: 'звук',
  };

  function damageTypeRu(text) {
    if (text === null || text === undefined) return '';
    return Object.prototype.hasOwnProperty.call(DAMAGE_TYPE_RU, text) ? DAMAGE_TYPE_RU[text] : text;
  }

  function slotForSrdItem(entry) {
    const cat = entry && entry.equipment_category && entry.equipment_category.index;
    if (cat === 'weapon') return 'weapon';
    if (cat === 'armor') return entry.armor_category === 'Shield' ? 'shield' : 'armor';
    return '';
  }

  // Ranged weapons (bows, crossbows, the sling, the dart, the blowgun, the net) attack with
  // Dexterity; melee weapons, thrown ones included, with Strength.
  function isRangedWeapon(entry) {
    return entry.weapon_range === 'Ranged' || /\branged\b/i.test(String(entry.category_range || ''));
  }

  // The net restrains and deals no damage: it rolls "0" without the ability modifier.
  const NO_DAMAGE_WEAPONS = ['net'];

  function weaponRecord(entry) {
    const dmg = entry.damage || {};
    const harmless = NO_DAMAGE_WEAPONS.includes(entry.index);
    const range = entry.range && entry.range.normal;
    const props = (Array.isArray(entry.properties) ? entry.properties : [])
      .map((p) => (p && (p.index || (typeof p.name === 'string' ? p.name.toLowerCase() : ''))) || '')
      .filter(Boolean);
    return {
      ability: isRangedWeapon(entry) ? 'DEX' : 'STR', proficient: false,
      damage_dice: harmless ? '0' : dmg.damage_dice || '1d4',
      damage_type: damageTypeRu(dmg.damage_type && dmg.damage_type.name ? dmg.damage_type.name : ''),
      range: range ? range + ' фт' : '5 фт',
      properties: props,
      damage_uses_ability: !harmless, attack_bonus_misc: 0, damage_bonus_misc: 0,
    };
  }

  function armorRecord(entry) {
    const ac = entry.armor_class || {};
    return {
      ac_base: typeof ac.base === 'number' ? ac.base : 11,
      dex_max: ac.dex_bonus === true ? (ac.max_bonus === undefined || ac.max_bonus === null ? null : ac.max_bonus) : 0,
      type: entry.armor_category ? String(entry.armor_category).toLowerCase() : 'light',
      stealth_disadvantage: !!entry.stealth_disadvantage,
    };
  }

  function srdItemToInventoryFields(entry) {
    const e = entry || {};
    const slot = slotForSrdItem(e);
    return {
      name: e.name_ru || e.name || '',
      weight_lb: typeof e.weight === 'number' ? e.weight : 0,
      slot,
      weapon: slot === 'weapon' ? weaponRecord(e) : null,
      armor: slot === 'armor' ? armorRecord(e) : null,
      shield: slot === 'shield' ? { ac_bonus: 2 } : null,
    };
  }

  // The equipment index a weapon-kind proficiency names: longswords → longsword,
  // hand_crossbows → crossbow-hand, light_hammers → light-hammer.
  function weaponKindIndex(id) {
    const crossbow = /^(hand|light|heavy)_crossbows$/.exec(id);
    if (crossbow) return 'crossbow-' + crossbow[1];
    return id.replace(/s$/, '').replace(/_/g, '-');
  }

  // Whether weapon proficiencies (simple, martial, or weapon kinds) cover the entry's weapon.
  function isProficientWith(entry, proficiencies) {
    const list = (Array.isArray(proficiencies) ? proficiencies : []).map((p) => String(p).toLowerCase());
    const category = String((entry && entry.weapon_category) || '').toLowerCase();
    if (category && list.includes(category)) return true;
    const index = String((entry && entry.index) || '');
    return !!index && list.some((id) => weaponKindIndex(id) === index);
  }

  function findOverwriteConflicts(item, fields) {
    if (!item || !fields) return [];
    const out = [];
    if (typeof item.weight_lb === 'number' && item.weight_lb > 0 && item.weight_lb !== fields.weight_lb) out.push('weight_lb');
    if (item.slot && item.slot !== fields.slot) out.push('slot');
    const w = item.weapon;
    if (w && typeof w === 'object' && ((w.damage_dice && w.damage_dice !== '1d4') || w.damage_type
      || (Array.isArray(w.properties) && w.properties.length))) out.push('weapon');
    if (item.armor && typeof item.armor.ac_base === 'number' && item.armor.ac_base !== 11) out.push('armor');
    if (item.shield && typeof item.shield.ac_bonus === 'number' && item.shield.ac_bonus !== 2) out.push('shield');
    return out;
  }

  const NymraItemAutofill = {
    DAMAGE_TYPE_RU, damageTypeRu, slotForSrdItem, srdItemToInventoryFields, isProficientWith, findOverwriteConflicts,
  };
  root.NymraItemAutofill = NymraItemAutofill;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraItemAutofill;
})(typeof window !== 'undefined' ? window : globalThis);
