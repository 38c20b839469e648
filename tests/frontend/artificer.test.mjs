import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const A = require('../../public/artificer.js');
const PROG = JSON.parse(readFileSync(new URL('../../data/srd/class_progression.json', import.meta.url), 'utf8')).artificer;
const INFUSIONS = JSON.parse(readFileSync(new URL('../../data/srd/infusions.json', import.meta.url), 'utf8'));

const deepFreeze = (v) => {
  if (v && typeof v === 'object') {
    Object.values(v).forEach(deepFreeze);
    Object.freeze(v);
  }
  return v;
};
const artificer = (level, extra = {}) => deepFreeze(Object.assign({
  identity: { classes: [{ name: 'artificer', level, subclass: '' }] },
  stats: { STR: 10, DEX: 12, CON: 14, INT: 16, WIS: 10, CHA: 8 },
  spells: { ability: 'INT', slots: [] },
  inventory: { items: [] },
  artificer: null,
}, extra));
const ID_RE = /^it_[0-9a-z]{7}$/;

test('publishes one global; an artificer is one by its first class', () => {
  assert.equal(globalThis.NymraArtificer, A);
  assert.equal(A.isArtificer(artificer(3)), true);
  assert.equal(A.isArtificer({ identity: { classes: [{ name: 'wizard' }, { name: 'artificer' }] } }), false);
  assert.equal(A.isArtificer({}), false);
});

test('slots by the published half-caster table (rounded up), level by level', () => {
  const want = {
    1: [2], 2: [2], 3: [3], 4: [3], 5: [4, 2], 6: [4, 2], 7: [4, 3], 8: [4, 3], 9: [4, 3, 2], 10: [4, 3, 2],
    11: [4, 3, 3], 12: [4, 3, 3], 13: [4, 3, 3, 1], 14: [4, 3, 3, 1], 15: [4, 3, 3, 2], 16: [4, 3, 3, 2],
    17: [4, 3, 3, 3, 1], 18: [4, 3, 3, 3, 1], 19: [4, 3, 3, 3, 2], 20: [4, 3, 3, 3, 2],
  };
  for (const [level, maxes] of Object.entries(want)) {
    assert.deepEqual(A.slotsForLevel(PROG, Number(level)), maxes.map((m, i) => ({ level: i + 1, max: m, current: m })), 'level ' + level);
  }
  assert.deepEqual(A.slotsForLevel(PROG, 21), []);
  assert.deepEqual(A.slotsForLevel(null, 3), []);
  assert.deepEqual(A.slotsForLevel({ spell_slots: [{ level: 3 }] }, 3), []);
});

test('infusion limits and attunement by level, from the reference table', () => {
  const known = { 1: [0, 0], 2: [4, 2], 5: [4, 2], 6: [6, 3], 9: [6, 3], 10: [8, 4], 14: [10, 5], 18: [12, 6], 20: [12, 6] };
  for (const [level, [k, items]] of Object.entries(known)) {
    assert.deepEqual(A.limitsForLevel(PROG, Number(level)), { known: k, items }, 'level ' + level);
  }
  for (const [level, limit] of [[1, 3], [9, 3], [10, 4], [13, 4], [14, 5], [18, 6], [20, 6]]) {
    assert.equal(A.attunementLimit(PROG, level), limit, 'level ' + level);
  }
});

test('limits: sparse tables carry forward, fall-backs without a table, hand-edited levels clamp to 1..20', () => {
  const sparse = { levels: { 2: { infusions_known: 4, infused_items: 2 }, 6: { infusions_known: 6, infused_items: 3 } } };
  assert.deepEqual(A.limitsForLevel(sparse, 7), { known: 6, items: 3 });
  assert.deepEqual(A.limitsForLevel(sparse, 1), { known: 0, items: 0 });
  assert.deepEqual(A.limitsForLevel({ levels: { 2: { infusions_known: 5 } } }, 3), { known: 5, items: 0 });
  assert.deepEqual(A.limitsForLevel(null, 5), { known: 4, items: 2 });
  assert.deepEqual(A.limitsForLevel(PROG, 1e9), { known: 12, items: 6 }, 'a huge level walks from 20');
  assert.deepEqual(A.limitsForLevel(PROG, -4), { known: 0, items: 0 });
  assert.deepEqual(A.limitsForLevel(PROG, NaN), { known: 0, items: 0 });
  assert.equal(A.attunementLimit(PROG, Infinity), 3, 'not a finite level: level 1');
  assert.equal(A.attunementLimit(PROG, 1e12), 6);
  const low = { levels: { 3: { features: [{ attunement_limit: 2 }, { attunement_limit: '9' }] } } };
  assert.equal(A.attunementLimit(low, 20), 3, 'never below 3; only numbers raise it');
});

