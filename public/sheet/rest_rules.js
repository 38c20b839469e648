// Short and long rests: what the preview lists and what each rest restores. Pure: the
// inputs stay as they are; the result holds a new state and a new document (shallow copies
// down to what changed). Spell slots are refilled by the spell rules (`NymraSpellLogic`, the
// one home of slot changes); infusion charges by the artificer helper once the page has the
// infusion list. Loads in node.
(function (root) {
  'use strict';
  const M = root.NymraCharacterMath || require('../character_math.js');
  const Slots = root.NymraSpellLogic || require('../spell_logic.js');

  const SHORT_KINDS = ['short_rest', 'short'];
  const LUCK_MAX = 3;

  const finite = (v, fallback) => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);
  const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

  function firstClassName(doc) {
    const cls = M.firstClass(doc);
    return cls ? cls.name : undefined;
  }

  function recoveryOf(uses) {
    return uses.recovery !== undefined && uses.recovery !== null ? uses.recovery : uses.refresh;
  }

  // Refills the uses that `restores(kind)` accepts and counts as not full (read by the feature
  // rules' reader) to the maximum it counts; the very list when nothing changes.
  const Features = () => root.NymraFeatureRules || require('./feature_rules.js');
  function refillFeatures(features, restores) {
    if (!Array.isArray(features)) return features;
    let changed = false;
    const out = features.map((f) => {
      const read = Features().usesOf(f);
      if (!read || !restores(recoveryOf(f.uses)) || read.current >= read.max) return f;
      changed = true;
      return Object.assign({}, f, { uses: Object.assign({}, f.uses, { current: read.max }) });
    });
    return changed ? out : features;
  }

  // A short rest gives back a warlock's pact slots only; a long rest every slot.
  function refillSlots(doc, pactOnly) {
    return pactOnly ? Slots.restorePactSlots(doc, firstClassName(doc)) : Slots.restoreAllSlots(doc);
  }

  function withFeatures(doc, features) {
    return features === doc.features ? doc : Object.assign({}, doc, { features });
  }

  // {state, doc, featuresChanged, slotsChanged}
  function shortRest(state, doc) {
    const features = refillFeatures(doc.features, (kind) => SHORT_KINDS.includes(kind));
    let next = withFeatures(doc, features);
    const afterSlots = refillSlots(next, true);
    const slotsChanged = afterSlots !== next;
    next = afterSlots;
    return { state, doc: next, featuresChanged: features !== doc.features, slotsChanged };
  }

  // Spent hit dice regained by a long rest: half the total, at least one.
  function hitDiceRegained(total) {
    return Math.max(1, Math.floor(finite(total, 0) / 2));
  }

  // helpers: {artificer, infusions}, the artificer helper and the loaded infusion list.
  function longRest(state, doc, helpers) {
    const h = helpers || {};
    const hitDice = state.hitDice || { total: 0, used: 0 };
    const nextState = Object.assign({}, state, {
      hp: Object.assign({}, state.hp, { cur: finite(state.hp && state.hp.max, 0), temp: 0 }),
      hitDice: Object.assign({}, hitDice, { used: Math.max(0, finite(hitDice.used, 0) - hitDiceRegained(hitDice.total)) }),
      exhaustion: Math.max(0, finite(state.exhaustion, 0) - 1),
      luck: LUCK_MAX,
      deathSaves: { success: 0, fail: 0 },
    });
    const features = refillFeatures(doc.features, () => true);
    let next = withFeatures(doc, features);
    const afterSlots = refillSlots(next, false);
    const slotsChanged = afterSlots !== next;
    next = afterSlots;
    let chargesChanged = false;
    const art = h.artificer;
    if (art && Array.isArray(h.infusions) && typeof art.recoverInfusionCharges === 'function') {
      const recharged = art.recoverInfusionCharges(next, h.infusions) || next;
      chargesChanged = recharged !== next;
      next = recharged;
    }
    return { state: nextState, doc: next, featuresChanged: features !== doc.features, slotsChanged, chargesChanged };
  }

  function shortPreview(hitDieType) {
    return [
      { heading: 'Восстановится:', items: ['Хиты от потраченных костей здоровья (1' + hitDieType + ' + Тел. за каждую)', 'Способности с пометкой «короткий отдых»'] },
      { heading: 'Останется:', items: ['Слоты заклинаний (кроме слотов пакта чародея)', 'Длинные восстановления'] },
    ];
  }

  function longPreview(maxHp, isArtificer) {
    const items = [
      'ХП до максимума (' + finite(maxHp, 0) + ')', 'Половина костей здоровья (минимум 1)', 'Все слоты заклинаний',
      'Очки удачи (3/3)', '1 уровень истощения снимется',
    ];
    if (isArtificer) items.push('Заряды инфузий (рассвет)');
    return [{ heading: 'Восстановится полностью:', items }];
  }

  const NymraRestRules = { shortRest, longRest, hitDiceRegained, refillFeatures, shortPreview, longPreview };
  root.NymraRestRules = NymraRestRules;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraRestRules;
})(typeof window !== 'undefined' ? window : globalThis);
