// Loads the sheet's pure modules into node in the page's order and computes the derived
// character of a document as the sheet does after an edit.
import fs from 'node:fs';
import { loadPublic } from './load_public.mjs';

const SHEET_RULES = [
  'i18n_dnd.js', 'combat_dice.js', 'spells_known.js', 'artificer.js', 'spell_logic.js', 'spell_scaling.js',
  'spell_cast.js', 'sheet/ability_rules.js', 'document_patch.js', 'spec_render.mjs', 'sheet/derived_speed.js', 'sheet/ac_breakdown.js',
  'sheet/hp_rules.js', 'sheet/tracker_rules.js', 'sheet/rest_rules.js', 'sheet/xp_rules.js', 'sheet/feature_rules.js',
  'sheet/item_rules.js', 'sheet/attack_rules.js', 'sheet/bounded_lists.js', 'sheet/stable_value.js', 'sheet/computed_character.js',
];

for (const file of SHEET_RULES) loadPublic(file);

export const Computed = globalThis.NymraComputedCharacter;
export const Mapper = globalThis.NymraMapper;
export const XP_TABLE = JSON.parse(fs.readFileSync(new URL('../../data/srd/xp_to_level.json', import.meta.url), 'utf8'));
export const SAMPLE = JSON.parse(fs.readFileSync(new URL('./sample_character.json', import.meta.url), 'utf8'));

// A copy of the sample character with `changes(doc)` made to it.
export function sampleWith(changes) {
  const doc = structuredClone(SAMPLE);
  changes(doc);
  return doc;
}

// {state, doc, computed} of a document; `refs` as the page has them (the experience table by
// default, no spell or infusion list).
export function computeFor(doc, refs = {}) {
  const state = Mapper.toState(doc);
  return { state, doc, computed: Computed.compute(state, doc, Object.assign({ xpTable: XP_TABLE }, refs)) };
}