test('repair: INT set, slots merged with the table, stored slots kept without a progression row', () => {
  const row = { spell_slots: [{ level: 3, slots: [3, 0, 0, 0, 0, 0, 0, 0, 0] }] };
  const keyOrder = artificer(3, { spells: { ability: 'INT', slots: [{ current: 1, level: 1, max: 3 }] } });
  const reordered = A.repairSpellcasting(keyOrder, row);
  assert.equal(reordered.changed, true);
  assert.equal(JSON.stringify(reordered.ch.spells.slots), '[{"level":1,"max":3,"current":1}]');
  const extra = A.repairSpellcasting(artificer(3, { spells: { ability: 'INT', slots: [{ level: 1, max: 3, current: 3 }, { level: 2, max: 1, current: 1 }] } }), row);
  assert.deepEqual(extra.ch.spells.slots, [{ level: 1, max: 3, current: 3 }]);

  const same = artificer(3, { spells: { ability: 'INT', slots: [{ level: 1, max: 3, current: 2 }] } });
  assert.deepEqual(A.repairSpellcasting(same, PROG), { ch: same, changed: false });

  const levelled = A.repairSpellcasting(artificer(5, { spells: { ability: null, slots: [{ level: 1, max: 3, current: 1 }], extra: 1 } }), PROG);
  assert.deepEqual(levelled.ch.spells, { ability: 'INT', slots: [{ level: 1, max: 4, current: 1 }, { level: 2, max: 2, current: 2 }], extra: 1 });

  const stored = [{ level: 1, max: 4, current: 2 }, { level: 2, max: 2, current: 0 }];
  for (const prog of [undefined, null, {}, { spell_slots: [] }, { spell_slots: [{ level: 4, slots: [3] }] }, { artificer: PROG }]) {
    const doc = artificer(5, { spells: { ability: null, slots: stored } });
    const out = A.repairSpellcasting(doc, prog);
    assert.equal(out.changed, true, JSON.stringify(prog));
    assert.equal(out.ch.spells.ability, 'INT');
    assert.deepEqual(out.ch.spells.slots, stored, 'the stored slots stay: ' + JSON.stringify(prog));
  }
  const kept = artificer(5, { spells: { ability: 'INT', slots: stored } });
  assert.equal(A.repairSpellcasting(kept, { levels: {} }).ch, kept);
  const wizard = deepFreeze({ identity: { classes: [{ name: 'wizard', level: 5 }] }, spells: {} });
  assert.deepEqual(A.repairSpellcasting(wizard, PROG), { ch: wizard, changed: false });
  const bare = A.repairSpellcasting(deepFreeze({ identity: { classes: [{ name: 'artificer', level: 'x' }] } }), PROG);
  assert.deepEqual(bare.ch.spells, { ability: 'INT', slots: [{ level: 1, max: 2, current: 2 }] }, 'a level that is no number is 1');
});

test('attuned count: distinct items once, entries without items by themselves', () => {
  const doc = artificer(10, {
    inventory: { items: [{ id: 'it_a', attuned: true }, { id: 'it_b', attuned: false }, { attuned: true }, { id: 'it_c', attuned: true }] },
    artificer: { infusions_known: [], infused_items: [
      { infusion_id: 'x', item_id: 'it_a', attuned: true },
      { infusion_id: 'x', item_id: 'it_b', attuned: true },
      { infusion_id: 'x', item_id: 'it_gone', attuned: true },
      { infusion_id: 'x', attuned: true },
      { infusion_id: 'x', item_id: 'it_d', attuned: false },
    ] },
  });
  assert.equal(A.attunedCount(doc), 6);
  assert.equal(A.attunedCount({}), 0);
});

