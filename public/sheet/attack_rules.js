// The attack table's numbers: the attacks of the document and of worn weapons, the shown
// to-hit bonus and damage with their breakdowns, the property labels with their rule texts,
// and the attack editor's build step. Pure: nothing here touches the page or its inputs.
(function (root) {
  'use strict';
  const M = root.NymraCharacterMath || require('../character_math.js');

  const Combat = root.NymraCombatDice || (typeof require === 'function' ? require('../combat_dice.js') : null);
  const Fields = root.NymraItemRules || (typeof require === 'function' ? require('./item_rules.js') : null);
  const Input = root.NymraInput || require('../input_readers.js');
  const ABILITIES = ['STR', 'DEX', 'CON', 'INT', 'WIS', 'CHA'];

  // Short rule texts of weapon properties, keyed by lower-case Russian words (легкое with е).
  const WEAPON_PROPS = Object.freeze({
    'легкое': 'Лёгкое — пригодно для боя двумя оружиями (бонусным действием — атака второй рукой).',
    'тяжёлое': 'Тяжёлое — Маленькие существа имеют помеху на броски атаки.',
    'двуручное': 'Двуручное — требуется обе руки для атаки.',
    'универсальное': 'Универсальное — можно держать одной или двумя руками; двумя руками урон выше (см. описание).',
    'фехтовальное': 'Фехтовальное — атака и урон могут использовать ЛОВ вместо СИЛ.',
    'досягаемость': 'Досягаемость — +5 фт к дистанции в ближнем бою.',
    'метательное': 'Метательное — может быть брошено для дальней атаки.',
    'дальнобойное': 'Дальнобойное — оружие для дальних атак (см. дальность).',
    'боеприпасы': 'Боеприпасы — требуются стрелы / болты / пули.',
    'зарядное': 'Зарядное — не более одной атаки за ход (вне зависимости от количества).',
    'особое': 'Особое — уникальные правила в описании оружия.',
    'безоружный': 'Безоружный удар — урон 1 + СИЛ дроб.',
    'импровизированное': 'Импровизированное — не предназначено для боя; обычно урон 1d4.',
  });

  const OLDER_BONUS_TIP = 'Старый формат: бонус и формула заданы вручную.';
  const OLDER_DAMAGE_TIP = 'Старый формат: формула задана вручную.';

  const own = (o, k) => o !== null && typeof o === 'object' && Object.prototype.hasOwnProperty.call(o, k);
  const lookup = (dict, key) => (own(dict, key) ? dict[key] : undefined);
  const number = (v) => Combat.attackNumber(v);
  const text = (v) => (v === null || v === undefined ? '' : String(v));
  const signed = M.signed;
  const list = (v) => (Array.isArray(v) ? v : []);
  const i18n = () => root.NymraI18nDnd || null;

  function abilityLabel(code) {
    if (!code) return '—';
    const dict = i18n();
    return lookup(dict && dict.ABILITY_RU_SHORT, code) || String(code);
  }

  // The modifier of the sheet's score for the ability, 0 without one.
  function attackAbilityMod(state, ability) {
    const key = typeof ability === 'string' ? ability.toLowerCase() : '';
    const entry = key ? lookup(state && state.abilities, key) : undefined;
    return M.abilityModifier(entry ? entry.score : undefined);
  }

  const profBonus = (state) => {
    const pb = Number(state && state.pb);
    return Number.isFinite(pb) ? pb : 0;
  };

  // What the readers refuse among the stored values a roll is made of: {hit, dmg}, each null
  // or {text: the stored value as written, message: the reader's sentence}. Such a cell shows
  // the value marked and its click says why instead of rolling; the record stays as it is.
  // The labels name the fields as the editor that writes them does.
  const refusal = (value, read) => (read.error ? { text: text(value).trim(), message: read.error } : null);
  const refusedBonus = (value, label) => refusal(value, Input.readBonus(value, label));
  const refusedDice = (value, label, blank) => refusal(value, Input.readDice(value, { label, blank }));
  const ATTACK_LABELS = Object.freeze({ dice: 'Кубики урона', hit: 'Доп. бонус к атаке', dmg: 'Доп. бонус к урону' });

  function storedRefusals(record, labels) {
    const a = record && typeof record === 'object' ? record : {};
    if (Combat.isOlderAttackForm(a)) {
      return { hit: refusedBonus(a.attack_bonus, 'Бонус к атаке'), dmg: refusedDice(a.damage_formula, 'Формула урона', '') };
    }
    const l = labels || ATTACK_LABELS;
    return {
      hit: refusedBonus(a.attack_bonus_misc, l.hit),
      dmg: refusedDice(a.damage_dice, l.dice, '1d4') || refusedBonus(a.damage_bonus_misc, l.dmg),
    };
  }
  // A worn weapon's attack carries the refusals of the weapon's own stored fields (its sums
  // are numbers already); never stored, never read from a document.
  const REFUSALS = Symbol('refusals');

  // The attack a worn weapon gives, built anew on every drawing and never stored. `bonus` is
  // the item's infusion bonus {attack, damage}.
  function weaponAttack(item, bonus) {
    const w = item.weapon;
    const extra = bonus || {};
    const magic = item.magic && w.magic_bonus !== undefined && w.magic_bonus !== null ? number(w.magic_bonus) : 0;
    // The magic bonus counts for both rolls, so a stored one the bonus reader refuses stops both.
    const own = storedRefusals(w, Fields.WEAPON_LABELS);
    const magicRefused = item.magic ? refusedBonus(w.magic_bonus, 'Магический бонус') : null;
    return {
      [REFUSALS]: { hit: own.hit || magicRefused, dmg: own.dmg || magicRefused },
      name: text(item.name) + ' (надето)',
      ability: w.ability || 'STR',
      proficient: !!w.proficient,
      attack_bonus_misc: number(w.attack_bonus_misc) + magic + number(extra.attack),
      damage_dice: text(w.damage_dice) || '1d4',
      damage_uses_ability: w.damage_uses_ability !== false,
      // A magic weapon's bonus counts for the attack and the damage alike.
      damage_bonus_misc: number(w.damage_bonus_misc) + magic + number(extra.damage),
      // A weapon without a damage type (none stored, or an empty one) deals bludgeoning damage.
      damage_type: text(w.damage_type).trim() || 'дроб',
      range: text(w.range) || '5 фт',
      properties: list(w.properties),
    };
  }

  const isWornWeapon = (item) => !!(item && item.worn && item.slot === 'weapon' && item.weapon && typeof item.weapon === 'object');

  // Every attack in table order: the document's own, then worn weapons. Each row carries its
  // kind and index: {kind: 'attack' | 'weapon', index, attack}. `infusionBonus(item)` gives
  // {attack, damage} for an item.
  function allAttacks(doc, infusionBonus) {
    const rows = [];
    list(doc && doc.attacks).forEach((atk, index) => {
      if (atk && typeof atk === 'object') rows.push({ kind: 'attack', index, attack: atk });
    });
    const items = doc && doc.inventory ? list(doc.inventory.items) : [];
    items.forEach((item, index) => {
      if (!isWornWeapon(item)) return;
      rows.push({ kind: 'weapon', index, attack: weaponAttack(item, infusionBonus ? infusionBonus(item) : null) });
    });
    return rows;
  }

  function rowAttack(doc, kind, index, infusionBonus) {
    const row = allAttacks(doc, infusionBonus).find((r) => r.kind === kind && r.index === index);
    return row ? row.attack : null;
  }

  // The roll's cell when the readers refuse a stored value of it: the value marked, and as
  // tip and click message the reason. A long stored text (a number of a dozen digits) is cut
  // in the cell; the reason names it whole.
  const CELL_STORED_CHARS = 8;
  const cellStored = (t) => (t.length > CELL_STORED_CHARS ? t.slice(0, CELL_STORED_CHARS - 1) + '…' : t);
  function refusedCell(atk, refused) {
    const name = text(atk.name).trim() || 'Атака';
    const message = 'Не бросить «' + name + '»: ' + refused.message;
    return { text: '⚠ ' + (cellStored(refused.text) || '—'), tip: message, message };
  }

  // The shown texts; the numbers are those the dice tray gets for the same attack. A cell
  // whose stored values the readers refuse carries `hitRefusal` / `damageRefusal` (the
  // message its click shows instead of rolling), else null.
  function computeAttackInfo(atk, state) {
    const a = atk && typeof atk === 'object' ? atk : {};
    const refused = a[REFUSALS] || storedRefusals(a);
    const info = shownTexts(a, state);
    const hit = refused.hit ? refusedCell(a, refused.hit) : null;
    const dmg = refused.dmg ? refusedCell(a, refused.dmg) : null;
    if (hit) Object.assign(info, { bonusText: hit.text, bonusTip: hit.tip });
    if (dmg) Object.assign(info, { damageText: dmg.text, damageTip: dmg.tip });
    return Object.assign(info, { hitRefusal: hit ? hit.message : null, damageRefusal: dmg ? dmg.message : null });
  }

  function shownTexts(a, state) {
    const pb = profBonus(state);
    const m = attackAbilityMod(state, a.ability);
    const entries = Combat.buildAttackTrayEntries(a, { abilityMod: m, pb });
    if (Combat.isOlderAttackForm(a)) {
      return {
        bonusText: signed(entries.hit.mod),
        bonusTip: OLDER_BONUS_TIP,
        damageText: entries.dmg.formula || '—',
        damageTip: OLDER_DAMAGE_TIP,
      };
    }
    const total = entries.hit.mod;
    const misc = number(a.attack_bonus_misc);
    const label = abilityLabel(a.ability);
    const bonusTip = [label + ' мод ' + signed(m)];
    if (a.proficient) bonusTip.push('+ БМ ' + signed(pb));
    if (misc !== 0) bonusTip.push('+ доп ' + signed(misc));
    bonusTip.push('= ' + signed(total));

    const usesAbility = a.damage_uses_ability !== false;
    const dmgMisc = number(a.damage_bonus_misc);
    const d = entries.dmg.mod;
    const dice = entries.dmg.formula;
    const type = text(a.damage_type);
    const tail = signed(d, { zero: '' });
    const damageTip = [dice];
    if (usesAbility) damageTip.push('+ ' + label + ' мод (' + signed(m) + ')');
    if (dmgMisc !== 0) damageTip.push('+ доп (' + signed(dmgMisc) + ')');
    if (type) damageTip.push(type);
    return {
      bonusText: signed(total),
      bonusTip: bonusTip.join(' '),
      damageText: (dice + tail + (type ? ' ' + type : '')),
      damageTip: damageTip.join(' '),
    };
  }

  // A property's label and rule text: the stored word, lower-cased, keys both dictionaries.
  function propertyView(prop) {
    const stored = text(prop);
    const key = stored.toLowerCase();
    const dict = i18n();
    const label = lookup(dict && dict.WEAPON_PROPS_RU, key) || stored;
    const rule = lookup(WEAPON_PROPS, key) || label + ': см. описание оружия.';
    return { label, rule };
  }

  const NEW_ATTACK = Object.freeze({
    name: '', ability: 'STR', proficient: false, attack_bonus_misc: 0, damage_dice: '1d4',
    damage_uses_ability: true, damage_bonus_misc: 0, damage_type: 'дроб', range: '5 фт', properties: [],
  });

  const newAttack = () => Object.assign({}, NEW_ATTACK, { properties: [] });

  // The integer part of a number field, 0 when empty or not a number. A comma decimal counts.
  const intField = (value) => Fields.fieldInt(value, 0);
  const splitList = Fields.splitList;

  // A stored bonus as the editor shows it: its number, or as written when the reader refuses
  // it, so the editor can say what it refuses.
  const bonusField = (value) => (refusedBonus(value, '') ? text(value).trim() : String(number(value)));

  // The form's values for a record, as the editor shows them.
  function formValues(atk) {
    const a = atk && typeof atk === 'object' ? atk : {};
    return {
      name: text(a.name),
      ability: ABILITIES.includes(a.ability) ? a.ability : 'STR',
      damage_dice: text(a.damage_dice) || '1d4',
      damage_type: text(a.damage_type),
      range: text(a.range) || '5 фт',
      attack_bonus_misc: bonusField(a.attack_bonus_misc),
      damage_bonus_misc: bonusField(a.damage_bonus_misc),
      properties: list(a.properties).map(text).join(', '),
      proficient: !!a.proficient,
      damage_uses_ability: a.damage_uses_ability !== false,
      notes: text(a.notes),
    };
  }

  // The fields the editor reads as dice and numbers; blank dice stay the default 1d4 and
  // blank bonuses 0.
  function readAttackForm(form) {
    const f = form || {};
    return {
      damage_dice: Input.readDice(f.damage_dice, { label: ATTACK_LABELS.dice, blank: '1d4' }),
      attack_bonus_misc: Input.readBonus(f.attack_bonus_misc, ATTACK_LABELS.hit),
      damage_bonus_misc: Input.readBonus(f.damage_bonus_misc, ATTACK_LABELS.dmg),
    };
  }

  // The first message for a field the editor cannot take, or null.
  const attackFormError = (form) => Input.firstError(readAttackForm(form));

  // What the editor says as it opens on a stored record: the refusal of a shown field, or of a
  // ready bonus or formula of the older form, which the form does not show.
  function storedAttackError(record) {
    const refused = storedRefusals(record);
    const older = refused.hit || refused.dmg;
    return attackFormError(formValues(record)) || (older ? older.message : null);
  }

  const diceField = (value) => Input.diceText(value, '1d4');

  // The fields that decide the numbers of an attack (an older record has none of them).
  const NUMBER_FIELDS = ['ability', 'damage_dice', 'attack_bonus_misc', 'damage_bonus_misc', 'proficient', 'damage_uses_ability'];

  // The record the editor saves. Fields the form does not show stay. An older record keeps its
  // ready bonus and formula while none of the fields that make the numbers was changed, so
  // editing its name or notes does not replace them with computed ones.
  function wholeAttack(previous, form) {
    const f = form || {};
    const before = previous && typeof previous === 'object' ? previous : null;
    const shown = {
      name: text(f.name).trim(),
      damage_type: text(f.damage_type).trim(),
      range: text(f.range).trim() || '5 фт',
      properties: splitList(f.properties),
      notes: text(f.notes),
    };
    if (before && Combat.isOlderAttackForm(before)) {
      const start = formValues(before);
      const same = NUMBER_FIELDS.every((k) => (k === 'attack_bonus_misc' || k === 'damage_bonus_misc'
        ? intField(f[k]) === intField(start[k])
        : k === 'damage_dice' ? diceField(f[k]) === diceField(start[k]) : f[k] === start[k]));
      if (same) return Object.assign({}, before, shown);
    }
    const record = Object.assign({}, before || {}, shown, {
      ability: ABILITIES.includes(f.ability) ? f.ability : 'STR',
      proficient: !!f.proficient,
      attack_bonus_misc: intField(f.attack_bonus_misc),
      damage_dice: diceField(f.damage_dice),
      damage_uses_ability: !!f.damage_uses_ability,
      damage_bonus_misc: intField(f.damage_bonus_misc),
    });
    delete record.attack_bonus;
    delete record.damage_formula;
    return record;
  }

  // The attack the editor saves. With `shown` (the form as it opened on a stored attack) only
  // the fields the player changed are written and every other stored value stays, whatever its
  // type; a changed number of an older attack form writes the whole attack in the editor's form.
  function buildAttack(previous, form, shown) {
    const built = wholeAttack(previous, form);
    const before = previous && typeof previous === 'object' ? previous : null;
    if (!shown || !before) return built;
    const f = form || {};
    const edited = Object.keys(shown).filter((key) => f[key] !== shown[key]);
    if (Combat.isOlderAttackForm(before) && edited.some((key) => NUMBER_FIELDS.includes(key))) return built;
    const record = Object.assign({}, before);
    for (const key of edited) record[key] = built[key];
    return record;
  }

  const NymraAttackRules = {
    ABILITIES, WEAPON_PROPS, abilityLabel, attackAbilityMod, isWornWeapon, weaponAttack, allAttacks, rowAttack,
    computeAttackInfo, propertyView, newAttack, formValues, attackFormError, storedAttackError, buildAttack, intField, signed,
  };
  root.NymraAttackRules = NymraAttackRules;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraAttackRules;
})(typeof window !== 'undefined' ? window : globalThis);
