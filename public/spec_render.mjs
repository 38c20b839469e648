// The sheet's flat state and the character document: `toState` turns a loaded document into
// the flat state the sheet edits, `toCharacter` writes into a copy of the document, before
// each save, only the values of that state that differ from what was read (through
// NymraDocumentPatch), and `migrateLegacyCharacterFields` brings older stored forms up
// to date. Pure: no input is changed and nothing is kept. Loaded as a plain script.
(function (root) {
  const M = root.NymraCharacterMath || require('./character_math.js');
  const ABILITY_KEYS = ['STR', 'DEX', 'CON', 'INT', 'WIS', 'CHA'];
  const Words = root.NymraI18nDnd || require('./i18n_dnd.js');
  const NAME_RU = Words.ABILITY_NAMES;
  const ABBR = Words.ABILITY_ABBRS;
  // The skill table's home is the sheet's ability rules; the flat state names skills in Russian.
  const Skills = root.NymraAbilityRules || require('./sheet/ability_rules.js');
  const Patch = root.NymraDocumentPatch || require('./document_patch.js');

  const SKILL_KEY_RU = Object.fromEntries(Skills.SKILLS.map((skill) => [skill.key, skill.name]));
  const RU_TO_SKILL_KEY = Object.fromEntries(Object.entries(SKILL_KEY_RU).map(([k, v]) => [v, k]));
  const PROF_TO_NUM = { none: 0, half: 0.5, proficiency: 1, expertise: 2 };
  const NUM_TO_PROF = { 0: 'none', 0.5: 'half', 1: 'proficiency', 2: 'expertise' };

  const has = (obj, key) => Object.prototype.hasOwnProperty.call(obj, key);
  const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
  // A number, or a text that holds one (hand-written files); anything else is the fallback.
  const num = M.toNumber;

  // A copy of the turn's actions with the three flags as booleans; other members stay.
  function copyActions(actions) {
    const a = isObject(actions) ? actions : {};
    return Object.assign({}, a, { action: !!a.action, bonus: !!a.bonus, reaction: !!a.reaction });
  }

  function notRenderable() {
    const error = new Error('character not renderable (missing combat/identity/stats)');
    error.status = 404;
    return error;
  }

  // The rule modules own the bounds of the stored numbers; pages load them after this file.
  const rules = () => ({
    HP: root.NymraHpRules || require('./sheet/hp_rules.js'),
    Trackers: root.NymraTrackerRules || require('./sheet/tracker_rules.js'),
  });

  function levelOf(doc) {
    const cls = M.firstClass(doc);
    return M.readLevel(cls ? cls.level : undefined).value;
  }

  // The numbers of the flat state as the stored document holds them, each read by its rule
  // module's stored reader (the bounds of the field's typed reader): what the sheet counts
  // with. `warnings` names each value that does not count as stored (ability key, 'hp',
  // 'hitDice', 'deathSaves', 'exhaustion', 'luck') with the reason.
  function storedNumbers(doc) {
    const { HP, Trackers } = rules();
    const combat = isObject(doc.combat) ? doc.combat : {};
    const luckPoints = isObject(doc.child_specifics) && isObject(doc.child_specifics.luck_points)
      ? doc.child_specifics.luck_points : null;
    const warnings = {};
    const take = (key, read) => {
      if (read.warning) warnings[key] = read.warning;
      return read;
    };
    const scores = {};
    for (const K of ABILITY_KEYS) scores[K.toLowerCase()] = take(K.toLowerCase(), Skills.readStoredAbility(doc, K, NAME_RU[K])).value;
    return {
      scores,
      hp: take('hp', HP.readStoredHp(combat.hp)).hp,
      hitDice: take('hitDice', HP.readStoredHitDice(combat.hit_dice)).hitDice,
      deathSaves: take('deathSaves', HP.readStoredDeathSaves(combat.death_saves)).deathSaves,
      exhaustion: take('exhaustion', Trackers.readStoredExhaustion(combat.exhaustion)).value,
      luck: luckPoints ? take('luck', Trackers.readStoredLuck(luckPoints.current)).value : 3,
      warnings,
    };
  }

  // The conditions as stored: a list, or one condition written as its text.
  function storedConditions(stored) {
    if (Array.isArray(stored)) return stored;
    return typeof stored === 'string' && stored.trim() ? [stored.trim()] : [];
  }

  function toState(doc) {
    if (!isObject(doc)) throw notRenderable();
    const combat = doc.combat;
    if (!isObject(combat) || !isObject(combat.hp) || !isObject(combat.hit_dice)
        || !isObject(combat.death_saves) || !isObject(doc.identity) || !isObject(doc.stats)) {
      throw notRenderable();
    }
    const read = storedNumbers(doc);
    const saves = isObject(doc.saves) ? doc.saves : {};
    const skills = isObject(doc.skills) ? doc.skills : {};
    const actions = isObject(combat.actions_used) ? combat.actions_used : {};

    const abilities = {};
    const saveProf = {};
    for (const K of ABILITY_KEYS) {
      const k = K.toLowerCase();
      abilities[k] = { score: read.scores[k], name: NAME_RU[K], abbr: ABBR[K] };
      saveProf[k] = saves[K] ? 1 : 0;
    }
    const skillProf = {};
    for (const key of Object.keys(skills)) {
      if (!has(SKILL_KEY_RU, key)) continue;
      const stored = isObject(skills[key]) ? skills[key].proficiency : undefined;
      // A hand-written file may spell the word in capitals ("Expertise").
      const word = typeof stored === 'string' ? stored.trim().toLowerCase() : '';
      skillProf[SKILL_KEY_RU[key]] = has(PROF_TO_NUM, word) ? PROF_TO_NUM[word] : 0;
    }

    return {
      hp: read.hp,
      hitDice: read.hitDice,
      deathSaves: read.deathSaves,
      exhaustion: read.exhaustion,
      conditions: new Set(storedConditions(combat.conditions)),
      concentration: typeof combat.concentration === 'string' ? combat.concentration : '',
      actions: copyActions(actions),
      luck: read.luck,
      xp: num(doc.identity.xp, 0),
      abilities,
      pb: M.proficiencyBonus(levelOf(doc)),
      saveProf,
      skillProf,
      // What the stored document holds that does not count as written (key → reason).
      storedWarnings: read.warnings,
    };
  }

  // Whether two lists hold the same members in any order, in time linear in their length (a
  // hand-written file may store a long list).
  function sameMembers(a, b) {
    if (a.length !== b.length) return false;
    const members = new Set(b);
    return a.every((c) => members.has(c));
  }

  // The flat state's values and the document paths they are written to. A value is written
  // only when the sheet's differs from what was read of the stored document, so every other
  // stored value (of whatever type, in or out of bounds, with members the sheet does not know)
  // stays as stored, and an absent one stays absent.
  const FLAT_PATHS = [
    [(s) => s.hp.cur, 'combat.hp.current'],
    [(s) => s.hp.max, 'combat.hp.max'],
    [(s) => s.hp.temp, 'combat.hp.temp'],
    [(s) => Math.max(0, s.hitDice.total - s.hitDice.used), 'combat.hit_dice.current'],
    [(s) => s.deathSaves.success, 'combat.death_saves.successes'],
    [(s) => s.deathSaves.fail, 'combat.death_saves.failures'],
    [(s) => s.exhaustion, 'combat.exhaustion'],
    [(s) => Array.from(s.conditions || []), 'combat.conditions', sameMembers],
    [(s) => s.concentration || null, 'combat.concentration'],
    [(s) => !!(s.actions && s.actions.action), 'combat.actions_used.action'],
    [(s) => !!(s.actions && s.actions.bonus), 'combat.actions_used.bonus'],
    [(s) => !!(s.actions && s.actions.reaction), 'combat.actions_used.reaction'],
    [(s) => s.xp, 'identity.xp'],
  ];

  // The document to save: a copy of `base` with only the values the sheet changed since it was
  // read written into it.
  function toCharacter(state, base) {
    const doc = JSON.parse(JSON.stringify(base));
    let read = null;
    try { read = toState(base); } catch (_) { /* nothing read: every value is written */ }
    const differs = (pick, equal) => {
      if (!read) return true;
      const a = pick(state);
      const b = pick(read);
      return equal ? !equal(a, b) : !Patch.same(a, b);
    };
    for (const [pick, path, equal] of FLAT_PATHS) {
      if (differs(pick, equal)) Patch.setPath(doc, path, pick(state));
    }
    if (differs((s) => s.luck) && isObject(doc.child_specifics) && isObject(doc.child_specifics.luck_points)) {
      doc.child_specifics.luck_points.current = state.luck;
    }
    const bonuses = isObject(doc.stats_bonuses) ? doc.stats_bonuses : {};
    for (const K of ABILITY_KEYS) {
      const k = K.toLowerCase();
      const score = (s) => (s.abilities && s.abilities[k] ? s.abilities[k].score : undefined);
      if (score(state) !== undefined && differs(score)) {
        Patch.setPath(doc, ['stats', K], score(state) - Skills.readStoredScoreBonus(bonuses[K]).value);
      }
      const save = (s) => (s.saveProf && has(s.saveProf, k) ? s.saveProf[k] : undefined);
      if (save(state) !== undefined && differs(save)) Patch.setPath(doc, ['saves', K], save(state) === 1);
    }
    // Only skills the document already has are written; a document without skills keeps none.
    for (const ru of Object.keys(state.skillProf || {})) {
      const key = RU_TO_SKILL_KEY[ru];
      const level = (s) => (s.skillProf && has(s.skillProf, ru) ? s.skillProf[ru] : 0);
      if (!key || !differs(level) || !isObject(doc.skills) || !isObject(doc.skills[key])) continue;
      doc.skills[key].proficiency = has(NUM_TO_PROF, level(state)) ? NUM_TO_PROF[level(state)] : 'none';
    }
    return doc;
  }

  // ---- legacy forms ----

  const WEAPON_PROPERTY_IDS = {
    Finesse: 'finesse', Light: 'light', Heavy: 'heavy', Reach: 'reach', Loading: 'loading',
    Special: 'special', Thrown: 'thrown', Versatile: 'versatile', 'Two-Handed': 'two-handed',
    'Two-handed': 'two-handed', Ammunition: 'ammunition', Monk: 'monk',
  };
  const COIN_OF_ITEM = { gold: 'gp', gp: 'gp', sp: 'sp', cp: 'cp', pp: 'pp', ep: 'ep' };

  function propertyId(prop) {
    if (typeof prop !== 'string') return prop;
    if (prop === prop.toLowerCase() && !/\s/.test(prop)) return prop;
    return has(WEAPON_PROPERTY_IDS, prop) ? WEAPON_PROPERTY_IDS[prop] : prop.toLowerCase();
  }

  function migrateWeaponProperties(items) {
    let changed = false;
    const out = items.map((item) => {
      if (!isObject(item) || !isObject(item.weapon) || !Array.isArray(item.weapon.properties)) return item;
      const props = item.weapon.properties.map(propertyId);
      if (props.every((p, i) => p === item.weapon.properties[i])) return item;
      changed = true;
      return Object.assign({}, item, { weapon: Object.assign({}, item.weapon, { properties: props }) });
    });
    return changed ? out : items;
  }

  function coinOfItem(item) {
    if (!isObject(item)) return null;
    const label = item.id != null ? item.id : (item.name_en != null ? item.name_en : item.name);
    if (typeof label !== 'string') return null;
    const key = label.trim().toLowerCase();
    return has(COIN_OF_ITEM, key) ? COIN_OF_ITEM[key] : null;
  }

  // The amount a coin item stands for: its quantity, else qty, else 1. A stored 0 counts as
  // 0 (not as missing), and a negative or broken amount adds nothing.
  function coinAmount(item) {
    for (const key of ['quantity', 'qty']) {
      if (item[key] === undefined || item[key] === null || item[key] === '') continue;
      const n = Number(item[key]);
      return Number.isFinite(n) && n > 0 ? Math.floor(n) : 0;
    }
    return 1;
  }

  function migrateCoinItems(items, coins) {
    const purse = Object.assign({ cp: 0, sp: 0, ep: 0, gp: 0, pp: 0 }, isObject(coins) ? coins : {});
    for (const c of ['cp', 'sp', 'ep', 'gp', 'pp']) purse[c] = num(purse[c], 0);
    const kept = items.slice();
    let removed = false;
    for (let i = kept.length - 1; i >= 0; i--) {
      const coin = coinOfItem(kept[i]);
      if (!coin) continue;
      purse[coin] += coinAmount(kept[i]);
      kept.splice(i, 1);
      removed = true;
    }
    return removed ? { items: kept, coins: purse } : null;
  }

  function migrateLegacyCharacterFields(doc) {
    if (!isObject(doc) || !isObject(doc.inventory) || !Array.isArray(doc.inventory.items)) return doc;
    let inventory = doc.inventory;
    const items = migrateWeaponProperties(inventory.items);
    if (items !== inventory.items) inventory = Object.assign({}, inventory, { items });
    const coinMove = migrateCoinItems(inventory.items, inventory.coins);
    if (coinMove) inventory = Object.assign({}, inventory, coinMove);
    return inventory === doc.inventory ? doc : Object.assign({}, doc, { inventory });
  }

  const NymraMapper = {
    toState, toCharacter, migrateLegacyCharacterFields,
    ABILITY_KEYS, NAME_RU, ABBR, SKILL_KEY_RU, RU_TO_SKILL_KEY, PROF_TO_NUM, NUM_TO_PROF,
  };
  root.NymraMapper = NymraMapper;
  root.migrateLegacyCharacterFields = migrateLegacyCharacterFields;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraMapper;
})(typeof window !== 'undefined' ? window : globalThis);
