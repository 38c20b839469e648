// Armour class as a list of terms: the worn armour (or the manual base without armour),
// dexterity under the armour's cap, the shield, infusions and the free bonus. The header's
// number and its tooltip both come from `computeBreakdown`, so they always agree. Pure.
(function (root) {
  'use strict';
  const M = root.NymraCharacterMath || require('../character_math.js');

  const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
  // Numbers stored as texts ("2") count; anything else takes the fallback.
  const num = M.toNumber;
  const signed = M.signed;

  // What worn armour and shields can give in the game: armour 11 (padded) to 18 (plate), +3
  // at most as magic, 25 the highest natural armour, so 10 (no armour) to 30; a shield +2, +5
  // with magic, so 1 to 10; the armour's dexterity cap 0 (heavy) to 10, the highest modifier.
  // The item editor refuses numbers outside them; a stored value outside counts as its bound.
  const LIMITS = Object.freeze({
    armorBase: Object.freeze({ min: 10, max: 30 }),
    shieldBonus: Object.freeze({ min: 1, max: 10 }),
    dexMax: Object.freeze({ min: 0, max: 10 }),
    // Without worn armour: the manual base within the armour's range, the manual armour what
    // the best armour adds to it.
    manualBase: Object.freeze({ min: 10, max: 30 }),
    manualArmor: Object.freeze({ min: 0, max: 20 }),
  });
  const within = (n, limit) => Math.min(limit.max, Math.max(limit.min, n));

  // input: {armor, shield, dexMod, manual: {base, armor}, other, infusion}
  function computeBreakdown(input) {
    const i = input || {};
    const dex = num(i.dexMod, 0);
    const parts = [];
    if (isObject(i.armor)) {
      const acBase = within(num(i.armor.ac_base, 0) || 10, LIMITS.armorBase);
      parts.push({ label: i.armor.name || 'доспех', value: acBase });
      if (i.armor.type !== 'heavy') {
        const stored = num(i.armor.dex_max, null);
        const cap = stored === null ? null : within(stored, LIMITS.dexMax);
        const capped = cap !== null && dex > cap;
        parts.push({ label: capped ? 'ЛОВ (макс +' + cap + ')' : 'ЛОВ', value: capped ? cap : dex });
      }
    } else {
      const manual = isObject(i.manual) ? i.manual : {};
      parts.push({ label: 'База', value: num(manual.base, 10) });
      const manualArmor = num(manual.armor, 0);
      if (manualArmor > 0) parts.push({ label: 'Доспех (ручн.)', value: manualArmor });
      parts.push({ label: 'ЛОВ', value: dex });
    }
    if (isObject(i.shield)) parts.push({ label: i.shield.name || 'щит', value: within(num(i.shield.ac_bonus, 2), LIMITS.shieldBonus) });
    const infusion = num(i.infusion, 0);
    if (infusion !== 0) parts.push({ label: 'Инфузия', value: infusion });
    const other = num(i.other, 0);
    if (other !== 0) parts.push({ label: 'Прочее', value: other });
    return { parts, total: parts.reduce((sum, p) => sum + p.value, 0) };
  }

  function formatTooltip(breakdown) {
    const parts = breakdown && Array.isArray(breakdown.parts) ? breakdown.parts : [];
    if (!parts.length) return '';
    const terms = parts.map((p, idx) => (idx === 0 ? String(p.value) : signed(p.value)) + ' (' + p.label + ')');
    return terms.join(' ') + ' = ' + breakdown.total;
  }

  function wornItem(doc, slot) {
    const items = doc && doc.inventory && Array.isArray(doc.inventory.items) ? doc.inventory.items : [];
    return items.find((it) => isObject(it) && it.worn && it.slot === slot && (slot !== 'armor' || isObject(it.armor))) || null;
  }

  // The breakdown's input from a character document; `infusionBonus(itemIds)` adds the
  // infusions of the worn armour and shield (0 when the page has none). The manual numbers are
  // read within their bounds (the free bonus within the header control's); `warning` says why
  // one of them does not count as stored, else null.
  function inputFromDocument(doc, dexMod, infusionBonus) {
    const combat = doc && isObject(doc.combat) ? doc.combat : {};
    const ac = isObject(combat.ac) ? combat.ac : {};
    const armorItem = wornItem(doc, 'armor');
    const shieldItem = wornItem(doc, 'shield');
    const armor = armorItem ? Object.assign({}, armorItem.armor, { name: armorItem.name || armorItem.armor.name || '' }) : null;
    const shield = shieldItem
      ? { ac_bonus: isObject(shieldItem.shield) ? shieldItem.shield.ac_bonus : undefined, name: shieldItem.name || '' }
      : null;
    const ids = [armorItem, shieldItem].filter(Boolean).map((it) => it.id).filter((id) => id !== undefined);
    const Input = root.NymraInput || require('../input_readers.js');
    const Trackers = root.NymraTrackerRules || require('./tracker_rules.js');
    const base = Input.readStored(ac.base, Object.assign({ label: 'База КБ', fallback: 10 }, LIMITS.manualBase));
    const manualArmor = Input.readStored(ac.armor, Object.assign({ label: 'Доспех КБ' }, LIMITS.manualArmor));
    const other = Trackers.readStoredBonus(ac.other, 'Прочий бонус КБ');
    // Without worn armour the manual base and armour count; the free bonus always does.
    const counted = armor ? [other] : [base, manualArmor, other];
    return {
      armor, shield, dexMod,
      manual: { base: base.value, armor: manualArmor.value },
      other: other.value,
      warning: (counted.find((r) => r.warning) || { warning: null }).warning,
      infusion: typeof infusionBonus === 'function' ? infusionBonus(ids) : 0,
    };
  }

  const NymraACBreakdown = { LIMITS, computeBreakdown, formatTooltip, inputFromDocument, signed };
  root.NymraACBreakdown = NymraACBreakdown;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraACBreakdown;
})(typeof window !== 'undefined' ? window : globalThis);