test('known infusions and entries: limits, removal with all entries, unknown keys of the field kept', () => {
  const doc = artificer(2, { artificer: { infusions_known: ['a'], infused_items: [{ infusion_id: 'a', item_id: 'it_1' }, { infusion_id: 'b', item_id: 'it_2' }, { infusion_id: 'a', item_id: 'it_3' }], note: 'кеп' } });
  const added = A.addKnown(doc, 'b', 2);
  assert.deepEqual(added.artificer.infusions_known, ['a', 'b']);
  assert.equal(added.artificer.note, 'кеп');
  assert.equal(A.addKnown(added, 'c', 2), added, 'limit reached');
  assert.equal(A.addKnown(doc, 'a', 9), doc, 'already known');
  const removed = A.removeKnown(doc, 'a');
  assert.deepEqual(removed.artificer, { infusions_known: [], infused_items: [{ infusion_id: 'b', item_id: 'it_2' }], note: 'кеп' });
  assert.equal(A.removeKnown(doc, 'zz'), doc);
  assert.equal(A.addInfusedItem(doc, { infusion_id: 'a' }, 3), doc);
  assert.equal(A.addInfusedItem(doc, { infusion_id: 'a' }, 4).artificer.infused_items.length, 4);
  assert.deepEqual(A.removeInfusedItem(doc, 1).artificer.infused_items.map((e) => e.item_id), ['it_1', 'it_3']);
  assert.equal(A.removeInfusedItem(doc, 7), doc);
  assert.deepEqual(A.normalizeArtificerField({ artificer: { infusions_known: 'x' } }), { infusions_known: [], infused_items: [] });
  assert.deepEqual(A.addKnown({}, 'a', 4).artificer, { infusions_known: ['a'] }, 'the list that did not change is not made');
  const hostile = { artificer: { infusions_known: ['a'], infused_items: 'x' } };
  assert.equal(JSON.stringify(A.addKnown(hostile, 'b', 4)), JSON.stringify({ artificer: { infusions_known: ['a', 'b'], infused_items: 'x' } }),
    'a stored list the change does not touch stays as stored');
});

test('item ids: missing and repeated ids get fresh unique ones; nothing to do returns the document', () => {
  const doc = artificer(2, { inventory: { items: [{ name: 'a', id: 'it_aaaaaaa' }, { name: 'b' }, { name: 'c', id: 'it_aaaaaaa' }, { name: 'd', id: 'it_ddddddd' }] } });
  const out = A.ensureItemIds(doc);
  assert.equal(out.changed, true);
  const ids = out.ch.inventory.items.map((i) => i.id);
  assert.equal(ids[0], 'it_aaaaaaa');
  assert.equal(ids[3], 'it_ddddddd');
  assert.match(ids[1], ID_RE);
  assert.match(ids[2], ID_RE);
  assert.equal(new Set(ids).size, 4);
  assert.equal(out.ch.inventory.items[0], doc.inventory.items[0], 'items with unique ids are untouched');
  const again = A.ensureItemIds(out.ch);
  assert.deepEqual(again, { ch: out.ch, changed: false });
  const none = { inventory: {} };
  assert.deepEqual(A.ensureItemIds(none), { ch: none, changed: false });
});

test('targets and matching items', () => {
  for (const [target, slots] of [['оружие', ['weapon']], ['простое или воинское оружие или щит', ['weapon', 'shield']],
    ['доспех или щит', ['shield', 'armor']], ['Доспехи', ['armor']], ['кольцо', []], [undefined, []]]) {
    assert.deepEqual(A.infusionTargetSlots({ item_target: target }), slots, String(target));
  }
  const doc = artificer(2, { inventory: { items: [{ id: 'a', slot: 'weapon' }, { id: 'b', slot: 'armor' }, { id: 'c', slot: '' }] } });
  assert.deepEqual(A.matchingInventoryItems(doc, { item_target: 'оружие' }).map((i) => i.id), ['a']);
  assert.deepEqual(A.matchingInventoryItems(doc, { item_target: 'сапоги' }).map((i) => i.id), ['a', 'b', 'c']);
});

