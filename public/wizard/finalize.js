// Finishing the wizard: assembling the new character from the create draft, applying a level-up
// to the stored character, saving once and leaving the page.
(function (root) {
  'use strict';
  const M = root.NymraCharacterMath || require('../character_math.js');
  const HP = root.NymraHpRules || require('../sheet/hp_rules.js');
  const Abilities = root.NymraAbilityRules || require('../sheet/ability_rules.js');
  const XP = root.NymraXpRules || require('../sheet/xp_rules.js');
  const AC = root.NymraACBreakdown || require('../sheet/ac_breakdown.js');
  const Speed = root.NymraDerivedSpeed || require('../sheet/derived_speed.js');
  const W = (root.NymraWizard = root.NymraWizard || {});
  const R = W.Rules;
  const LR = W.LevelupRules;
  const API_MISSING = 'NymraAPI не загружен — добавь /api.js в wizard.html ПОСЛЕ /mode.js';

  function goldByStartingLevel(level) {
    const l = Number(level);
    if (!Number.isFinite(l) || l < 2) return 0;
    if (l <= 4) return 200;
    if (l <= 10) return 500;
    if (l <= 16) return 5000;
    return 20000;
  }

  function errorText(e) {
    if (typeof e === 'string') return e;
    if (e && e.message) return e.message;
    return String(e);
  }

  // Navigation and the page address, replaceable in tests.
  const env = {
    go(url) { root.location.assign(url); },
    search() { return root.location ? root.location.search : ''; },
  };

  function findSubrace(race, id) {
    const subs = race && Array.isArray(race.subraces) ? race.subraces : [];
    if (!id || typeof id !== 'string') return null;
    const raceId = race.id || '';
    const candidates = [id];
    if (raceId && id.endsWith('_' + raceId)) candidates.push(id.slice(0, -(raceId.length + 1)));
    if (raceId && id.startsWith(raceId + '_')) candidates.push(id.slice(raceId.length + 1));
    for (const c of candidates) {
      const hit = subs.find((s) => s && s.id === c);
      if (hit) return hit;
    }
    return null;
  }

  function traitFeature(t, source, lastName) {
    return {
      source,
      name: (t && (t.name_ru || t.name_en || t.name || t.id)) || lastName,
      description: (t && (t.description_ru || t.desc_ru || t.description_en || t.desc_en || t.description)) || '',
      uses: t && t.uses && typeof t.uses === 'object' ? Object.assign({}, t.uses) : null,
      active: true,
    };
  }

  // Ammunition is listed by the bundle (20 arrows weigh 1 lb); the item counts pieces.
  function pieceWeight(entry) {
    if (typeof entry.weight !== 'number') return 0;
    const bundle = typeof entry.quantity === 'number' && entry.quantity > 1 ? entry.quantity : 1;
    return Math.round((entry.weight / bundle) * 10000) / 10000;
  }

  function inventoryItem(entry, fallbackName, qty) {
    const item = { name: fallbackName, qty, weight_lb: 0, worn: false, magic: false, attuned: false, notes: '' };
    if (!entry) return item;
    item.name = entry.name_ru || entry.name || fallbackName;
    item.weight_lb = pieceWeight(entry);
    const AF = root.NymraItemAutofill;
    const fields = AF && typeof AF.srdItemToInventoryFields === 'function' ? AF.srdItemToInventoryFields(entry) : null;
    if (fields && fields.slot && fields[fields.slot]) {
      item.slot = fields.slot;
      item[fields.slot] = fields[fields.slot];
    }
    return item;
  }

  function speedOf(race, subrace) {
    const speed = subrace && subrace.speed !== undefined && subrace.speed !== null ? subrace.speed : race && race.speed;
    const out = { walk: 30, fly: 0, swim: 0, climb: 0, burrow: 0 };
    if (typeof speed === 'number') out.walk = speed;
    else if (speed && typeof speed === 'object') {
      out.walk = typeof speed.walk === 'number' ? speed.walk : 30;
      for (const k of ['fly', 'swim', 'climb', 'burrow']) out[k] = typeof speed[k] === 'number' ? speed[k] : 0;
    }
    return out;
  }

  function darkvisionOf(race, subrace) {
    if (race && typeof race.darkvision === 'number' && race.darkvision) return race.darkvision;
    if (subrace && typeof subrace.darkvision === 'number' && subrace.darkvision) return subrace.darkvision;
    const traits = [].concat((race && race.traits) || [], (subrace && subrace.traits) || []);
    return traits.some((t) => t && t.id === 'darkvision') ? 60 : 0;
  }

  // Inventory items and coins from the class choices, the fixed class kit and the background.
  function buildInventory(draftData, cls, background, equipment) {
    const byIndex = new Map();
    for (const e of equipment) if (e && e.index) byIndex.set(e.index, e);
    const items = [];
    const coins = { pp: 0, gp: 0, ep: 0, sp: 0, cp: 0 };
    const addConcrete = (row, id, q) => {
      items.push(inventoryItem(byIndex.get(row.index) || null, R.fallbackItemName(id), (row.qty || 1) * q));
    };
    const lookup = (id) => { try { return R.resolveEquipmentId(id); } catch (e) { return null; } };

    const groups = Array.isArray(cls && cls.equipment_choices) ? cls.equipment_choices : [];
    (Array.isArray(draftData.equipmentChoices) ? draftData.equipmentChoices : []).forEach((choice, gi) => {
      const group = groups[gi];
      const option = group && Array.isArray(group.options) && choice ? group.options[choice.optionIdx] : null;
      if (!Array.isArray(option)) return;
      option.forEach((it, p) => {
        if (!it) return;
        const q = R.itemQty(it);
        const row = lookup(it.id);
        if (!row) { console.warn('finalize: skipped unresolved equipment id', it.id); return; }
        if (row.type === 'item') { addConcrete(row, it.id, q); return; }
        const index = Array.isArray(choice.resolved) ? choice.resolved[p] : null;
        const entry = index ? byIndex.get(index) : null;
        if (entry && R.matchesFilter(entry, row.filter)) items.push(inventoryItem(entry, R.fallbackItemName(it.id), q));
      });
    });

    for (const it of Array.isArray(cls && cls.fixed_starting_equipment) ? cls.fixed_starting_equipment : []) {
      const row = it && lookup(it.id);
      if (row && row.type === 'item') addConcrete(row, it.id, R.itemQty(it));
    }

    for (const it of Array.isArray(background && background.equipment) ? background.equipment : []) {
      if (!it) continue;
      const q = R.itemQty(it);
      const coin = R.coinOf(it.id);
      if (coin) { coins[coin] += q; continue; }
      const row = lookup(it.id);
      if (row && row.type === 'item') { addConcrete(row, it.id, q); continue; }
      const entry = !row && typeof it.id === 'string' ? byIndex.get(it.id.replace(/_/g, '-')) : null;
      const fallback = it.name_ru || it.name || (R.hasDict('ITEMS_RU', it.id) ? R.dict('ITEMS_RU', it.id) : String(it.id || '').replace(/_/g, ' '));
      items.push(inventoryItem(entry || null, fallback, q));
    }
    return { items, coins };
  }

  // Spell picks that are open to the class at the level (another class, or a draft kept from
  // before, leaves earlier picks behind), at most `limit` of them; the order of the picks is kept.
  async function openPicks(ids, classId, classProg, level, subclassId, limit) {
    if (!Array.isArray(ids) || !ids.length) return [];
    let area;
    try { area = await W.SRD.loadFile('spells'); } catch (e) { return ids.slice(0, limit); }
    const open = openIds(area, classId, classProg, level, subclassId);
    return ids.filter((id, i) => open.has(id) && ids.indexOf(id) === i).slice(0, limit);
  }

  // Ids of the spells open to the class at the level.
  function openIds(area, classId, classProg, level, subclassId) {
    const SP = W.SpellsPicker;
    return new Set(SP.filterClassSpells(area, SP.spellListOf(classId, subclassId), SP.maxSpellLevelForCaster(classProg, level, subclassId)).map((s) => s.id));
  }

  // The spells picked at creation that the level-1 character cannot cast yet (a class that
  // prepares picks among those of its starting level); the chain of level-ups writes them.
  async function laterSpellsOf(draft, doc) {
    const d = (draft && draft.data) || {};
    const subclass = d.subclass || null;
    const classProg = (await W.SRD.getClassProgression())[d.class] || null;
    const level = W.SpellsPicker.createSpellLevel(classProg, d.class, d.startingLevel, subclass);
    if (level <= 1) return [];
    const held = doc.spells.spells_known;
    return (await openPicks(d.spellsKnownIds, d.class, classProg, level, subclass, Infinity)).filter((id) => !held.includes(id));
  }

  // The waiting spells chosen at the creation of `character`, or null: a record of another
  // character (or class) is none of its own.
  function chainSpellsOf(character, classId) {
    const uid = character && typeof character.uid === 'string' ? character.uid : null;
    const rec = W.State.readChainSpells(uid);
    return rec && rec.classId === classId ? rec : null;
  }

  // The level-up draft with the chain's spells that its new level casts added to its new spells
  // (`due`); `rest` waits for a later level. Unreadable spells keep them all waiting.
  async function withChainSpells(draft, classProg, subclassId, character) {
    const rec = chainSpellsOf(character, draft.forClassId);
    if (!rec) return { draft, due: [], rest: [], uid: null };
    let open;
    try { open = openIds(await W.SRD.loadFile('spells'), draft.forClassId, classProg, Number(draft.toLevel), subclassId); } catch (e) { open = new Set(); }
    const due = rec.ids.filter((id) => open.has(id));
    const rest = rec.ids.filter((id) => !open.has(id));
    if (!due.length) return { draft, due, rest, uid: rec.uid };
    return { draft: Object.assign({}, draft, { spellsKnownIds: [].concat(Array.isArray(draft.spellsKnownIds) ? draft.spellsKnownIds : [], due) }), due, rest, uid: rec.uid };
  }

  // The starting kit ready to use: the first body armour and the first shield are worn, so the
  // armour class counts them; weapons are proficient when the character's weapon proficiencies
  // cover them (the proficiency bonus then counts to hit) and those are worn, so the sheet shows
  // their attacks; a finesse weapon attacks with DEX when that modifier is the better one.
  function fitStartingKit(doc, equipment) {
    const items = doc.inventory.items;
    for (const slot of ['armor', 'shield']) {
      const first = items.find((it) => it.slot === slot && it[slot]);
      if (first) first.worn = true;
    }
    const AF = root.NymraItemAutofill;
    if (!AF || typeof AF.isProficientWith !== 'function') return doc;
    const byName = new Map();
    for (const e of equipment) if (e) byName.set(e.name_ru || e.name, e);
    for (const item of items) {
      const entry = item && item.slot === 'weapon' && item.weapon ? byName.get(item.name) : null;
      if (!entry) continue;
      item.weapon.proficient = AF.isProficientWith(entry, doc.proficiencies.weapons);
      item.worn = item.weapon.proficient;
      const finesse = Array.isArray(entry.properties) && entry.properties.some((p) => p && p.index === 'finesse');
      if (finesse && R.statMod(doc.stats.DEX) > R.statMod(doc.stats.STR)) item.weapon.ability = 'DEX';
    }
    return doc;
  }

  async function assemble(draft) {
    const SRD = W.SRD;
    const G = W.Grants;
    const d = (draft && draft.data) || {};
    const [races, classes, backgrounds, skills, equipment, progression] = await Promise.all([
      SRD.getRaces(), SRD.getClasses(), SRD.getBackgrounds(), SRD.getSkills(), SRD.getEquipment(), SRD.getClassProgression(),
    ]);
    const cls = classes.find((c) => c && c.id === d.class);
    if (!cls) throw new Error('Класс ' + (d.class || '—') + ' не найден в classes.json.');
    const race = races.find((r) => r && r.id === d.race) || null;
    const subrace = race ? findSubrace(race, d.subrace) : null;
    const background = backgrounds.find((b) => b && b.id === d.background) || null;
    const classProg = progression[cls.id] || null;
    const subclass = d.subclass || null;
    const raceGrants = G.raceGrants(race, subrace);
    const subGrants = G.subclassGrants(subclass, 1);

    const base = {};
    for (const k of R.ABILITY_KEYS) base[k] = d.stats && typeof d.stats[k] === 'number' ? d.stats[k] : 10;
    const stats = R.applyRacialBonus(base, race, subrace, { ability_bonus_pick: d.ability_bonus_pick });

    const saves = {};
    R.ABILITY_KEYS.forEach((k) => { saves[k] = false; });
    for (const s of Array.isArray(cls.saving_throws) ? cls.saving_throws : []) {
      const key = R.abilityKeyLoose(String(s).toLowerCase());
      if (key) saves[key] = true;
    }
    for (const k of G.classSaves(cls.id, 1)) saves[k] = true;

    const proficient = new Set([].concat(
      Array.isArray(d.skillProficiencies) ? d.skillProficiencies : [],
      background && Array.isArray(background.skills) ? background.skills : [],
      raceGrants.skills,
      raceGrants.skillChoice && Array.isArray(d.raceSkillPicks) ? d.raceSkillPicks.slice(0, raceGrants.skillChoice) : [],
    ));
    const skillMap = {};
    for (const sk of skills) {
      if (!sk || !sk.id) continue;
      skillMap[sk.id] = {
        ability: R.abilityKeyLoose(String(sk.ability || '').toLowerCase()) || 'STR',
        proficiency: proficient.has(sk.id) ? 'proficiency' : 'none',
      };
    }

    const hitDie = R.hitDieOf(cls);
    const hpMax = R.maxHpAtLevel1(hitDie, R.statMod(stats.CON)) + G.hpPerLevel(race, subrace, subclass, 1);

    let features = [];
    for (const t of (race && race.traits) || []) features.push(traitFeature(t, 'race', 'черта расы'));
    for (const t of (subrace && subrace.traits) || []) features.push(traitFeature(t, 'race', 'черта подрасы'));
    // The level-1 class features (and the level-1 subclass features of classes that choose
    // their subclass at once) that the class step shows, their uses at level 1.
    features = W.FeatureUses.addLevelFeatures(features, classProg, subclass, 1, { level: 1, stats }, { skipUpgrades: true });
    if (cls.id === 'wizard' && !features.some((f) => f.name === 'Использование заклинаний')) {
      features.push({ source: 'class', name: 'Использование заклинаний', description: 'INT — основная характеристика. Книга заклинаний.', uses: null, active: true });
    }
    if (background && background.feature) {
      const f = background.feature;
      features.push({
        source: 'background',
        name: f.name_ru || f.name_en || f.name || 'особенность предыстории',
        description: f.description_ru || f.description_en || f.description || '',
        uses: null, active: true,
      });
    }

    const { items, coins } = buildInventory(d, cls, background, equipment);
    const startLevel = parseInt(d.startingLevel, 10);
    coins.gp += 10 + goldByStartingLevel(startLevel);

    const languages = ['Общий'];
    const languageIds = [].concat(race && Array.isArray(race.languages) ? race.languages : [], raceGrants.languages, G.classLanguages(cls.id), subGrants.languages);
    G.addAll(languages, languageIds.map((id) => R.dict('LANGUAGES_RU', id)));

    const idn = d.identity || {};
    const app = idn.appearance || {};
    const ageMatch = /^\s*(\d+)/.exec(String(app.age || ''));
    const text = (v) => (typeof v === 'string' ? v : '');
    // The character is stored at level 1 with the spells of level 1; a chain of level-ups to a
    // higher starting level writes the picks of later levels (laterSpellsOf) or asks for them.
    const caster = W.SpellsPicker.getCasterInfo(classProg, cls.id, 1, subclass);
    const cantrips = await openPicks(d.cantripsKnownIds, cls.id, classProg, 1, subclass, caster.cantrips);
    const known = await openPicks(d.spellsKnownIds, cls.id, classProg, 1, subclass, caster.isPrepared ? Infinity : caster.spellsKnown);
    const racialCantrips = raceGrants.cantrips.concat(raceGrants.cantripChoice && typeof d.raceCantripPick === 'string' && d.raceCantripPick ? [d.raceCantripPick] : []);
    const givenTools = G.givenTools(cls, background, raceGrants, d.raceToolPick, subGrants);
    const list = (v) => (Array.isArray(v) ? v.slice() : []);

    const doc = {
      schema_version: 1,
      mode: 'adult',
      identity: {
        name: text(idn.name),
        race: d.race || '',
        subrace: d.subrace || '',
        classes: [{ name: cls.id, level: 1, subclass: subclass || '' }],
        background: d.background || '',
        alignment: text(idn.alignment),
        xp: 0,
        age: ageMatch ? parseInt(ageMatch[1], 10) : 0,
        appearance: {
          height: text(app.height), weight: text(app.weight), eyes: text(app.eyes),
          hair: text(app.hair), skin: text(app.skin), notes: text(app.notes),
        },
      },
      stats,
      stats_bonuses: { STR: 0, DEX: 0, CON: 0, INT: 0, WIS: 0, CHA: 0 },
      saves,
      skills: skillMap,
      combat: {
        ac: { base: G.unarmoredBase(cls.id, subclass, 1, stats) || 10, armor: 0, shield: 0, other: 0 },
        initiative_bonus: 0,
        speed: speedOf(race, subrace),
        hp: { current: hpMax, max: hpMax, temp: 0 },
        hit_dice: { type: 'd' + hitDie, max: 1, current: 1 },
        death_saves: { successes: 0, failures: 0 },
        conditions: [],
        exhaustion: 0,
        concentration: null,
        actions_used: { action: false, bonus: false, reaction: false },
      },
      spells: {
        ability: R.spellcastingAbility(cls.id),
        save_dc_override: null,
        attack_bonus_override: null,
        slots: LR.computeSlotsAtLevel(cls, classProg, subclass, 1) || [],
        cantrips_known: G.addAll(cantrips, racialCantrips),
        spells_known: known,
        spells_prepared: [],
      },
      attacks: [],
      features,
      artificer: null,
      nymra_traits: null,
      inventory: { items, coins },
      personality: { trait: '', ideal: '', bond: '', flaw: '', backstory: '', allies_md: '' },
      allies: [],
      languages,
      proficiencies: {
        armor: G.addAll(list(cls.armor_proficiencies), raceGrants.armor.concat(subGrants.armor)),
        weapons: G.addAll(list(cls.weapon_proficiencies), raceGrants.weapons.concat(subGrants.weapons)),
        tools: G.addAll(givenTools, G.allowedToolPicks(G.offeredToolChoices(cls, givenTools), d.classToolPicks)),
        vehicles: [],
      },
      senses: { darkvision: darkvisionOf(race, subrace), blindsight: 0, tremorsense: 0, truesight: 0 },
      inspiration: false,
      rest: { last_short: null, last_long: null },
      journal: { current_session: 0 },
      creation_meta: { wizardVersion: '1.0', method: 'wizard', createdAt: new Date().toISOString() },
      uid: root.NymraDocumentId.newId(),
    };
    // A class that knows its spells has each of them ready; one that prepares them starts with
    // as many as its limit allows, the first picked first, and with its subclass's spells
    // prepared beside them (they take no room).
    const always = root.NymraSpellsKnown.alwaysPrepared(doc, progression);
    doc.spells.spells_prepared = W.PreparedSpells.filledUpToLimit(doc, always) || known.slice();
    return fitStartingKit(W.PreparedSpells.withAlwaysPrepared(doc, progression), equipment);
  }

  function api() {
    const a = root.NymraAPI;
    if (!a) throw new Error(API_MISSING);
    return a;
  }

  async function save(doc) {
    try {
      await api().saveCharacter(doc);
    } catch (e) {
      throw new Error('Не удалось сохранить персонажа: ' + errorText(e));
    }
  }

  async function run(draft) {
    const doc = await assemble(draft);
    const later = await laterSpellsOf(draft, doc);
    api();
    await save(doc);
    W.State.clear();
    const level = parseInt(draft && draft.data && draft.data.startingLevel, 10);
    // A record of before without a character's id would go to the new character: it goes.
    W.State.writeChainSpells({ uid: null, ids: [] });
    if (level > 1) W.State.writeChainSpells({ classId: doc.identity.classes[0].name, uid: doc.uid, ids: later });
    if (level > 1) {
      W.State.writeTargetLevel(level);
      env.go('/wizard?mode=levelup&autoTarget=' + level);
    } else {
      env.go('/play?from=wizard');
    }
    return doc;
  }

  const firstClass = M.firstClass;

  // A stored score raised by `n` up to `cap`, from the base the sheet reads ("14" as 14, a
  // missing one as 10); one that already reads at the cap or above stays as stored.
  function raisedScore(stored, n, cap) {
    const base = Abilities.readStoredScore(stored).value;
    return base >= cap ? stored : Math.min(cap, base + n);
  }

  // The stored bases after an ability increase (a new object): each raised from what the sheet
  // reads of it, none above 20; the others stay as stored.
  function statsAfterAsi(stats, asi) {
    const out = Object.assign({}, stats || {});
    const raise = (k, n) => { out[k] = raisedScore(out[k], n, 20); };
    if (asi && asi.type === 'plus2' && R.ABILITY_KEYS.includes(asi.ability)) raise(asi.ability, 2);
    if (asi && asi.type === 'plus1plus1' && Array.isArray(asi.abilities)) asi.abilities.filter((k) => R.ABILITY_KEYS.includes(k)).forEach((k) => raise(k, 1));
    return out;
  }

  // The capstone that this level-up reaches (null when the level is another).
  function reachedCapstone(classId, toLevel) {
    const cap = W.Grants.capstone(classId, toLevel);
    return cap && cap.level === Number(toLevel) ? cap : null;
  }

  function capstoneName(classProg, cap) {
    const f = classProg && Array.isArray(classProg.features) ? classProg.features.find((x) => x && x.id === cap.feature) : null;
    return f ? f.name_ru || f.name_en || f.id : '';
  }

  function applyLevelupDelta(character, draft, ctx) {
    const doc = JSON.parse(JSON.stringify(character || {}));
    const cls = (ctx && ctx.cls_data) || {};
    const classProg = (ctx && ctx.classProg) || null;
    if (!doc.identity || typeof doc.identity !== 'object') doc.identity = {};
    const entry = firstClass(doc);
    if (!entry) throw new Error('У персонажа не задан класс или уровень.');
    const toLevel = Number(draft.toLevel);

    entry.level = toLevel;
    // Experience below the new level's rises to it; more stays as stored (a text "20000" too).
    const xpTable = (ctx && ctx.xpTable) || W.SRD.cached('xp_to_level');
    const threshold = R.xpForLevel(toLevel, xpTable);
    if (storedXp(doc, xpTable) < threshold) doc.identity.xp = threshold;

    const ensureSpells = () => {
      if (!doc.spells || typeof doc.spells !== 'object') doc.spells = { ability: null, save_dc_override: null, attack_bonus_override: null, slots: [], cantrips_known: [], spells_known: [], spells_prepared: [] };
      for (const k of ['slots', 'cantrips_known', 'spells_known', 'spells_prepared']) if (!Array.isArray(doc.spells[k])) doc.spells[k] = [];
      return doc.spells;
    };
    const ensureProficiencies = () => {
      if (!doc.proficiencies || typeof doc.proficiencies !== 'object') doc.proficiencies = {};
      return doc.proficiencies;
    };
    if (draft.subclass) {
      entry.subclass = draft.subclass;
      if ((draft.subclass === 'eldritch_knight' || draft.subclass === 'arcane_trickster') && !(doc.spells && doc.spells.ability)) {
        ensureSpells().ability = 'INT';
      }
    }

    // The land of the Circle of the Land, kept with the class: its circle spells follow it.
    const lands = R.subclassLands([cls], entry.name, entry.subclass || null);
    if (typeof draft.land === 'string' && lands.some((l) => l.id === draft.land)) entry.land = draft.land;

    if (!doc.stats || typeof doc.stats !== 'object') doc.stats = {};
    const conBefore = storedScore(doc, 'CON');
    const scoresBefore = storedScores(doc);
    const subclassBefore = (firstClass(character) || {}).subclass || null;
    doc.stats = statsAfterAsi(doc.stats, draft.asi);
    const cap = reachedCapstone(entry.name, toLevel);
    if (cap && cap.raise) {
      for (const [k, n] of Object.entries(cap.raise)) doc.stats[k] = raisedScore(doc.stats[k], n, cap.cap);
    }
    const conAfter = storedScore(doc, 'CON');
    const subclass = entry.subclass || null;
    const G = W.Grants;

    // The level's die with the modifier the character had, then a changed modifier counts for
    // every level, this one included, as if it had been there from the first.
    const die = R.hitDieOf(cls);
    const hp = draft.hp || { method: 'average', rollResult: null };
    const gain = LR.hpAtLevel({ method: hp.method, die, conMod: R.statMod(conBefore), rollResult: hp.rollResult })
      + G.hpPerLevel(ctx && ctx.race, ctx && ctx.subrace, subclass, toLevel)
      + (R.statMod(conAfter) - R.statMod(conBefore)) * toLevel;
    if (!doc.combat || typeof doc.combat !== 'object') doc.combat = {};
    const c = doc.combat;
    // The level adds to what the sheet counts, not to the stored text: a stored 10^12 or "abc"
    // counts at its bound as on the sheet, and the level-up stores good values.
    const was = storedVitals(c);
    // A stored record keeps its members as they are (no temporary hit points added); a new one
    // is whole.
    c.hp = Object.assign({}, c.hp && typeof c.hp === 'object' ? c.hp : { temp: 0 }, grownHp(was, gain));
    const diceTotal = Math.min(was.hitDice.total + 1, HP.MAX_HIT_DICE);
    const diceLeft = Math.min(was.hitDice.total - was.hitDice.used + 1, diceTotal);
    c.hit_dice = Object.assign({ type: 'd' + die }, c.hit_dice && typeof c.hit_dice === 'object' ? c.hit_dice : {}, { max: diceTotal, current: diceLeft });

    const usesCtx = { level: toLevel, stats: storedScores(doc) };
    doc.features = W.FeatureUses.refreshUses(W.FeatureUses.addLevelFeatures(doc.features, classProg, subclass, toLevel, usesCtx), usesCtx);
    if (cap && cap.unlimited) doc.features = W.FeatureUses.unlimitUses(doc.features, classProg, cap.unlimited, capstoneName(classProg, cap));

    // Saving throws the class adds by this level (an older character gets those it missed).
    const saves = G.classSaves(entry.name, toLevel);
    if (saves.length) {
      if (!doc.saves || typeof doc.saves !== 'object') doc.saves = {};
      for (const k of saves) doc.saves[k] = true;
    }

    // Tools of the class's choice that an older character lacks, chosen at this level-up.
    const lacking = G.lackingToolChoices(cls, doc, ctx && ctx.race, ctx && ctx.subrace, subclass, toLevel);
    const toolPicks = G.allowedToolPicks({ tool_choices: lacking }, draft.classToolPicks);
    if (toolPicks.length) {
      const pr = ensureProficiencies();
      pr.tools = G.addAll(pr.tools, toolPicks);
    }

    // What the subclass gives when its level comes (armour, weapons, tools, chosen skills).
    if (G.subclassGrantsArriveAt(subclass, toLevel)) {
      const sg = G.subclassGrants(subclass, toLevel);
      const pr = ensureProficiencies();
      pr.armor = G.addAll(pr.armor, sg.armor);
      pr.weapons = G.addAll(pr.weapons, sg.weapons);
      pr.tools = G.addAll(pr.tools, sg.tools);
      if (sg.languages.length) doc.languages = G.addAll(Array.isArray(doc.languages) ? doc.languages : [], sg.languages.map((id) => R.dict('LANGUAGES_RU', id)));
      if (sg.cantripChoice && typeof draft.subclassCantripPick === 'string' && draft.subclassCantripPick) {
        const sp = ensureSpells();
        if (!sp.cantrips_known.includes(draft.subclassCantripPick)) sp.cantrips_known.push(draft.subclassCantripPick);
      }
      const picks = Array.isArray(draft.skillPicks) ? draft.skillPicks.slice(0, sg.skillChoice) : [];
      if (picks.length) {
        if (!doc.skills || typeof doc.skills !== 'object') doc.skills = {};
        for (const id of picks) {
          const cur = doc.skills[id] && typeof doc.skills[id] === 'object' ? doc.skills[id] : {};
          if (cur.proficiency !== 'expertise') doc.skills[id] = Object.assign({}, cur, { proficiency: 'proficiency' });
        }
      }
    }

    // The armour class without armour follows the class's own rule unless the player set it by hand.
    const acWas = G.unarmoredBase(entry.name, subclassBefore, toLevel - 1, scoresBefore);
    const acNow = G.unarmoredBase(entry.name, subclass, toLevel, storedScores(doc));
    if (acNow !== null) {
      // The base as the sheet reads it ("16" as 16), so a base the player set stays.
      const base = AC.inputFromDocument(doc, 0).manual.base;
      if (base === 10 || base === acWas) c.ac = Object.assign({ base: 10, armor: 0, shield: 0, other: 0 }, c.ac || {}, { base: acNow });
    }
    const speedGain = G.classSpeedBonus(entry.name, toLevel) - G.classSpeedBonus(entry.name, toLevel - 1);
    if (speedGain) {
      // The gain adds to the walking speed the sheet shows ("30" as 30); a stored record keeps
      // its other members as they are, a new one is whole.
      const stored = c.speed && typeof c.speed === 'object' && !Array.isArray(c.speed) ? c.speed : null;
      const walk = stored && stored.walk !== undefined && stored.walk !== null ? stored.walk : Speed.DEFAULT_SPEED.walk;
      c.speed = Object.assign({}, stored || { walk: 30, fly: 0, swim: 0, climb: 0, burrow: 0 },
        { walk: Speed.computeDerivedSpeed(walk, stored || {}).walk + speedGain });
    }

    const slots = LR.computeSlotsAtLevel(Object.assign({ id: entry.name }, cls), classProg, subclass, toLevel);
    if (slots) ensureSpells().slots = slots.map((s) => ({ level: s.level, max: s.max, current: s.max }));

    addFeatureSpells(doc, classProg, toLevel, draft.featureSpellPicks);

    const newCantrips = Array.isArray(draft.cantripsKnownIds) ? draft.cantripsKnownIds : [];
    const newSpells = Array.isArray(draft.spellsKnownIds) ? draft.spellsKnownIds : [];
    if (newCantrips.length) {
      const sp = ensureSpells();
      for (const id of newCantrips) if (!sp.cantrips_known.includes(id)) sp.cantrips_known.push(id);
    }
    const PS = W.PreparedSpells;
    if (newSpells.length) {
      const sp = ensureSpells();
      const prepares = PS.prepares(doc);
      for (const id of newSpells) {
        if (sp.spells_known.includes(id)) continue;
        sp.spells_known.push(id);
        // A class that knows its spells has each new one ready.
        if (!prepares && !sp.spells_prepared.includes(id)) sp.spells_prepared.push(id);
      }
    }
    addSubclassSpells(doc, entry.name, classProg);
    return doc;
  }

  // The spells of class features (the mystic arcanum) that `level` reaches and the character
  // lacks, one for each circle, as the player picked them (`picks`: {circle: spell id}), added
  // to `doc` in place outside the known spells.
  function addFeatureSpells(doc, classProg, level, picks) {
    const chosen = picks && typeof picks === 'object' ? picks : {};
    for (const missing of W.SpellsPicker.missingFeatureSpells(doc, classProg, level)) {
      const id = chosen[missing.level];
      if (typeof id !== 'string' || !id) continue;
      if (!doc.spells || typeof doc.spells !== 'object') doc.spells = { ability: null, save_dc_override: null, attack_bonus_override: null, slots: [], cantrips_known: [], spells_known: [], spells_prepared: [] };
      doc.spells.arcanum = (Array.isArray(doc.spells.arcanum) ? doc.spells.arcanum : []).concat([{ level: missing.level, id }]);
    }
  }

  // The subclass's spells of the character's level (and any of earlier levels a character
  // stored before lacks, the land's circle spells once a land is kept) come known and prepared
  // in `doc`, in place; then, with `fill` (a level-up: a new limit), a class that prepares fills
  // the room of its limit with the spells it knows, the first learned first, as at creation.
  function addSubclassSpells(doc, classId, classProg, { fill = true } = {}) {
    const PS = W.PreparedSpells;
    const progression = { [classId]: classProg };
    const withAlways = PS.withAlwaysPrepared(doc, progression);
    if (withAlways !== doc) doc.spells = withAlways.spells;
    if (!fill) return;
    const always = root.NymraSpellsKnown.alwaysPrepared(doc, progression);
    const filled = doc.spells && typeof doc.spells === 'object' ? PS.filledUpToLimit(doc, always) : null;
    if (filled) doc.spells.spells_prepared = filled;
  }

  // The race and subrace of a stored character, looked up again ({} when unknown).
  async function raceOf(character) {
    const idn = (character && character.identity) || {};
    if (!idn.race) return {};
    const race = (await W.SRD.getRaces()).find((r) => r && r.id === idn.race) || null;
    return race ? { race, subrace: findSubrace(race, idn.subrace) } : {};
  }

  function addressTarget() {
    try {
      const n = parseInt(new URLSearchParams(env.search()).get('autoTarget'), 10);
      return Number.isInteger(n) ? n : 0;
    } catch (e) { return 0; }
  }

  // The character's first class when it is still the class and level the draft was begun for;
  // else the refusal that names both.
  async function sameCharacter(doc, draft) {
    const entry = firstClass(doc);
    if (entry && entry.name === draft.forClassId && M.readLevel(entry.level).value === Number(draft.fromLevel)) return entry;
    let classes = [];
    try { classes = await W.SRD.getClasses(); } catch (e) { classes = []; }
    const who = (id, level) => (id ? R.classNames(classes, null, id, null).cls : '?') + ', '
      + (level !== undefined && level !== null ? level + '-й уровень' : 'уровень ?');
    throw new Error('Персонаж изменился (сейчас ' + who(entry && entry.name, entry && entry.level) + ', ожидался '
      + who(draft.forClassId, draft.fromLevel) + '). Черновик отменён.');
  }

  async function runLevelup(draft) {
    const API = api();
    let doc;
    try {
      doc = await API.loadCharacter();
    } catch (e) {
      throw new Error('Не удалось загрузить персонажа: ' + errorText(e));
    }
    const entry = await sameCharacter(doc, draft);
    const classes = await W.SRD.getClasses();
    const cls = classes.find((c) => c && c.id === entry.name);
    if (!cls) throw new Error('Класс ' + entry.name + ' не найден в classes.json.');
    const progression = await W.SRD.getClassProgression();
    const classProg = progression[entry.name];
    if (!classProg) throw new Error('Прогрессия класса ' + entry.name + ' не найдена в class_progression.json.');
    const chain = await withChainSpells(draft, classProg, draft.subclass || entry.subclass || null, doc);
    const next = applyLevelupDelta(doc, chain.draft, Object.assign({ cls_data: cls, classProg, xpTable: await W.SRD.loadFile('xp_to_level') }, await raceOf(doc)));
    await save(next);
    W.State.clear();
    // The written spells leave the character's record; other characters' records stay for
    // their own level-ups. A record of before without an id becomes this character's.
    if (chain.due.length) {
      if (chain.uid !== doc.uid) W.State.writeChainSpells({ uid: chain.uid, ids: [] });
      W.State.writeChainSpells({ classId: entry.name, uid: doc.uid, ids: chain.rest });
    }
    const stored = W.State.readTargetLevel();
    // Storage that refused the target level (or lost it) falls back to the address's target.
    const target = stored > 0 ? stored : addressTarget();
    const saved = firstClass(next);
    const level = saved && Number.isFinite(Number(saved.level)) ? Number(saved.level) : 1;
    if (target > level) {
      env.go('/wizard?mode=levelup&autoTarget=' + target);
    } else {
      if (stored > 0) W.State.removeTargetLevel();
      env.go('/play?from=wizard&levelup=ok');
    }
    return next;
  }

  // The stored hit points and hit dice as the sheet reads them: {hp: {cur, max, temp},
  // hitDice: {total, used}}.
  function storedVitals(combat) {
    const c = combat && typeof combat === 'object' ? combat : {};
    return { hp: HP.readStoredHp(c.hp).hp, hitDice: HP.readStoredHitDice(c.hit_dice).hitDice };
  }

  // The score of ability `key` ('CON') in a stored character as the sheet counts it (its bonus
  // in `stats_bonuses` included, within 1–30): a stored 99 counts as 30, "abc" as 10.
  function storedScore(doc, key) {
    return Abilities.readStoredAbility(doc, key).value;
  }

  // The stored bases (without their bonuses) as the sheet reads them, what an ability increase
  // raises: {STR, DEX, CON, INT, WIS, CHA}.
  function storedBases(stats) {
    const s = stats && typeof stats === 'object' ? stats : {};
    return Object.fromEntries(R.ABILITY_KEYS.map((k) => [k, Abilities.readStoredScore(s[k]).value]));
  }

  // Every score so read: {STR, DEX, CON, INT, WIS, CHA}.
  function storedScores(doc) {
    return Object.fromEntries(R.ABILITY_KEYS.map((k) => [k, storedScore(doc, k)]));
  }

  // The stored experience as the sheet reads it, within 0 and the last level's of `table`.
  function storedXp(doc, table) {
    const identity = doc && doc.identity && typeof doc.identity === 'object' ? doc.identity : {};
    return XP.readStoredXp(identity.xp, XP.maxXp(table)).value;
  }

  // The hit points after a level's gain, from the stored ones as read (storedVitals), within
  // the sheet's bounds: {max, current}. The "Хиты" step's preview and the apply share it.
  function grownHp(was, gain) {
    return { max: Math.min(was.hp.max + gain, HP.MAX_HP_AMOUNT), current: Math.min(was.hp.cur + gain, HP.MAX_HP_AMOUNT) };
  }

  W.Finalize = {
    storedVitals, grownHp, storedScore, storedScores, storedBases, storedXp, goldByStartingLevel, assemble, run, applyLevelupDelta, runLevelup, sameCharacter, addFeatureSpells, addSubclassSpells, save, withChainSpells, chainSpellsOf, findSubrace, raceOf, pieceWeight, statsAfterAsi, errorText, env, API_MISSING,
  };
  if (typeof module !== 'undefined' && module.exports) module.exports = W.Finalize;
})(typeof window !== 'undefined' ? window : globalThis);
