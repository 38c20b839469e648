// What a race, a subrace, a class or a subclass gives by itself: skills, armour, weapon and
// tool proficiencies, languages, cantrips, saving throws, hit points per level, the armour
// class without armour and the capstones that change a number, and the choices some of them
// leave to the player (the half-elf's two skills, the high elf's wizard cantrip, the dwarf's
// artisan's tools, the College of Lore's three skills, the Circle of the Land's druid cantrip,
// the class tools of `tool_choices`).
(function (root) {
  'use strict';
  const W = (root.NymraWizard = root.NymraWizard || {});

  // By trait id (race and subrace traits of the reference data).
  const TRAIT_GRANTS = {
    keen_senses: { skills: ['perception'] },
    menacing: { skills: ['intimidation'] },
    skill_versatility: { skillChoice: 2 },
    dwarven_combat_training: { weapons: ['battleaxes', 'handaxes', 'light_hammers', 'warhammers'] },
    dwarven_armor_training: { armor: ['light', 'medium'] },
    tool_proficiency: { toolChoice: ['smiths_tools', 'brewers_supplies', 'masons_tools'] },
    elf_weapon_training: { weapons: ['longswords', 'shortswords', 'shortbows', 'longbows'] },
    drow_weapon_training: { weapons: ['rapiers', 'shortswords', 'hand_crossbows'] },
    cantrip: { cantripChoice: 'wizard' },
    drow_magic: { cantrips: ['dancing_lights'] },
    natural_illusionist: { cantrips: ['minor_illusion'] },
    infernal_legacy: { cantrips: ['thaumaturgy'] },
    tinker: { tools: ['tinkers_tools'] },
    dwarven_toughness: { hpPerLevel: 1 },
  };

  // By subclass id, with the level at which the grant comes.
  const SUBCLASS_GRANTS = {
    life: { level: 1, armor: ['heavy'] },
    lore: { level: 3, skillChoice: 3 },
    land: { level: 2, cantripChoice: 'druid' },
    draconic: { level: 1, hpPerLevel: 1, unarmoredBase: 13, languages: ['draconic'] },
    alchemist: { level: 3, tools: ['alchemists_supplies'] },
    artillerist: { level: 3, tools: ['woodcarvers_tools'] },
    armorer: { level: 3, armor: ['heavy'], tools: ['smiths_tools'] },
    battle_smith: { level: 3, weapons: ['martial'], tools: ['smiths_tools'] },
  };

  // Class features that set the armour class without armour (10 + DEX + this ability's
  // modifier) and that add walking speed from a class level on (the highest step reached).
  const CLASS_UNARMORED = { barbarian: 'CON', monk: 'WIS' };
  const CLASS_SPEED = { monk: [[2, 10], [6, 15], [10, 20], [14, 25], [18, 30]], barbarian: [[5, 10]] };

  // Languages a class knows from level 1 (Druidic, Thieves' Cant), by language id.
  const CLASS_LANGUAGES = { druid: ['druidic'], rogue: ['thieves_cant'] };

  // Saving throws a class adds at a level (Diamond Soul, Slippery Mind).
  const CLASS_SAVES = { monk: [[14, ['STR', 'DEX', 'CON', 'INT', 'WIS', 'CHA']]], rogue: [[15, ['WIS']]] };

  // Capstones that change a number: the feature whose uses become unlimited (by the id of the
  // first feature of its family) and scores raised beyond 20.
  const CAPSTONES = {
    barbarian: { level: 20, feature: 'primal_champion', unlimited: 'rage', raise: { STR: 4, CON: 4 }, cap: 24 },
    druid: { level: 20, feature: 'archdruid', unlimited: 'wild_shape' },
  };

  const own = (o, k) => typeof k === 'string' && Object.prototype.hasOwnProperty.call(o, k);

  function traitsOf(race, subrace) {
    return [].concat((race && race.traits) || [], (subrace && subrace.traits) || []).filter((t) => t && typeof t.id === 'string');
  }

  // The grants of a race and subrace, merged: lists joined without repeats, numbers added.
  function raceGrants(race, subrace) {
    const out = { skills: [], armor: [], weapons: [], tools: [], languages: [], cantrips: [], skillChoice: 0, toolChoice: null, cantripChoice: null, hpPerLevel: 0 };
    for (const t of traitsOf(race, subrace)) {
      if (!own(TRAIT_GRANTS, t.id)) continue;
      mergeInto(out, TRAIT_GRANTS[t.id]);
    }
    return out;
  }

  function mergeInto(out, g) {
    for (const k of ['skills', 'armor', 'weapons', 'tools', 'languages', 'cantrips']) {
      for (const v of g[k] || []) if (!out[k].includes(v)) out[k].push(v);
    }
    if (g.skillChoice) out.skillChoice += g.skillChoice;
    if (g.hpPerLevel) out.hpPerLevel += g.hpPerLevel;
    if (g.toolChoice) out.toolChoice = g.toolChoice.slice();
    if (g.cantripChoice) out.cantripChoice = g.cantripChoice;
  }

  // The grants of a subclass once the character's level has reached them, else none.
  function subclassGrants(subclassId, level) {
    const out = { skills: [], armor: [], weapons: [], tools: [], languages: [], cantrips: [], skillChoice: 0, toolChoice: null, cantripChoice: null, hpPerLevel: 0, unarmoredBase: null };
    if (!own(SUBCLASS_GRANTS, subclassId)) return out;
    const g = SUBCLASS_GRANTS[subclassId];
    if (Number(level) < g.level) return out;
    mergeInto(out, g);
    if (g.unarmoredBase) out.unarmoredBase = g.unarmoredBase;
    return out;
  }

  // Whether a subclass's grants arrive exactly at this level (a level-up writes them then).
  function subclassGrantsArriveAt(subclassId, level) {
    return own(SUBCLASS_GRANTS, subclassId) && SUBCLASS_GRANTS[subclassId].level === Number(level);
  }

  // Hit points added at every character level by the race and the subclass.
  function hpPerLevel(race, subrace, subclassId, level) {
    return raceGrants(race, subrace).hpPerLevel + subclassGrants(subclassId, level).hpPerLevel;
  }

  // The base of the armour class without armour (the sheet adds DEX), or null when the class
  // and subclass set none: the draconic sorcerer's 13, the barbarian's 10 + CON, the monk's 10 + WIS.
  function unarmoredBase(classId, subclassId, level, stats) {
    const sub = subclassGrants(subclassId, level).unarmoredBase;
    if (sub) return sub;
    if (!own(CLASS_UNARMORED, classId)) return null;
    const score = stats && typeof stats[CLASS_UNARMORED[classId]] === 'number' ? stats[CLASS_UNARMORED[classId]] : 10;
    return 10 + W.Rules.statMod(score);
  }

  // Walking speed a class adds at a level (the monk's unarmoured movement, the barbarian's fast movement).
  function classSpeedBonus(classId, level) {
    let bonus = 0;
    for (const [from, feet] of own(CLASS_SPEED, classId) ? CLASS_SPEED[classId] : []) if (Number(level) >= from) bonus = feet;
    return bonus;
  }

  // The saving throws a class is proficient in by a level beyond its own two.
  function classSaves(classId, level) {
    const out = [];
    for (const [from, keys] of own(CLASS_SAVES, classId) ? CLASS_SAVES[classId] : []) if (Number(level) >= from) addAll(out, keys);
    return out;
  }

  function classLanguages(classId) { return own(CLASS_LANGUAGES, classId) ? CLASS_LANGUAGES[classId].slice() : []; }

  // The class's capstone when the level has reached it, else null.
  function capstone(classId, level) {
    return own(CAPSTONES, classId) && Number(level) >= CAPSTONES[classId].level ? CAPSTONES[classId] : null;
  }

  // The tools a class leaves to the player: [{choose, from}] of the classes area.
  function classToolChoices(cls) {
    return (cls && Array.isArray(cls.tool_choices) ? cls.tool_choices : [])
      .filter((g) => g && Array.isArray(g.from) && Number(g.choose) > 0)
      .map((g) => ({ choose: Number(g.choose), from: g.from.slice() }));
  }

  // The player's tool picks that the class's choices allow, in the order given: each pick takes
  // room in the first group that offers it and still has some.
  function allowedToolPicks(cls, picks) {
    const groups = classToolChoices(cls).map((g) => ({ from: g.from, left: g.choose }));
    const out = [];
    for (const id of Array.isArray(picks) ? picks : []) {
      const g = out.includes(id) ? null : groups.find((x) => x.left > 0 && x.from.includes(id));
      if (g) { g.left -= 1; out.push(id); }
    }
    return out;
  }

  // The tools a new character has without the class's choice: the class's own, the
  // background's, the race's (fixed, and the one of the race's own choice) and the subclass's.
  function givenTools(cls, background, raceG, raceToolPick, subG) {
    const racePick = raceG && raceG.toolChoice && raceG.toolChoice.includes(raceToolPick) ? [raceToolPick] : [];
    const own = cls && Array.isArray(cls.tool_proficiencies) ? cls.tool_proficiencies.slice() : [];
    return addAll(addAll(own, background && background.tools), ((raceG && raceG.tools) || []).concat(racePick, (subG && subG.tools) || []));
  }

  // The class with its tool choices less the tools in `held`: a tool the character has from
  // any source is not offered (a rock gnome monk is not offered the tinker's tools its race
  // gives); a list left shorter than its number of picks asks for as many as it has.
  function offeredToolChoices(cls, held) {
    const have = new Set(held || []);
    const tool_choices = classToolChoices(cls)
      .map((g) => { const from = g.from.filter((id) => !have.has(id)); return { choose: Math.min(g.choose, from.length), from }; })
      .filter((g) => g.choose > 0);
    return Object.assign({}, cls, { tool_choices });
  }

  // How many tools the class leaves to the player.
  function toolChoiceCount(cls) { return classToolChoices(cls).reduce((n, g) => n + g.choose, 0); }

  // The class's tool choices a stored character still lacks (one made before the class offered
  // them), as [{choose: the picks missing, from: the tools it does not hold}]. A tool is held
  // under its id or its Russian name (a chip typed on the sheet); what the race gives (a fixed
  // tool, or one tool of the race's own choice) and what the subclass gives do not fill the
  // class's choice.
  function lackingToolChoices(cls, character, race, subrace, subclassId, level) {
    const pr = character && character.proficiencies;
    const held = new Set((pr && Array.isArray(pr.tools) ? pr.tools : []).map((t) => String(t).toLowerCase()));
    const holds = (id) => held.has(id) || held.has(String(W.Rules.dict('TOOLS_RU', id)).toLowerCase());
    const rg = raceGrants(race, subrace);
    const given = rg.tools.concat(subclassGrants(subclassId, level).tools);
    const racePick = rg.toolChoice ? rg.toolChoice.find(holds) : null;
    const classOwn = (id) => holds(id) && id !== racePick && !given.includes(id);
    return classToolChoices(cls)
      .map((g) => {
        const from = g.from.filter((id) => !holds(id));
        return { choose: Math.min(from.length, Math.max(0, g.choose - g.from.filter(classOwn).length)), from };
      })
      .filter((g) => g.choose > 0);
  }

  // The cantrips a race and a subclass give beside the class's table: {cantrips: fixed ids,
  // choices: how many the player chose}, the shape that counting known cantrips takes.
  function extraCantrips(raceG, subG) {
    const cantrips = [].concat((raceG && raceG.cantrips) || [], (subG && subG.cantrips) || []);
    return { cantrips, choices: (raceG && raceG.cantripChoice ? 1 : 0) + (subG && subG.cantripChoice ? 1 : 0) };
  }

  // Appends the values not held yet; returns the list (a new one when the input is no list).
  function addAll(list, values) {
    const out = Array.isArray(list) ? list : [];
    for (const v of values || []) if (v && !out.includes(v)) out.push(v);
    return out;
  }

  W.Grants = {
    TRAIT_GRANTS, SUBCLASS_GRANTS, CLASS_UNARMORED, CLASS_SPEED, CLASS_LANGUAGES, CLASS_SAVES, CAPSTONES, raceGrants, subclassGrants,
    subclassGrantsArriveAt, hpPerLevel, unarmoredBase, classSpeedBonus, classSaves, classLanguages, capstone, classToolChoices,
    allowedToolPicks, toolChoiceCount, givenTools, offeredToolChoices, lackingToolChoices, extraCantrips, addAll,
  };
  if (typeof module !== 'undefined' && module.exports) module.exports = W.Grants;
})(typeof window !== 'undefined' ? window : globalThis);