test('new infused items: slot records by target, linking, the item limit leaves no orphan item', () => {
  const armour = { id: 'enhanced_defense', item_target: 'доспех', requires_attunement: false, bonus: { ac: 1 }, scales: true };
  const out = A.createAndLinkItem(artificer(2), { infusion: armour, name: '  Кольчуга  ' }, 2);
  const [item] = out.inventory.items;
  assert.match(item.id, ID_RE);
  assert.deepEqual(Object.assign({}, item, { id: 'X' }), {
    id: 'X', name: 'Кольчуга', qty: 1, weight_lb: 0, worn: false, magic: true, attuned: false, notes: '', slot: 'armor',
    armor: { ac_base: 11, type: 'light', dex_max: null, stealth_disadvantage: false }, shield: null, weapon: null,
  });
  assert.deepEqual(out.artificer.infused_items, [{ infusion_id: 'enhanced_defense', item_id: item.id, attuned: false, notes: '' }]);

  const both = A.createAndLinkItem(artificer(2), { infusion: { id: 'x', item_target: 'оружие или щит', requires_attunement: true } }, 2);
  assert.deepEqual([both.inventory.items[0].name, both.inventory.items[0].slot, both.inventory.items[0].weapon, both.inventory.items[0].attuned], ['Магический предмет', '', null, true]);
  const weapon = A.createAndLinkItem(artificer(2), { infusion: { id: 'w', item_target: 'оружие' }, name: 'Меч' }, 2).inventory.items[0];
  assert.equal(weapon.weapon.damage_dice, '1d6');
  assert.deepEqual(A.createAndLinkItem(artificer(2), { infusion: { id: 's', item_target: 'щит' } }, 2).inventory.items[0].shield, { ac_bonus: 2 });

  const full = artificer(2, { artificer: { infusions_known: [], infused_items: [{}, {}] } });
  assert.equal(A.createAndLinkItem(full, { infusion: armour, name: 'x' }, 2), full);
  assert.equal(A.addInfusedItemLinked(full, { infusion: armour, item_id: 'it_1' }, 2), full);
  const linked = A.addInfusedItemLinked(artificer(2), { infusion: armour, item_id: 'it_1' }, 2);
  const twice = A.addInfusedItemLinked(linked, { infusion: armour, item_id: 'it_1' }, 2);
  assert.equal(twice.artificer.infused_items.length, 2, 'the same item may take the same infusion again');
  assert.equal(twice.inventory.items.length, 0, 'linking changes no item');
});

test('replicate magic item: a copy per entry, attunement from the replicable item', () => {
  const infusion = { id: 'replicate_magic_item' };
  const bag = { id: 'bag_of_holding', name_ru: 'Сумка хранения', requires_attunement: false, description_ru: 'Сумка.' };
  const goggles = { id: 'goggles', name_en: 'Goggles', requires_attunement: true };
  let doc = A.replicateMagicItem(artificer(2), { infusion, replicable: bag }, 2);
  doc = A.replicateMagicItem(doc, { replicable: goggles }, 2);
  assert.deepEqual(doc.inventory.items.map((i) => [i.name, i.attuned, i.notes, i.slot, i.magic]), [['Сумка хранения', false, 'Сумка.', '', true], ['Goggles', true, '', '', true]]);
  assert.deepEqual(doc.artificer.infused_items.map((e) => [e.infusion_id, e.replicable_id, e.attuned, e.item_id === doc.inventory.items[doc.artificer.infused_items.indexOf(e)].id]),
    [['replicate_magic_item', 'bag_of_holding', false, true], ['replicate_magic_item', 'goggles', true, true]]);
  assert.equal(A.replicateMagicItem(doc, { infusion, replicable: bag }, 2), doc, 'limit reached');
  assert.equal(A.replicateMagicItem(doc, { infusion }, 9), doc, 'no replicable item');
  assert.equal(doc.artificer.infused_items[0].charges_current, undefined);
});

