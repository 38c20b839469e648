// Combat roll entries: skill, save and attack clicks become dice tray entries, and held
// inspiration gives the next twenty-sided throw advantage once, then is spent.
(function (root) {
  'use strict';
  const M = root.NymraCharacterMath || require('./character_math.js');

  const finite = (v, fallback) => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);
  // Misc bonuses and the older ready bonus may be stored as text ("2"); empty counts 0.
  const numeric = (v) => (v === '' || v === null || v === undefined ? 0 : finite(Number(v), 0));

  // Stored dice as the one dice reader reads them ("1D8", "1 д8", "1d8−1"): the tray's formula
  // the row shows and queues alike. Dice the reader refuses stay as written; the row marks them
  // and never rolls them.
  function storedDice(value, blank) {
    const Input = root.NymraInput || require('./input_readers.js');
    return Input.diceText(value, blank);
  }

  // The older stored attack: no ability, a ready to-hit bonus and damage formula instead. The
  // attack table shows it by this same rule, so what is shown is what is rolled.
  function isOlderAttackForm(atk) {
    const a = atk && typeof atk === 'object' ? atk : {};
    if (a.ability) return false;
    const formula = a.damage_formula;
    return (a.attack_bonus !== undefined && a.attack_bonus !== null)
      || (formula !== undefined && formula !== null && String(formula) !== '');
  }

  function buildAttackTrayEntries(atk, ctx) {
    const a = atk && typeof atk === 'object' ? atk : {};
    const c = ctx && typeof ctx === 'object' ? ctx : {};
    const abilityMod = finite(c.abilityMod, 0);
    const pb = finite(c.pb, 0);
    const name = (typeof a.name === 'string' ? a.name.trim() : '') || 'Атака';
    const hitLabel = name + ' — попадание';
    const dmgLabel = name + ' — урон';
    if (isOlderAttackForm(a)) {
      return {
        hit: { formula: '1d20', mod: numeric(a.attack_bonus), label: hitLabel, kind: 'd20' },
        dmg: { formula: storedDice(a.damage_formula, ''), mod: 0, label: dmgLabel, kind: 'damage' },
      };
    }
    const dice = storedDice(a.damage_dice, '1d4');
    return {
      hit: { formula: '1d20', mod: abilityMod + M.proficiencyShare(a.proficient ? 1 : 0, pb) + numeric(a.attack_bonus_misc), label: hitLabel, kind: 'd20' },
      dmg: {
        formula: dice,
        mod: (a.damage_uses_ability === false ? 0 : abilityMod) + numeric(a.damage_bonus_misc),
        label: dmgLabel,
        kind: 'damage',
      },
    };
  }

  function buildSkillTrayEntry(name, abilityMod, profLevel, pb) {
    return {
      formula: '1d20',
      mod: finite(abilityMod, 0) + M.proficiencyShare(profLevel, pb),
      label: name == null ? '' : String(name),
      kind: 'd20',
    };
  }

  function buildSaveTrayEntry(name, abilityMod, proficient, pb) {
    return {
      formula: '1d20',
      mod: finite(abilityMod, 0) + M.proficiencyShare(proficient ? 1 : 0, pb),
      label: 'Спас. ' + (name == null ? '' : String(name)),
      kind: 'd20',
    };
  }

  function shouldApplyInspiration(kind, hasInspiration) {
    return !!hasInspiration && kind === 'd20';
  }

  // The inspiration cycle. `env` reaches the page: tray(), hasInspiration(), spend(),
  // showAdvantage(flag) and storeModifiers().
  function createInspirationCycle(env) {
    let armed = null; // { prevAdv } while armed

    return {
      isArmed: () => !!armed,
      arm(entry) {
        const tray = env.tray();
        if (!tray || !entry || armed) return false;
        if (!shouldApplyInspiration(entry.kind, env.hasInspiration())) return false;
        armed = { prevAdv: !!tray.getMode().advantage };
        tray.setMode({ advantage: true });
        env.showAdvantage(true);
        return true;
      },
      // Runs for the next thrown result after arming, whatever it was.
      consume() {
        if (!armed) return false;
        const { prevAdv } = armed;
        armed = null;
        const tray = env.tray();
        if (tray) tray.setMode({ advantage: prevAdv });
        env.showAdvantage(prevAdv);
        env.storeModifiers();
        env.spend();
        return true;
      },
    };
  }

  /* ---------- the sheet's side ---------- */

  const tray = () => (root.NymraDiceTray && root.NymraDiceTray.DiceTray) || null;
  const sheet = () => root.NymraSheet || null;

  const cycle = createInspirationCycle({
    tray,
    hasInspiration() {
      const s = sheet();
      const doc = s && s.base;
      return !!(doc && doc.combat && doc.combat.inspiration);
    },
    spend() {
      const s = sheet();
      const doc = s && s.base;
      if (!doc || !doc.combat || typeof doc.combat !== 'object') return;
      doc.combat.inspiration = false; // the sheet edits its base document in place
      if (typeof root.nymraQueueSave === 'function') root.nymraQueueSave();
      if (typeof s.redraw === 'function') s.redraw();
    },
    showAdvantage(flag) {
      const panel = root.NymraDicePanel;
      if (panel && typeof panel.showToggle === 'function') panel.showToggle('advantage', flag);
    },
    storeModifiers() {
      const panel = root.NymraDicePanel;
      if (panel && typeof panel.storeModifiers === 'function') panel.storeModifiers();
    },
  });

  function maybeApplyInspiration(entry) {
    if (!tray()) return false;
    return cycle.arm(entry);
  }

  // The computed attack row a table row shows: rows carry data-kind ("attack" or "weapon")
  // and data-index.
  function computedRow(row) {
    const data = row && (row.dataset || row);
    if (!data) return null;
    const index = Number(data.index);
    if (!Number.isInteger(index) || index < 0) return null;
    const s = sheet();
    const rows = s && s.computed ? s.computed.attacks : [];
    return rows.find((r) => r.kind === data.kind && r.index === index) || null;
  }

  // Queues the entry the row shows (to-hit or damage) as the sheet computed it.
  function pushAttackRoll(row, which) {
    const t = tray();
    if (!t) return false;
    const shown = computedRow(row);
    // A roll made of stored values the readers refuse is not queued (the row says why).
    if (!shown || shown[which === 'dmg' ? 'damageRefusal' : 'hitRefusal']) return false;
    const entry = Object.assign({}, which === 'dmg' ? shown.dmg : shown.hit);
    maybeApplyInspiration(entry);
    t.add(entry);
    return true;
  }

  const NymraCombatDice = {
    isOlderAttackForm,
    attackNumber: numeric,
    buildAttackTrayEntries,
    buildSkillTrayEntry,
    buildSaveTrayEntry,
    shouldApplyInspiration,
    maybeApplyInspiration,
    consumeInspiration: () => cycle.consume(),
    pushAttackRoll,
    computedRow,
    _createInspirationCycle: createInspirationCycle,
  };

  root.NymraCombatDice = NymraCombatDice;
  root.maybeApplyInspiration = maybeApplyInspiration;
  root.pushAttackRoll = pushAttackRoll;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraCombatDice;
})(typeof window !== 'undefined' ? window : globalThis);
