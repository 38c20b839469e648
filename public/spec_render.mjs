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
    const stats = isObject(doc.stats) ? doc.stats : {};
    const bonuses = isObject(doc.stats_bonuses) ? doc.stats_bonuses : {};
    const luckPoints = isObject(doc.child_specifics) && isObject(doc.child_specifics.luck_points)
      ? doc.child_specifics.luck_points : null;
    const warnings = {};
    const take = (key, read) => {
      if (read.warning) warnings[key] = read.warning;
      return read;
    };
    const scores = {};
    for (const K of ABILITY_KEYS) {
      const base = Skills.readStoredScore(stats[K], NAME_RU[K]);
      const bonus = Skills.readStoredScoreBonus(bonuses[K], NAME_RU[K] + ', бонус');
      const score = Skills.readStoredScore(base.value + bonus.value, NAME_RU[K] + ' с бонусом');
      take(K.toLowerCase(), [base, bonus, score].find((r) => r.warning) || score);
      scores[K.toLowerCase()] = score.value;
    }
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
      const word = isObject(skills[key]) ? skills[key].proficiency : undefined;
      skillProf[SKILL_KEY_RU[key]] = typeof word === 'string' && has(PROF_TO_NUM, word) ? PROF_TO_NUM[word] : 0;
    }

    return {
      hp: read.hp,
      hitDice: read.hitDice,
      deathSaves: read.deathSaves,
      exhaustion: read.exhaustion,
      conditions: new Set(Array.isArray(combat.conditions) ? combat.conditions : []),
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

  function ensureObject(parent, key) {
    if (!isObject(parent[key])) parent[key] = {};
    return parent[key];
  }

  // The stored value while the sheet's still equals what was read of it, so a save never
  // rewrites a value the player did not edit; else the sheet's value.
  const kept = (storedValue, readValue, value) => (value === readValue && storedValue !== undefined ? storedValue : value);

  function toCharacter(state, base) {
    const doc = JSON.parse(JSON.stringify(base));
    const read = isObject(base) ? storedNumbers(base) : null;
    const was = (pick) => (read ? pick(read) : undefined);
    const combat = ensureObject(doc, 'combat');
    const hpWas = isObject(combat.hp) ? combat.hp : {};
    combat.hp = {
      current: kept(hpWas.current, was((r) => r.hp.cur), state.hp.cur),
      max: kept(hpWas.max, was((r) => r.hp.max), state.hp.max),
      temp: kept(hpWas.temp, was((r) => r.hp.temp), state.hp.temp),
    };
    const hitDice = ensureObject(combat, 'hit_dice');
    const available = Math.max(0, state.hitDice.total - state.hitDice.used);
    const readDice = was((r) => r.hitDice);
    hitDice.current = kept(hitDice.current, readDice && readDice.total - readDice.used, available);
    const savesWas = isObject(combat.death_saves) ? combat.death_saves : {};
    combat.death_saves = {
      successes: kept(savesWas.successes, was((r) => r.deathSaves.success), state.deathSaves.success),
      failures: kept(savesWas.failures, was((r) => r.deathSaves.fail), state.deathSaves.fail),
    };
    combat.exhaustion = kept(combat.exhaustion, was((r) => r.exhaustion), state.exhaustion);
    combat.conditions = Array.from(state.conditions || []);
    combat.concentration = state.concentration ? state.concentration : null;
    combat.actions_used = copyActions(state.actions);
    if (isObject(doc.child_specifics) && isObject(doc.child_specifics.luck_points)) {
      const luck = doc.child_specifics.luck_points;
      luck.current = kept(luck.current, was((r) => r.luck), state.luck);
    }
    ensureObject(doc, 'identity').xp = state.xp;

    const stats = ensureObject(doc, 'stats');
    const saves = ensureObject(doc, 'saves');
    const bonuses = isObject(doc.stats_bonuses) ? doc.stats_bonuses : {};
    for (const K of ABILITY_KEYS) {
      const k = K.toLowerCase();
      const score = state.abilities && state.abilities[k] ? state.abilities[k].score : undefined;
      if (score !== undefined && (stats[K] === undefined || score !== was((r) => r.scores[k]))) {
        stats[K] = score - Skills.readStoredScoreBonus(bonuses[K]).value;
      }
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