test('charges: fixed and Intelligence-based maxima, clamped moves, dawn recovery', () => {
  const fixed = { id: 'fixed', charges: { max: 4 } };
  const intCharges = { id: 'byint', charges: { max_from: 'int_mod' } };
  const records = [fixed, intCharges];
  assert.equal(A.infusionMaxCharges(intCharges, { stats: { INT: 8 } }), 1);
  assert.equal(A.infusionMaxCharges(intCharges, { stats: { INT: 16 } }), 3);
  assert.equal(A.infusionMaxCharges(intCharges, { stats: { INT: 16 }, stats_bonuses: { INT: 4 } }), 3, 'base score');
  assert.equal(A.infusionMaxCharges(intCharges, {}), 1);
  assert.equal(A.infusionMaxCharges(fixed, {}), 4);
  assert.equal(A.infusionMaxCharges({ charges: { max_from: 'wis' } }, {}), 0);
  assert.equal(A.infusionMaxCharges({}, {}), 0);

  const doc = artificer(5, { artificer: { infusions_known: [], infused_items: [
    { infusion_id: 'fixed', item_id: 'a', charges_current: 1 }, { infusion_id: 'byint', item_id: 'b' }, { infusion_id: 'none', item_id: 'c' },
  ] } });
  assert.equal(A.adjustInfusedCharge(doc, 1, 1, records), doc, 'an absent count is the maximum: nothing to restore');
  assert.equal(A.adjustInfusedCharge(doc, 1, -1, records).artificer.infused_items[1].charges_current, 2);
  assert.equal(A.adjustInfusedCharge(doc, 0, -5, records).artificer.infused_items[0].charges_current, 0);
  assert.equal(A.adjustInfusedCharge(doc, 2, -1, records), doc, 'no charges');
  assert.equal(A.adjustInfusedCharge(doc, 9, -1, records), doc);
  const dawn = A.recoverInfusionCharges(doc, records);
  assert.deepEqual(dawn.artificer.infused_items.map((e) => e.charges_current), [4, 3, undefined]);
  assert.equal(A.recoverInfusionCharges(dawn, records), dawn);
});

test('bonuses scale at level 10; items and spell attacks sum their infusions; the reference infusions', () => {
  const def = { id: 'def', bonus: { ac: 1 }, scales: true };
  const flat = { id: 'flat', bonus: { ac: 1, attack: 1, damage: 1 } };
  const focus = { id: 'focus', bonus: { spell_attack: 1 }, scales: true };
  assert.deepEqual(A.infusionScaledBonus(def, 9), { ac: 1 });
  assert.deepEqual(A.infusionScaledBonus(def, 10), { ac: 2 });
  assert.deepEqual(A.infusionScaledBonus(flat, 10), { ac: 1, attack: 1, damage: 1 });
  assert.equal(A.infusionScaledBonus({ id: 'x' }, 10), null);
  const doc = artificer(10, { artificer: { infusions_known: [], infused_items: [
    { infusion_id: 'def', item_id: 'armour' }, { infusion_id: 'flat', item_id: 'armour' }, { infusion_id: 'focus', item_id: 'rod' },
    { infusion_id: 'focus', item_id: 'wand' }, { infusion_id: 'lost', item_id: 'armour' },
  ] } });
  const records = [def, flat, focus];
  assert.deepEqual(A.itemInfusionBonus(doc, 'armour', 10, records), { ac: 3, attack: 1, damage: 1 });
  assert.deepEqual(A.itemInfusionBonus(doc, 'nothing', 10, records), { ac: 0, attack: 0, damage: 0 });
  assert.equal(A.spellAttackInfusionBonus(doc, 10, records), 4);
  assert.equal(A.spellAttackInfusionBonus(doc, 9, records), 2);
  assert.deepEqual(A.infusionScaledBonus(INFUSIONS.find((i) => i.id === 'enhanced_weapon'), 10), { attack: 2, damage: 2 });
});

test('homunculus servant and item labels', () => {
  const hom = A.homunculusStatblock(artificer(5));
  assert.deepEqual([hom.hp, hom.hp_formula, hom.attack.to_hit, hom.attack.damage, hom.pb, hom.int_mod, hom.ac],
    [9, '1 + мод INT (+3) + уровень (5)', 6, '1d4+3', 3, 3, 13]);
  const weak = A.homunculusStatblock({ identity: { classes: [{ name: 'artificer', level: 1 }] }, stats: { INT: 3 } });
  assert.deepEqual([weak.hp, weak.hp_formula], [1, '1 + мод INT (-4) + уровень (1)']);
  const doc = artificer(2, { inventory: { items: [{ id: 'a', name: 'Щит' }, { id: 'b', name: '' }] } });
  for (const [entry, label] of [[{ item_id: 'a' }, 'Щит'], [{ item_id: 'b' }, '(без названия)'], [{ item_id: 'z' }, '(предмет удалён)'],
    [{ item: 'Старый посох' }, 'Старый посох'], [{}, '(без названия)']]) {
    assert.equal(A.resolveInfusedItemLabel(doc, entry), label);
  }
  assert.deepEqual(A.eligibleInfusions([{ id: 'a', min_level: 2 }, { id: 'b' }, { id: 'c', min_level: 6 }], 5).map((r) => r.id), ['a', 'b']);
});
