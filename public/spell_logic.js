// Spellcasting rules of the sheet: which slots can pay for a spell, spending and giving back
// slots, concentration after a cast, the concentration save's difficulty and the healing spells.
// Pure: inputs are never changed; a change gives a new document built from shallow copies, no
// change gives back the very document that was passed (callers test that identity).
(function (root) {
  'use strict';

  const HEAL_SPELL_IDS = Object.freeze([
    'cure_wounds', 'healing_word', 'mass_healing_word', 'prayer_of_healing',
    'mass_cure_wounds', 'heal', 'regenerate', 'mass_heal',
  ]);

  // Healing spells whose own text adds the caster's spellcasting modifier to the dice.
  const HEAL_ADDS_MODIFIER = Object.freeze([
    'cure_wounds', 'healing_word', 'mass_healing_word', 'prayer_of_healing', 'mass_cure_wounds',
  ]);

  // Damage spells whose own text adds the spellcasting modifier to the dice.
  const DAMAGE_ADDS_MODIFIER = Object.freeze(['spiritual_weapon']);

  function isHealSpell(id) {
    return typeof id === 'string' && id !== '' && HEAL_SPELL_IDS.includes(id);
  }

  function healAddsModifier(id) {
    return typeof id === 'string' && HEAL_ADDS_MODIFIER.includes(id);
  }

  function damageAddsModifier(id) {
    return typeof id === 'string' && DAMAGE_ADDS_MODIFIER.includes(id);
  }

  function displayName(spell) {
    if (!spell) return '';
    return spell.name_ru || spell.name_en || spell.id || '';
  }

  function spellLevel(spell) {
    const level = Number(spell && spell.level);
    return Number.isFinite(level) ? level : 0;
  }

  function concentrationDc(damage) {
    const taken = typeof damage === 'number' && damage > 0 ? damage : 0;
    return Math.max(10, Math.floor(taken / 2));
  }

  // The most slots of one level the game gives (the slot tables and the warlock's pact), and
  // the highest slot level.
  const MAX_SLOTS = 4;
  const MAX_SLOT_LEVEL = 9;

  // A stored slot row {level, max, current} as the sheet counts it: {level, max, current,
  // warning}; the maximum within what the game gives, the slots left between 0 and it, the
  // level a whole number from 1 to 9 (null when the row has none the game knows). `warning`
  // says why the row does not count as stored, else null. A row that is no object is null.
  const Input = () => root.NymraInput || require('./input_readers.js');
  const readRowLevel = (row) => Input().readStored(row.level, { label: 'Уровень слота', min: 1, max: MAX_SLOT_LEVEL, fallback: null });

  function readSlotRow(row) {
    if (!row || typeof row !== 'object' || Array.isArray(row)) return null;
    const level = readRowLevel(row);
    const max = Input().readStored(row.max, { label: 'Слоты ' + (level.value || '?') + ' ур.', min: 0, max: MAX_SLOTS });
    const current = Input().readStored(row.current, { label: 'Осталось слотов ' + (level.value || '?') + ' ур.', min: 0, max: max.value });
    const warning = [level, max, current].map((r) => r.warning).find(Boolean) || null;
    return { level: level.value, max: max.value, current: current.value, warning };
  }

  // The level of a stored slot row as readSlotRow reads it (null for none), read alone: a long
  // stored list is searched by level without reading every row whole.
  function slotRowLevel(row) {
    return row && typeof row === 'object' && !Array.isArray(row) ? readRowLevel(row).value : null;
  }

  function slotList(ch) {
    const spells = ch && ch.spells;
    return spells && Array.isArray(spells.slots) ? spells.slots : null;
  }

  // The slot rows as the sheet reads them (readSlotRow): one row a level the game knows, the
  // first stored of it (the one casting spends), so a long stored list gives at most nine.
  function shownSlotRows(ch) {
    return firstRowOfEachLevel(ch).map(readSlotRow);
  }

  // The stored rows shownSlotRows reads, as stored: the first of each level the game knows,
  // found in one pass (a long stored list stops at the ninth level found).
  function firstRowOfEachLevel(ch) {
    const rows = [];
    const levels = new Set();
    for (const slot of slotList(ch) || []) {
      const level = slotRowLevel(slot);
      if (level === null || levels.has(level)) continue;
      levels.add(level);
      rows.push(slot);
      if (rows.length === MAX_SLOT_LEVEL) break;
    }
    return rows;
  }

  // The rows of shownSlotRows that can pay for the spell: at or above its level, a slot left.
  function availableSlotsFor(ch, spell) {
    if (!spell) return [];
    const level = spellLevel(spell);
    if (level <= 0) return [];
    return shownSlotRows(ch).filter((row) => row.level >= level && row.current > 0);
  }

  function firstIndexOfLevel(slots, level) {
    return slots.findIndex((s) => slotRowLevel(s) === level);
  }

  function withSlots(ch, slots) {
    return Object.assign({}, ch, { spells: Object.assign({}, ch.spells, { slots }) });
  }

  const objectOf = (v) => (v && typeof v === 'object' && !Array.isArray(v) ? v : {});

  // The document with the spell's concentration set when it asks for one; only that member of
  // `combat` is written.
  function withConcentration(ch, spell) {
    if (!spell.concentration) return ch;
    return Object.assign({}, ch, { combat: Object.assign({}, objectOf(ch.combat), { concentration: displayName(spell) }) });
  }

  // A new document (a cast always is one, so the sheet rolls a cantrip too) with one slot of
  // exactly `slotLevel` spent for a levelled spell; the very document when none can be spent.
  function castSpell(ch, spell, slotLevel) {
    if (!ch || !spell) return ch;
    const level = Number(slotLevel) || 0;
    let next = Object.assign({}, ch);
    if (spellLevel(spell) > 0 && level > 0) {
      const slots = slotList(ch);
      if (!slots) return ch;
      const index = firstIndexOfLevel(slots, level);
      const row = index < 0 ? null : readSlotRow(slots[index]);
      if (!row || !(row.current > 0)) return ch;
      const spent = slots.slice();
      spent[index] = Object.assign({}, slots[index], { current: row.current - 1 });
      next = withSlots(ch, spent);
    }
    return withConcentration(next, spell);
  }

  // A spell cast with the use of a class feature instead of a slot (a warlock's mystic
  // arcanum): the feature at `featureIndex` of the character's features spends one use.
  const Features = () => root.NymraFeatureRules || require('./sheet/feature_rules.js');
  function castWithFeature(ch, spell, featureIndex) {
    if (!ch || !spell || !Array.isArray(ch.features)) return ch;
    const feature = ch.features[featureIndex];
    const uses = Features().usesOf(feature);
    if (!uses || !(uses.current > 0)) return ch;
    const features = ch.features.slice();
    features[featureIndex] = Object.assign({}, feature, { uses: Object.assign({}, feature.uses, { current: uses.current - 1 }) });
    return withConcentration(Object.assign({}, ch, { features }), spell);
  }

  function clearConcentration(ch) {
    if (!ch) return ch;
    return Object.assign({}, ch, { combat: Object.assign({}, objectOf(ch.combat), { concentration: null }) });
  }

  // A rest refills the rows that count as not full (a row of a level the game knows, fewer
  // slots left than its maximum) to the maximum the row counts; every other row stays as
  // stored, a row without a level the game knows included.
  function restoreAllSlots(ch) {
    const slots = slotList(ch);
    const spent = (s) => {
      const row = readSlotRow(s);
      return !!row && row.level !== null && row.current < row.max;
    };
    if (!slots || !slots.some(spent)) return ch;
    return withSlots(ch, slots.map((s) => (spent(s) ? Object.assign({}, s, { current: readSlotRow(s).max }) : s)));
  }

  function restorePactSlots(ch, classId) {
    return classId === 'warlock' ? restoreAllSlots(ch) : ch;
  }

  function moveSlot(ch, slotLevel, delta) {
    const slots = slotList(ch);
    if (!slots) return ch;
    const index = firstIndexOfLevel(slots, Number(slotLevel));
    if (index < 0) return ch;
    const entry = slots[index];
    const row = readSlotRow(entry);
    const moved = Math.min(row.max, Math.max(0, row.current + delta));
    if (moved === row.current) return ch;
    const next = slots.slice();
    next[index] = Object.assign({}, entry, { current: moved });
    return withSlots(ch, next);
  }

  function consumeSlot(ch, slotLevel) { return moveSlot(ch, slotLevel, -1); }
  function restoreSlot(ch, slotLevel) { return moveSlot(ch, slotLevel, +1); }

  const NymraSpellLogic = {
    HEAL_SPELL_IDS,
    MAX_SLOTS,
    readSlotRow,
    slotRowLevel,
    shownSlotRows,
    firstRowOfEachLevel,
    isHealSpell,
    healAddsModifier,
    damageAddsModifier,
    displayName,
    concentrationDc,
    availableSlotsFor,
    castSpell,
    castWithFeature,
    clearConcentration,
    restoreAllSlots,
    restorePactSlots,
    consumeSlot,
    restoreSlot,
  };

  root.NymraSpellLogic = NymraSpellLogic;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraSpellLogic;
})(typeof window !== 'undefined' ? window : globalThis);
