// Compact feature rows of the class tables, expanded into feature records.
//
// A row is [level, id, name_ru, name_en, description_ru, opts?]; opts may hold
//   uses: "N/recovery" (recovery: short_rest, long_rest, dawn, none), or an object
//         {max, recovery, max_from} where max_from names what the real maximum follows;
//   upgrades: id of the earlier feature that this row improves;
//   en: a short English summary.

export function parseUses(uses) {
  if (uses == null) return undefined;
  if (typeof uses === 'object') return { ...uses };
  const m = /^(\d+)\/(short_rest|long_rest|dawn|none)$/.exec(uses);
  if (!m) throw new Error(`bad uses "${uses}"`);
  return { max: Number(m[1]), recovery: m[2] };
}

export function expandFeatures(rows) {
  return rows.map((row) => {
    const [level, id, nameRu, nameEn, descRu, opts = {}] = row;
    const feature = { id, level, name_ru: nameRu, name_en: nameEn, description_ru: descRu };
    if (opts.en) feature.description_en = opts.en;
    const uses = parseUses(opts.uses);
    if (uses) feature.uses = uses;
    if (opts.upgrades) feature.upgrades = opts.upgrades;
    return feature;
  });
}
