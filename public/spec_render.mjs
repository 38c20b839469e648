// The sheet's flat state and the character document: `toState` turns a loaded document into
// the flat state the sheet edits, `toCharacter` merges that state back into a copy of the
// document before each save, and `migrateLegacyCharacterFields` brings older stored forms up
// to date. Pure: no input is changed and nothing is kept. Loaded as a plain script.
(function (root) {
  const M = root.NymraCharacterMath || require('./character_math.js');
  const ABILITY_KEYS = ['STR', 'DEX', 'CON', 'INT', 'WIS', 'CHA'];
  const Words = root.NymraI18nDnd || require('./i18n_dnd.js');
  const NAME_RU = Words.ABILITY_NAMES;
  const ABBR = Words.ABILITY_ABBRS;
  // The skill table's home is the sheet's ability rules; the flat state names skills in Russian.
  const Skills = root.NymraAbilityRules || require('./sheet/ability_rules.js');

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

  function levelOf(doc) {
    const cls = M.firstClass(doc);
    const level = cls ? Number(cls.level) : NaN;
    return Number.isFinite(level) && level > 0 ? level : 1;
  }

  function toState(doc) {
    if (!isObject(doc)) throw notRenderable();
    const combat = doc.combat;
    if (!isObject(combat) || !isObject(combat.hp) || !isObject(combat.hit_dice)
        || !isObject(combat.death_saves) || !isObject(doc.identity) || !isObject(doc.stats)) {
      throw notRenderable();
    }
    const stats = doc.stats;
    const bonuses = isObject(doc.stats_bonuses) ? doc.stats_bonuses : {};
    const saves = isObject(doc.saves) ? doc.saves : {};
    const skills = isObject(doc.skills) ? doc.skills : {};
    const luckPoints = isObject(doc.child_specifics) && isObject(doc.child_specifics.luck_points)
      ? doc.child_specifics.luck_points : null;
    const actions = isObject(combat.actions_used) ? combat.actions_used : {};
    const hdTotal = num(combat.hit_dice.max, 0);

    const abilities = {};
    const saveProf = {};
    for (const K of ABILITY_KEYS) {
      const k = K.toLowerCase();
      abilities[k] = { score: num(stats[K], 10) + num(bonuses[K], 0), name: NAME_RU[K], abbr: ABBR[K] };
      saveProf[k] = saves[K] ? 1 : 0;
    }
    const skillProf = {};
    for (const key of Object.keys(skills)) {
      if (!has(SKILL_KEY_RU, key)) continue;
      const word = isObject(skills[key]) ? skills[key].proficiency : undefined;
      skillProf[SKILL_KEY_RU[key]] = typeof word === 'string' && has(PROF_TO_NUM, word) ? PROF_TO_NUM[word] : 0;
    }

    return {
      hp: { cur: num(combat.hp.current, 0), max: num(combat.hp.max, 0), temp: num(combat.hp.temp, 0) },
      hitDice: { total: hdTotal, used: hdTotal - num(combat.hit_dice.current, hdTotal) },
      deathSaves: { success: num(combat.death_saves.successes, 0), fail: num(combat.death_saves.failures, 0) },
      exhaustion: num(combat.exhaustion, 0),
      conditions: new Set(Array.isArray(combat.conditions) ? combat.conditions : []),
      concentration: typeof combat.concentration === 'string' ? combat.concentration : '',
      actions: copyActions(actions),
      luck: luckPoints ? num(luckPoints.current, 3) : 3,
      xp: num(doc.identity.xp, 0),
      abilities,
      pb: M.proficiencyBonus(levelOf(doc)),
      saveProf,
      skillProf,
    };
  }

  function ensureObject(parent, key) {
    if (!isObject(parent[key])) parent[key] = {};
    return parent[key];
  }

  function toCharacter(state, base) {
    const doc = JSON.parse(JSON.stringify(base));
    const combat = ensureObject(doc, 'combat');
    combat.hp = { current: state.hp.cur, max: state.hp.max, temp: state.hp.temp };
    const hitDice = ensureObject(combat, 'hit_dice');
    hitDice.current = Math.max(0, state.hitDice.total - state.hitDice.used);
    combat.death_saves = { successes: state.deathSaves.success, failures: state.deathSaves.fail };
    combat.exhaustion = state.exhaustion;
    combat.conditions = Array.from(state.conditions || []);
    combat.concentration = state.concentration ? state.concentration : null;
    combat.actions_used = copyActions(state.actions);
    if (isObject(doc.child_specifics) && isObject(doc.child_specifics.luck_points)) {
      doc.child_specifics.luck_points.current = state.luck;
    }
    ensureObject(doc, 'identity').xp = state.xp;

    const stats = ensureObject(doc, 'stats');
    const saves = ensureObject(doc, 'saves');
    const bonuses = isObject(doc.stats_bonuses) ? doc.stats_bonuses : {};
    for (const K of ABILITY_KEYS) {
      const k = K.toLowerCase();
      if (state.abilities && state.abilities[k]) stats[K] = state.abilities[k].score - num(bonuses[K], 0);
      if (state.saveProf && has(state.saveProf, k)) saves[K] = state.saveProf[k] === 1;
    }
    // Only skills the document already has are written; a document without skills keeps none.
    if (isObject(doc.skills)) {
      for (const [ru, value] of Object.entries(state.skillProf || {})) {
        const key = RU_TO_SKILL_KEY[ru];
        if (!key || !isObject(doc.skills[key])) continue;
        doc.skills[key].proficiency = has(NUM_TO_PROF, value) ? NUM_TO_PROF[value] : 'none';
      }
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
