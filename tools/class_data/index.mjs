// The class tables, one module per class, in the order of the classes area.
export const CLASS_ORDER = [
  'artificer', 'barbarian', 'bard', 'cleric', 'druid', 'fighter', 'monk',
  'paladin', 'ranger', 'rogue', 'sorcerer', 'warlock', 'wizard',
];

export async function loadClassTables() {
  const out = {};
  for (const id of CLASS_ORDER) {
    const mod = await import(`./${id}.mjs`);
    if (mod.default.id !== id) throw new Error(`table ${id}.mjs names ${mod.default.id}`);
    out[id] = mod.default;
  }
  return out;
}

// Shared pieces of several tables.
export const ASI_STANDARD = [4, 8, 12, 16, 19];

// Spell rows of the two third-caster subclasses (levels 3 to 20): slots, cantrips, spells known.
const THIRD_CASTER_SLOTS = {
  3: [2], 4: [3], 5: [3], 6: [3], 7: [4, 2], 8: [4, 2], 9: [4, 2], 10: [4, 3], 11: [4, 3], 12: [4, 3],
  13: [4, 3, 2], 14: [4, 3, 2], 15: [4, 3, 2], 16: [4, 3, 3], 17: [4, 3, 3], 18: [4, 3, 3], 19: [4, 3, 3, 1], 20: [4, 3, 3, 1],
};
const THIRD_CASTER_KNOWN = {
  3: 3, 4: 4, 5: 4, 6: 4, 7: 5, 8: 6, 9: 6, 10: 7, 11: 8, 12: 8,
  13: 9, 14: 10, 15: 10, 16: 11, 17: 11, 18: 11, 19: 12, 20: 13,
};

export function thirdCasterRows(cantripsBefore10) {
  const rows = [];
  for (let level = 3; level <= 20; level++) {
    const slots = [...THIRD_CASTER_SLOTS[level]];
    while (slots.length < 9) slots.push(0);
    rows.push({ level, slots, cantrips: level >= 10 ? cantripsBefore10 + 1 : cantripsBefore10, spells_known: THIRD_CASTER_KNOWN[level] });
  }
  return rows;
}
