// Compact feature rows of the class tables, expanded into feature records.
//
// A row is [level, id, name_ru, name_en, description_ru, opts?]; opts may hold
//   uses: "N/recovery" (recovery: short_rest, long_rest, dawn, none), or an object
//         {max, recovery, max_from} where max_from names what the real maximum follows;
//   upgrades: id of the earlier feature that this row improves;
//   text_by_level: [from, [level, text], …]: a number in the text that grows with the level
//         (the rage's damage bonus): `from` as the text has it at the feature's own level,
//         `text` in its place from each later `level` on;
//   spell_pick: {level}: the feature gives one spell of that circle from the class's list,
//         chosen when the feature comes and cast with the feature's uses instead of a slot
//         (a warlock's mystic arcanum);
//   en: a short English summary.

export function parseUses(uses) {
  if (uses == null) return undefined;
  if (typeof uses === 'object') return { ...uses };
  const m = /^(\d+)\/(short_rest|long_rest|dawn|none)$/.exec(uses);
  if (!m) throw new Error(`bad uses "${uses}"`);
  return { max: Number(m[1]), recovery: m[2] };
}

// {from, steps: [{level, text}]} of a row's text_by_level, checked against its text.
function textByLevel(id, description, [from, ...steps]) {
  if (!description.includes(from)) throw new Error(`${id}: text_by_level "${from}" is not in its text`);
  const out = steps.map(([level, text]) => ({ level, text }));
  out.forEach((step, i) => {
    if (!Number.isInteger(step.level) || (i > 0 && step.level <= out[i - 1].level)) throw new Error(`${id}: text_by_level levels out of order`);
  });
  return { from, steps: out };
}

export function expandFeatures(rows) {
  return rows.map((row) => {
    const [level, id, nameRu, nameEn, descRu, opts = {}] = row;
    const feature = { id, level, name_ru: nameRu, name_en: nameEn, description_ru: descRu };
    if (opts.en) feature.description_en = opts.en;
    const uses = parseUses(opts.uses);
    if (uses) feature.uses = uses;
    if (opts.upgrades) feature.upgrades = opts.upgrades;
    if (opts.spell_pick) feature.spell_pick = { level: opts.spell_pick.level };
    if (opts.text_by_level) feature.text_by_level = textByLevel(id, descRu, opts.text_by_level);
    return feature;
  });
}
