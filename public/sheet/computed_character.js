// The whole derived character, computed once after every edit from the flat state, the
// document and the reference lists the page has loaded. Every number a block shows, and every
// dice-tray entry a click on it queues, comes from here: a block draws this value and never
// computes a rule number itself, so what a row shows is what its click rolls.
//
// compute(state, doc, refs) → {
//   level, characterLevel, pb,
//   abilities: {str: {key, name, abbr, score, mod, modText, base, bonus}, …},
//   saves: {str: {proficient, total, text, entry}, …},
//   skills: [{key, name, ability, abbr, own, level, total, text, entry}] (Russian order),
//   passives: [{name, value}],
//   ac: {total, parts, tooltip}, initiative: {total, text, bonus},
//   speeds: {walk, fly, swim, climb},
//   attacks: [{kind, index, attack, hit, dmg, bonusText, bonusTip, damageText, damageTip}]
//     (at most MAX_ROWS rows), attacksStored (the stored attack records),
//   items: {rows: [{index, item}] (at most MAX_ROWS), stored},
//   carry: {total, capacity, percent, text}, attuned (both over every stored item),
//   spells: {casts, ability, mod, attack, saveDc, ctx, slots, pactSlots,
//            prepared: {count, limit, over} | null, groups: [{level, rows}] | null
//            (a row of a spell a class feature gives carries `granted: {uses}`)},
//   xp: {level, next, nextText, percent, toNext, known, max (the last level's experience | null), levelUpReady},
//   features: [{index, uses: {current, max} | null}] (at most MAX_ROWS), featuresStored,
//   hp: {cur, max, temp, text, tempText, barPercent, full, low, dying},
//   hitDice: {type, typeText, total, available, entry},
//   rest: {short, long}: the previews' sections [{heading, items}],
//   levelUp: {classLine, steps: [{title, text}]},
// }
// refs: {spells, infusions, xpTable, classes, classProgression}: the reference lists once
// loaded, else null (the class progression names the spells a subclass keeps prepared).
//
// Lists are drawn within NymraBoundedLists.MAX_ROWS rows and ids once each, so a stored
// document of any size computes in time linear in its size. A list part whose inputs did not
// change since the last compute is the very same value (attacks, items, features, spell
// rows), and so is any part that holds the same data as at the last compute: the sheet
// redraws only the blocks whose inputs changed (app.js).
//
// A new rule goes into its pure rule module (ability_rules, attack_rules, item_rules, …) and
// its result into this value; the block that shows it reads it from here. Pure; loads in node.
(function (root) {
  'use strict';
  const M = root.NymraCharacterMath || require('../character_math.js');

  const A = root.NymraAbilityRules;
  const Combat = root.NymraCombatDice;
  const Attacks = root.NymraAttackRules;
  const AC = root.NymraACBreakdown;
  const Speed = root.NymraDerivedSpeed;
  const Items = root.NymraItemRules;
  const Trackers = root.NymraTrackerRules;
  const Known = root.NymraSpellsKnown;
  const Cast = root.NymraSpellCast;
  const Logic = root.NymraSpellLogic;
  const XP = root.NymraXpRules;
  const HP = root.NymraHpRules;
  const Rest = root.NymraRestRules;
  const Features = root.NymraFeatureRules;
  const Artificer = root.NymraArtificer;
  const Bounded = root.NymraBoundedLists || require('./bounded_lists.js');
  const Stable = root.NymraStableValue || require('./stable_value.js');

  const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
  const list = (v) => (Array.isArray(v) ? v : []);

  // The first class's level as every reader of the document takes it (the level-up too).
  function classLevel(doc) {
    const cls = M.firstClass(doc);
    return M.readLevel(cls ? cls.level : 1);
  }

  // The sum of the class levels (cantrips grow with it), each read as the first one is.
  function characterLevel(doc) {
    const classes = (doc && doc.identity ? list(doc.identity.classes) : []).filter(isObject);
    const sum = classes.reduce((total, c) => total + M.readLevel(c.level).value, 0);
    return Math.min(M.MAX_LEVEL, Math.max(1, sum));
  }

  function abilities(state, doc) {
    const out = {};
    for (const key of A.ABILITY_ORDER) {
      const entry = state.abilities[key];
      const score = M.toNumber(entry && entry.score, 10);
      const mod = M.abilityModifier(score);
      const { base, bonus } = A.baseOf(state, doc, key);
      out[key] = { key, name: entry.name, abbr: entry.abbr, score, mod, modText: M.signed(mod), base, bonus };
    }
    return out;
  }

  function saves(state, ab, pb) {
    const out = {};
    for (const key of A.ABILITY_ORDER) {
      const proficient = !!state.saveProf && state.saveProf[key] === 1;
      const entry = Combat.buildSaveTrayEntry(ab[key].name, ab[key].mod, proficient, pb);
      out[key] = { proficient, total: entry.mod, text: M.signed(entry.mod), entry };
    }
    return out;
  }

  function skills(state, doc, ab, pb) {
    const jack = A.hasJackOfAllTrades(doc);
    return A.SORTED_SKILLS.map((skill) => {
      const own = A.skillLevel(state.skillProf, skill.name);
      const level = own === 0 && jack ? 0.5 : own;
      const entry = Combat.buildSkillTrayEntry(skill.name, ab[skill.ability].mod, level, pb);
      return {
        key: skill.key, name: skill.name, ability: skill.ability, abbr: ab[skill.ability].abbr,
        own, level, total: entry.mod, text: M.signed(entry.mod), entry,
      };
    });
  }

  // Passives count the skill's own proficiency only.
  function passives(skillRows, ab, pb) {
    return A.PASSIVES.map((name) => {
      const row = skillRows.find((s) => s.name === name);
      return { name, value: 10 + ab[row.ability].mod + M.proficiencyShare(row.own, pb) };
    });
  }

  // {attack, damage, ac} of the infusions placed in an item, once the infusion list is loaded.
  function infusionOf(doc, level, infusions) {
    if (!Artificer || !Array.isArray(infusions)) return () => null;
    return (item) => (item && item.id !== undefined ? Artificer.itemInfusionBonus(doc, item.id, level, infusions) : null);
  }

  // A shown number with a stored value that does not count as written carries `warning`
  // (the reason); the block marks it with ⚠ and shows the reason as its tooltip.
  const withWarning = (tip, warning) => (warning ? tip + (tip ? '\n' : '') + '⚠ ' + warning : tip);

  function armourClass(doc, dexMod, infusion) {
    const bonus = (ids) => ids.reduce((sum, id) => {
      const b = infusion({ id });
      const ac = b && Number(b.ac);
      return sum + (Number.isFinite(ac) ? ac : 0);
    }, 0);
    const input = AC.inputFromDocument(doc, dexMod, bonus);
    const breakdown = AC.computeBreakdown(input);
    return { total: breakdown.total, parts: breakdown.parts, tooltip: withWarning(AC.formatTooltip(breakdown), input.warning), warning: input.warning };
  }

  // Dexterity plus the free bonus; a bard's Jack of All Trades counts, initiative being a
  // Dexterity check.
  function initiative(doc, dexMod, pb) {
    const stored = Trackers.readStoredBonus(doc.combat ? doc.combat.initiative_bonus : 0, 'Бонус инициативы');
    const jack = M.proficiencyShare(A.hasJackOfAllTrades(doc) ? 0.5 : 0, pb);
    const total = dexMod + stored.value + jack;
    return { total, text: M.signed(total), bonus: stored.value, warning: stored.warning };
  }

  function speeds(doc) {
    const stored = doc.combat && isObject(doc.combat.speed) ? doc.combat.speed : {};
    const walk = stored.walk === undefined || stored.walk === null ? Speed.DEFAULT_SPEED.walk : stored.walk;
    return Speed.computeDerivedSpeed(walk, stored);
  }

  // The last value of each remembered list part, with a copy of the inputs it was made from
  // (the stored lists as drawn; the sheet changes them in place). An edit that changes none
  // of them gets the same value back, and the block that draws it need not draw again. The
  // inputs are compared value by value, far cheaper than as JSON texts (two equal texts of a
  // few hundred kilobytes take a millisecond to compare); past the budget they count as
  // changed and the part is made anew.
  const INPUTS_BUDGET = 1000000;
  const remembered = new Map();
  function remember(part, inputs, make) {
    const last = remembered.get(part);
    if (last && last.inputs && Stable.sameData(inputs, last.inputs.value, INPUTS_BUDGET)) return last.value;
    const value = make(last ? last.value : null);
    remembered.set(part, { inputs: Stable.snapshot(inputs), value });
    return value;
  }

  // The stored list as drawn: its first MAX_ROWS entries.
  const drawnList = (v) => Bounded.firstRows(list(v));

  // One row an attack: at most MAX_ROWS rows, of the first stored attacks and worn weapons.
  // A row's numbers come from its attack, its ability's modifier and the proficiency bonus
  // alone: a row whose three did not change is the last compute's row, and the list is the
  // last one when no row changed (an edit of another ability score). What the rows are made
  // of is compared first, so an edit that changes none of it makes no row at all.
  function attacks(state, doc, pb, infusion) {
    const ctxState = { abilities: state.abilities, pb };
    const records = drawnList(doc.attacks);
    const items = drawnList(doc.inventory && doc.inventory.items);
    // The modifier of each ability the rows name, as stored (STR, "dex", …).
    const mods = new Map();
    const modOf = (ability) => {
      if (!mods.has(ability)) mods.set(ability, Attacks.attackAbilityMod(ctxState, ability));
      return mods.get(ability);
    };
    for (const record of records) if (record && typeof record === 'object') modOf(record.ability);
    // A worn weapon's row is made from its item and the infusions placed in it.
    const weapons = [];
    items.forEach((item, index) => {
      if (!Attacks.isWornWeapon(item)) return;
      const infused = infusion(item);
      modOf(Attacks.weaponAttack(item, infused).ability);
      weapons.push([index, item, infused]);
    });
    return remember('attacks', [[...mods], pb, records, weapons], (last) => {
      const view = Object.assign({}, doc, { attacks: records, inventory: Object.assign({}, doc.inventory, { items }) });
      const rows = Bounded.firstRows(Attacks.allAttacks(view, infusion));
      const source = (row) => (row.kind === 'weapon' ? [items[row.index], infusion(items[row.index])] : row.attack);
      const before = new Map((last || []).map((row) => [row.key, row]));
      return rows.map((row) => {
        const mod = modOf(row.attack.ability);
        const key = JSON.stringify([row.kind, row.index, mod, pb, source(row)]);
        return before.get(key) || Object.assign(attackRow(row, ctxState, mod, pb), { key });
      });
    });
  }

  function attackRow(row, ctxState, mod, pb) {
    const info = Attacks.computeAttackInfo(row.attack, ctxState);
    const entries = Combat.buildAttackTrayEntries(row.attack, { abilityMod: mod, pb });
    return Object.assign({ kind: row.kind, index: row.index, attack: row.attack, hit: entries.hit, dmg: entries.dmg }, info);
  }

  // The items the inventory draws: the first MAX_ROWS objects, with their place in the list.
  function drawnItems(doc) {
    const all = doc.inventory ? list(doc.inventory.items) : [];
    const shown = Bounded.firstRows(all);
    return remember('items', [shown, all.length], () => ({
      rows: shown.map((item, index) => ({ index, item })).filter((r) => r.item && typeof r.item === 'object'),
      stored: all.length,
    }));
  }

  function features(doc) {
    const shown = drawnList(doc.features);
    return remember('features', [shown], () => shown.map((feature, index) => ({ index, feature, uses: Features.usesOf(feature) })));
  }

  // The last spell rows and what they were made from (the key names everything the rows
  // read): an edit that changes none of it (most edits) gets the very same rows back, so the
  // list need not be drawn again.
  let lastRows = { spells: null, key: null, rows: null };

  // `castSlots`: spell id → the slot of its last cast on the page; the row's damage follows it.
  // `always`: the ids the subclass keeps prepared (their rows carry a fixed mark).
  // `granted`: the spells class features give (NymraSpellsKnown.featureSpells), ready at
  // once and cast with their feature's use; their rows show that use.
  function spellRows(doc, spells, ctx, castSlots, always, granted) {
    if (!Array.isArray(spells)) return null;
    const slotsCast = castSlots || {};
    const key = JSON.stringify([doc.spells, ctx, slotsCast, always, granted]);
    if (lastRows.spells === spells && lastRows.key === key) return lastRows.rows;
    const rows = Known.groupSpellsByLevel(doc, spells).map((group) => ({
      level: group.level,
      rows: group.spells.map((spell) => {
        const grant = granted.find((g) => g.id === spell.id) || null;
        const prepared = !!grant || Known.isPrepared(doc, spell, always);
        return {
          id: String(spell.id), spell, prepared, cantrip: !(Number(spell.level) > 0), always: Number(spell.level) > 0 && always.includes(spell.id),
          granted: grant ? { uses: grant.uses } : null,
          casts: prepared ? Cast.castButtonsFor(doc, spell, grant) : [],
          rolls: prepared ? Cast.damageButtonsFor(spell, ctx, slotsCast[spell.id]) : [],
        };
      }),
    }));
    lastRows = { spells, key, rows };
    return rows;
  }

  // The document as the spell rules read it: the first slot row of each level, each known
  // spell once (at most MAX_ROWS of them), and of the prepared list only the known ones. What
  // these rules answer is the same as for the whole lists, in time linear in their length.
  function spellView(doc) {
    const spells = isObject(doc.spells) ? doc.spells : null;
    if (!spells) return doc;
    const known = (v) => Bounded.firstRows(Bounded.distinct(list(v)));
    const cantrips = known(spells.cantrips_known);
    const spellsKnown = known(spells.spells_known);
    const ids = new Set(cantrips.concat(spellsKnown));
    const view = Object.assign({}, spells, { slots: Logic.firstRowOfEachLevel(doc), cantrips_known: cantrips, spells_known: spellsKnown });
    if (Array.isArray(spells.spells_prepared)) view.spells_prepared = Bounded.distinct(spells.spells_prepared.filter((id) => ids.has(id)));
    if (Array.isArray(spells.arcanum)) view.arcanum = Bounded.firstRows(spells.arcanum);
    return Object.assign({}, doc, { spells: view });
  }

  // The slot rows as the spell rules read them: one row a level.
  const slotRows = (view) => Logic.shownSlotRows(view);

  function spellcasting(stored, ab, pb, level, refs) {
    const doc = spellView(stored);
    const ability = doc.spells && typeof doc.spells.ability === 'string' ? doc.spells.ability.toLowerCase() : '';
    const score = ability && ab[ability] ? ab[ability].score : 10;
    const mod = ability && ab[ability] ? ab[ability].mod : 0;
    const infused = Artificer && Artificer.isArtificer(doc) && Array.isArray(refs.infusions)
      ? Artificer.spellAttackInfusionBonus(doc, level, refs.infusions) : 0;
    const ctx = { abilityMod: mod, pb, spellAttackBonus: infused, characterLevel: characterLevel(doc) };
    const attack = Cast.attackBonus(ctx);
    const limit = Known.preparedLimit(doc, score);
    const always = Known.alwaysPrepared(doc, refs.classProgression);
    const granted = Known.featureSpells(doc, refs.classProgression);
    const count = Known.preparedCount(doc, always);
    const cls = M.firstClass(doc);
    return {
      casts: Known.hasSpellcasting(doc),
      ability, mod, attack, saveDc: 8 + pb + mod, ctx,
      slots: slotRows(doc),
      pactSlots: !!cls && cls.name === 'warlock',
      prepared: limit === null ? null : { count, limit, over: count > limit },
      groups: spellRows(doc, refs.spells, ctx, refs.castSlots, always, granted),
    };
  }

  // The experience as its field reads it (0 to the last level's); the state keeps what was
  // stored until the player edits it.
  function experience(state, doc, xpTable) {
    const read = XP.readStoredXp(state.xp, XP.maxXp(xpTable));
    const p = XP.progress(read.value, doc, xpTable);
    const nextText = p.known === false ? '—' : p.next === null ? 'макс' : String(p.next);
    return Object.assign({}, p, {
      value: read.value, warning: read.warning, nextText, max: XP.maxXp(xpTable), levelUpReady: XP.glowReady(doc, read.value, xpTable),
    });
  }

  // ---- hit points, hit dice, rests and the level-up help ----

  function hitPoints(state) {
    const hp = state.hp;
    const marks = HP.marks(hp);
    return {
      cur: hp.cur, max: hp.max, temp: hp.temp, text: hp.cur + '/' + hp.max, tempText: '+' + hp.temp,
      barPercent: HP.barPercent(hp), full: marks.full, low: marks.low, dying: marks.dying,
    };
  }

  // A spent die heals its roll plus the Constitution modifier.
  function hitDice(state, doc, conMod) {
    const stored = doc.combat && doc.combat.hit_dice;
    const type = HP.hitDieType(stored && stored.type);
    return {
      type, typeText: '(1' + type + ')',
      total: Math.max(0, Math.trunc(state.hitDice.total) || 0),
      available: HP.hitDiceAvailable(state.hitDice),
      entry: { formula: '1' + type, mod: conMod, label: 'Кость здоровья', kind: 'heal' },
    };
  }

  function restPreviews(state, doc, dieType) {
    const artificer = !!(Artificer && Artificer.isArtificer(doc));
    return { short: Rest.shortPreview(dieType), long: Rest.longPreview(state.hp.max, artificer) };
  }

  // `classes`: the reference classes (names, feat levels) once loaded.
  function levelUpHelp(doc, dieType, classes) {
    return { classLine: XP.classLine(doc, classes), steps: XP.levelUpSteps(doc, dieType, XP.asiLevelsFor(doc, classes)) };
  }

  // The last compute's value: a part of the new one that holds the same data is given back as
  // that part (NymraStableValue), so the blocks that draw from it are left alone. The parts
  // that hold stored records themselves are not compared so: the sheet's editors change a
  // record in place, and the last part holds that same record; their remembered inputs (a
  // copy) decide instead.
  const HOLDS_STORED_RECORDS = new Set(['attacks', 'items', 'features']);
  let lastComputed = null;

  function compute(state, doc, refs) {
    const next = computeAnew(state, doc, refs);
    const last = lastComputed;
    if (last) {
      for (const key of Object.keys(next)) {
        if (!HOLDS_STORED_RECORDS.has(key)) next[key] = Stable.settle(last[key], next[key]);
      }
    }
    lastComputed = next;
    return next;
  }

  function computeAnew(state, doc, refs) {
    const r = refs || {};
    const levelRead = classLevel(doc);
    const level = levelRead.value;
    const pb = M.proficiencyBonus(level);
    const ab = abilities(state, doc);
    const skillRows = skills(state, doc, ab, pb);
    const infusion = infusionOf(doc, level, r.infusions);
    const items = doc.inventory ? list(doc.inventory.items) : [];
    const dice = hitDice(state, doc, ab.con.mod);
    const featureRows = features(doc);
    return {
      level,
      levelWarning: levelRead.warning,
      // Stored values of the flat state that do not count as written (key → reason).
      warnings: Object.assign({}, state.storedWarnings),
      characterLevel: characterLevel(doc),
      pb,
      abilities: ab,
      saves: saves(state, ab, pb),
      skills: skillRows,
      passives: passives(skillRows, ab, pb),
      ac: armourClass(doc, ab.dex.mod, infusion),
      initiative: initiative(doc, ab.dex.mod, pb),
      speeds: speeds(doc),
      attacks: attacks(state, doc, pb, infusion),
      attacksStored: list(doc.attacks).length,
      items: drawnItems(doc),
      carry: Items.carried(items, ab.str.score),
      attuned: Items.attunedCount(items),
      spells: spellcasting(doc, ab, pb, level, r),
      xp: experience(state, doc, r.xpTable),
      features: featureRows,
      featuresStored: list(doc.features).length,
      hp: hitPoints(state),
      hitDice: dice,
      rest: restPreviews(state, doc, dice.type),
      levelUp: levelUpHelp(doc, dice.type, r.classes),
    };
  }

  const NymraComputedCharacter = { compute };
  root.NymraComputedCharacter = NymraComputedCharacter;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraComputedCharacter;
})(typeof window !== 'undefined' ? window : globalThis);
