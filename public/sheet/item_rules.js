// The inventory's rules: an item's tags and quantity text, the carried weight, attunement,
// the item editor's default slot records and its build step, and the equipment suggestions
// (search and apply). Pure: inputs are never changed.
(function (root) {
  'use strict';

  const M = root.NymraCharacterMath || require('../character_math.js');
  const Input = root.NymraInput || require('../input_readers.js');
  const AC = root.NymraACBreakdown || require('./ac_breakdown.js');
  const SLOTS = ['', 'weapon', 'armor', 'shield'];
  const SLOT_TAGS = { weapon: 'оружие', armor: 'доспех', shield: 'щит' };
  const ARMOR_TYPES = ['light', 'medium', 'heavy'];
  const ABILITIES = ['STR', 'DEX', 'CON', 'INT', 'WIS', 'CHA'];
  const ATTUNE_LIMIT = 3;
  // The largest quantity and piece weight the editor takes; stored values beyond them count
  // as these, so the carried weight stays a finite number.
  const MAX_QTY = 1000000;
  const MAX_WEIGHT_LB = 1000000;
  const SUGGESTION_LIMIT = 20;
  // The weapon panel's rolling fields as the editor names them (the attack table names a worn
  // weapon's refused values by them too).
  const WEAPON_LABELS = Object.freeze({ dice: 'Кубики урона', hit: 'Доп. атака', dmg: 'Доп. урон' });

  const own = (o, k) => o !== null && typeof o === 'object' && Object.prototype.hasOwnProperty.call(o, k);
  const text = (v) => (v === null || v === undefined ? '' : String(v));
  const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
  const copy = (v) => (v === undefined ? undefined : JSON.parse(JSON.stringify(v)));
  // A number, or a text that holds one; anything else gives the fallback.
  const num = M.toNumber;

  function newItem() {
    return {
      name: '', qty: 1, weight_lb: 0, worn: false, magic: false, attuned: false, notes: '',
      slot: '', armor: null, shield: null, weapon: null,
    };
  }

  function defaultRecord(slot) {
    if (slot === 'armor') return { ac_base: 11, dex_max: null, type: 'light', stealth_disadvantage: false };
    if (slot === 'shield') return { ac_bonus: 2 };
    if (slot === 'weapon') {
      return {
        ability: 'STR', proficient: false, damage_dice: '1d4', damage_type: 'дроб', range: '5 фт',
        properties: [], damage_uses_ability: true, attack_bonus_misc: 0, damage_bonus_misc: 0,
      };
    }
    return null;
  }

  function itemTags(item) {
    const tags = [];
    if (own(SLOT_TAGS, item.slot)) tags.push(SLOT_TAGS[item.slot]);
    const notes = text(item.notes).toLowerCase();
    if (notes.includes('сокровище')) tags.push('сокровище');
    else if (notes.includes('безделушк')) tags.push('безделушка');
    if (item.attuned) tags.push('настройка');
    if (item.magic) tags.push('магич.');
    return tags;
  }

  // A quantity below 1 (0, missing, or negative in a stored file) counts, and shows, as 1.
  const pieceCount = (item) => {
    const n = num(item.qty, 0);
    return n > 0 ? Math.min(n, MAX_QTY) : 1;
  };

  function quantityText(item) {
    const qty = pieceCount(item);
    return qty > 1 ? '×' + qty : String(qty);
  }

  const pieceWeight = (item) => {
    const w = num(item.weight_lb, 0);
    return w > 0 ? Math.min(w, MAX_WEIGHT_LB) : 0;
  };

  // {total, capacity, percent, text}: pounds carried against STR × 15.
  function carried(items, strScore) {
    const list = Array.isArray(items) ? items : [];
    const total = list.reduce((sum, item) => (isObject(item) ? sum + pieceWeight(item) * pieceCount(item) : sum), 0);
    const capacity = num(strScore, 10) * 15;
    const percent = capacity > 0 ? Math.min(100, (total / capacity) * 100) : 100;
    return { total, capacity, percent, text: total.toFixed(1) + ' / ' + capacity + ' фунтов' };
  }

  function attunedCount(items) {
    return (Array.isArray(items) ? items : []).filter((item) => isObject(item) && item.attuned === true).length;
  }

  // The number of a field: a comma decimal counts; empty or not a number gives null.
  function fieldNumber(value) {
    const read = Input.readNumber(value, { integer: false });
    return read.error ? null : read.value;
  }
  const fieldInt = (value, fallback) => {
    const n = fieldNumber(value);
    return n === null ? fallback : Math.trunc(n);
  };
  // The message for a field of the editor it cannot take, or null: quantity and weight (empty
  // fields save as 1 and 0), then the panel of the chosen slot. Stored values are judged like
  // typed ones, so an editor opened on a stored value it refuses says so at once.
  function itemFormError(form) {
    const f = form || {};
    const qty = Input.readNumber(f.qty, { label: 'Количество', max: MAX_QTY, integer: false, blank: 1 });
    const weight = Input.readNumber(f.weight_lb, {
      label: 'Вес', max: MAX_WEIGHT_LB, integer: false, blank: 0, unit: ['фунта', 'фунтов', 'фунтов'],
      hint: 'Дробный вес пишите через запятую, например 1,5.',
    });
    return Input.firstError({ qty, weight }) || panelError(f.slot, f.panel);
  }

  // The armour and shield numbers: empty or not a number gives the fallback (0 too where the
  // record has a default), a fraction counts by its integer part, and a whole number outside
  // what the game has (AC.LIMITS) is refused.
  const ARMOR_FIELDS = {
    ac_base: { label: 'База КБ', limits: AC.LIMITS.armorBase, fallback: 11, zeroFallback: true },
    dex_max: { label: 'Макс ЛОВ', limits: AC.LIMITS.dexMax, fallback: null, zeroFallback: false },
    ac_bonus: { label: 'Бонус к КБ', limits: AC.LIMITS.shieldBonus, fallback: 2, zeroFallback: true },
  };
  function readArmorField(value, key) {
    const field = ARMOR_FIELDS[key];
    const n = fieldNumber(value);
    const whole = n === null ? null : Math.trunc(n);
    if (whole === null || (whole === 0 && field.zeroFallback)) return { value: field.fallback };
    const typed = Number.isSafeInteger(whole) ? String(whole) : text(value);
    return Input.readNumber(typed, { label: field.label, min: field.limits.min, max: field.limits.max, integer: false });
  }

  // The chosen slot's panel: the weapon's dice and bonuses read like the attack editor's, the
  // armour's and shield's numbers within the game's bounds.
  function panelError(slot, panel) {
    const p = panel || {};
    if (slot === 'weapon') {
      return Input.firstError({
        damage_dice: Input.readDice(p.damage_dice, { label: WEAPON_LABELS.dice, blank: '1d4' }),
        attack_bonus_misc: Input.readBonus(p.attack_bonus_misc, WEAPON_LABELS.hit),
        damage_bonus_misc: Input.readBonus(p.damage_bonus_misc, WEAPON_LABELS.dmg),
      });
    }
    if (slot === 'armor') return Input.firstError({ ac_base: readArmorField(p.ac_base, 'ac_base'), dex_max: readArmorField(p.dex_max, 'dex_max') });
    if (slot === 'shield') return Input.firstError({ ac_bonus: readArmorField(p.ac_bonus, 'ac_bonus') });
    return null;
  }
  const splitList = (value) => text(value).split(',').map((p) => p.trim()).filter(Boolean);

  // An armour or shield number as saved: the reader's value, or the integer part of a number it
  // refuses (only ever kept in the working copy, which a refused form never saves).
  function armorNumber(value, key) {
    const read = readArmorField(value, key);
    return read.error ? Math.trunc(fieldNumber(value)) : read.value;
  }

  // The slot record rebuilt from the panel's fields over the stored one, so fields the panel
  // does not show (a weapon's magic bonus, an armour's stealth disadvantage) stay.
  function slotRecord(slot, stored, panel) {
    const p = panel || {};
    const before = isObject(stored) ? stored : {};
    if (slot === 'armor') {
      return Object.assign({ stealth_disadvantage: false }, before, {
        ac_base: armorNumber(p.ac_base, 'ac_base'),
        type: ARMOR_TYPES.includes(p.type) ? p.type : 'light',
        dex_max: armorNumber(p.dex_max, 'dex_max'),
        stealth_disadvantage: before.stealth_disadvantage === true,
      });
    }
    if (slot === 'shield') return Object.assign({}, before, { ac_bonus: armorNumber(p.ac_bonus, 'ac_bonus') });
    if (slot === 'weapon') {
      return Object.assign({}, before, {
        ability: ABILITIES.includes(p.ability) ? p.ability : 'STR',
        proficient: !!p.proficient,
        damage_dice: Input.diceText(p.damage_dice, '1d4'),
        damage_type: text(p.damage_type).trim(),
        range: text(p.range).trim() || '5 фт',
        damage_uses_ability: !!p.damage_uses_ability,
        attack_bonus_misc: fieldInt(p.attack_bonus_misc, 0),
        damage_bonus_misc: fieldInt(p.damage_bonus_misc, 0),
        properties: splitList(p.properties),
      });
    }
    return null;
  }

  // The item the editor saves: the working copy (its id and every field outside the form stay)
  // overwritten by the form. `form` holds the field values as the page reads them. With
  // `shown` ({form, item}: the form as it was drawn and the item it was drawn from) only the
  // fields the player changed are written; every other value stays as the item holds it,
  // whatever its type (an object name, a slot the editor does not offer, a text `attuned`),
  // and an absent one stays absent. Without it (a new item) every field is written.
  function buildItem(working, form, shown) {
    const f = form || {};
    const item = Object.assign({}, copy(working) || {});
    const before = shown ? shown.item || {} : null;
    const edited = (key) => !shown || f[key] !== shown.form[key];
    const keep = (key) => {
      if (own(before, key)) item[key] = copy(before[key]);
      else delete item[key];
    };
    const slot = SLOTS.includes(f.slot) ? f.slot : '';
    const write = {
      name: () => text(f.name).trim() || 'Безымянное',
      qty: () => {
        const qty = fieldInt(f.qty, 1);
        return qty >= 1 ? qty : 1;
      },
      weight_lb: () => {
        const weight = fieldNumber(f.weight_lb);
        return weight !== null && weight > 0 ? weight : 0;
      },
      magic: () => !!f.magic,
      attuned: () => !!f.attuned,
      notes: () => text(f.notes),
    };
    for (const [key, value] of Object.entries(write)) {
      if (edited(key)) item[key] = value();
      else keep(key);
    }
    const slotEdited = edited('slot');
    if (slotEdited) item.slot = slot;
    else keep('slot');
    if (slotEdited || edited('worn')) item.worn = slot ? !!f.worn : false;
    else keep('worn');
    for (const key of ['weapon', 'armor', 'shield']) {
      if (slotEdited) item[key] = key === slot ? slotRecord(slot, item[key], f.panel) : null;
      else if (key === slot && shown) item[key] = editedRecord(slot, before[key], f.panel, shown.form.panel);
      else if (key === slot) item[key] = slotRecord(slot, item[key], f.panel);
      else if (shown) keep(key);
      else item[key] = null;
    }
    if (shown && !slotEdited && slot && item[slot] === undefined) delete item[slot];
    return item;
  }

  // The record of an unchanged slot: as stored while none of its panel's fields was changed,
  // else the stored record with the changed fields written (a whole record from the panel when
  // none was stored).
  function editedRecord(slot, stored, panel, shownPanel) {
    const p = panel || {};
    const was = shownPanel || {};
    const changed = Object.keys(p).filter((key) => p[key] !== was[key]);
    if (!changed.length) return copy(stored);
    const built = slotRecord(slot, stored, p);
    if (!isObject(stored)) return built;
    const record = copy(stored);
    for (const key of changed) record[key] = built[key];
    return record;
  }

  // The form's current values written into the working copy before a suggestion is applied,
  // so what the player typed survives the redraw; the records of other slots stay.
  function formIntoCopy(working, form, shown) {
    const item = buildItem(working, form, shown);
    if (!shown || (form && form.name) !== shown.form.name) item.name = text(form && form.name).trim();
    for (const key of ['weapon', 'armor', 'shield']) {
      if (key !== item.slot && working && working[key] !== undefined) item[key] = copy(working[key]);
    }
    return item;
  }

  /* ---------- equipment suggestions ---------- */

  const lower = (v) => text(v).toLowerCase();

  // The first 20 entries, in list order, whose Russian or English name holds the query.
  function searchEquipment(list, query) {
    const q = lower(query).trim();
    if (q.length < 2 || !Array.isArray(list)) return [];
    const hits = [];
    for (const entry of list) {
      if (!isObject(entry)) continue;
      if (lower(entry.name_ru).includes(q) || lower(entry.name).includes(q)) hits.push(entry);
      if (hits.length >= SUGGESTION_LIMIT) break;
    }
    return hits;
  }

  // The parts of a suggestion's label: the shown name split around the first match, and the
  // English name when it differs.
  function suggestionLabel(entry, query) {
    const shown = text(entry.name_ru) || text(entry.name);
    const q = lower(query).trim();
    const at = q ? shown.toLowerCase().indexOf(q) : -1;
    const parts = at < 0
      ? { before: shown, match: '', after: '' }
      : { before: shown.slice(0, at), match: shown.slice(at, at + q.length), after: shown.slice(at + q.length) };
    parts.english = entry.name && text(entry.name) !== shown ? text(entry.name) : '';
    return parts;
  }

  const isDefaultWeapon = (w) => !isObject(w)
    || ((!w.damage_dice || w.damage_dice === '1d4') && !w.damage_type && !(Array.isArray(w.properties) && w.properties.length));

  // The working copy after a suggestion: mode "overwrite" or "merge" (only what is empty or
  // still at its default is filled). Fields outside the suggestion stay as they are.
  function applySuggestion(working, fields, mode) {
    const item = Object.assign({}, copy(working) || {});
    const s = fields || {};
    if (s.name) item.name = s.name;
    if (mode === 'merge') {
      if (!(num(item.weight_lb, 0) > 0)) item.weight_lb = s.weight_lb;
      if (!item.slot) item.slot = s.slot;
      if (s.weapon && isDefaultWeapon(item.weapon)) item.weapon = copy(s.weapon);
      if (s.armor && (!isObject(item.armor) || num(item.armor.ac_base, 11) === 11)) item.armor = copy(s.armor);
      if (s.shield && (!isObject(item.shield) || num(item.shield.ac_bonus, 2) === 2)) item.shield = copy(s.shield);
      return item;
    }
    item.weight_lb = s.weight_lb;
    item.slot = s.slot;
    for (const key of ['weapon', 'armor', 'shield']) if (s[key]) item[key] = copy(s[key]);
    return item;
  }

  const NymraItemRules = {
    SLOTS, ATTUNE_LIMIT, MAX_QTY, MAX_WEIGHT_LB, WEAPON_LABELS, newItem, defaultRecord, itemTags, quantityText, carried, attunedCount,
    fieldNumber, fieldInt, itemFormError, splitList, slotRecord, buildItem, formIntoCopy, searchEquipment, suggestionLabel, applySuggestion,
  };
  root.NymraItemRules = NymraItemRules;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraItemRules;
})(typeof window !== 'undefined' ? window : globalThis);
