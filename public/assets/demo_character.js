// What the landing page's demonstration shows of its sample character: every total comes
// from the sheet's own derived character (NymraComputedCharacter over the sample document),
// so a change of a rule changes the demonstration as it changes the sheet. Pure; loads in node.
(function (root) {
  'use strict';

  const SPEED_NAMES = [['walk', 'Ходьба'], ['fly', 'Полёт'], ['swim', 'Плавание'], ['climb', 'Лазание']];

  function derived(doc) {
    return root.NymraComputedCharacter.compute(root.NymraMapper.toState(doc), doc, {});
  }

  // The damage as the attack table writes it: dice and the signed bonus, "1d8+2".
  const damageFormula = (entry) => entry.formula + root.NymraCharacterMath.signed(entry.mod, { zero: '' });

  function attacks(doc, computed) {
    const items = doc.inventory.items;
    return computed.attacks.filter((row) => row.kind === 'weapon').map((row) => ({
      id: items[row.index].id, name: items[row.index].name, attack_bonus: row.hit.mod,
      damage_formula: damageFormula(row.dmg), type: row.attack.damage_type, range: row.attack.range,
    }));
  }

  // The shown sample: the fixed parts of `sample` with the totals of its document.
  function shown(sample) {
    const doc = sample.document;
    const c = derived(doc);
    const A = root.NymraAbilityRules;
    return {
      pb: c.pb,
      hpMax: c.hp.max,
      hitDie: { formula: c.hitDice.entry.formula, mod: c.hitDice.entry.mod },
      slots: c.spells.slots.reduce((sum, slot) => sum + slot.max, 0),
      spellContext: { abilityMod: c.spells.ctx.abilityMod, pb: c.spells.ctx.pb },
      classLevel: sample.className + ', ' + c.level + ' уровень',
      saves: A.ABILITY_ORDER.map((key) => Object.assign({ name: c.abilities[key].name, total: c.saves[key].total },
        c.saves[key].proficient ? { proficient: true } : {})),
      skills: c.skills.map((s) => Object.assign({ name: s.name, ability: s.abbr, total: s.total }, s.own > 0 ? { proficient: true } : {})),
      abilities: A.ABILITY_ORDER.map((key) => ({ name: c.abilities[key].name, score: c.abilities[key].score, modText: c.abilities[key].modText })),
      speeds: SPEED_NAMES.map(([key, name]) => ({ name, feet: c.speeds[key] })),
      attacks: attacks(doc, c),
      items: doc.inventory.items.map((it) => Object.assign({ id: it.id, name: it.name, note: it.note, qty: it.qty },
        it.kind ? { kind: it.kind } : {}, it.armor ? { armor: it.armor, baseAc: it.armor.ac_base } : {})),
      dexMod: c.abilities.dex.mod,
      coins: sample.coins,
      carry: 'Переносимый вес: ' + c.carry.text + '.',
      spells: sample.spells,
      conditions: sample.conditions,
    };
  }

  const NymraDemoCharacter = { shown };
  root.NymraDemoCharacter = NymraDemoCharacter;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraDemoCharacter;
})(typeof window !== 'undefined' ? window : globalThis);
