// Features grouped by where they come from, with Russian group labels and tags, and the
// use counter's arithmetic. Pure; loads in node.
(function (root) {
  'use strict';

  const M = root.NymraCharacterMath || require('../character_math.js');
  const has = (o, k) => o !== null && typeof o === 'object' && Object.prototype.hasOwnProperty.call(o, k);
  const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
  const byId = (list, id) => (Array.isArray(list) ? list.find((x) => x && x.id === id) : null) || null;

  function identity(doc) {
    return doc && isObject(doc.identity) ? doc.identity : {};
  }

  // A subrace may be stored as its own id ("hill") or joined with the race's ("hill_dwarf",
  // "dwarf_hill", "dwarf-hill").
  function findSubrace(race, id) {
    if (!race || !Array.isArray(race.subraces) || typeof id !== 'string' || !id) return null;
    const raceId = typeof race.id === 'string' ? race.id : '';
    const plain = raceId ? id.replace(new RegExp('^' + raceId + '[_-]|[_-]' + raceId + '$'), '') : id;
    return race.subraces.find((s) => s && (s.id === id || s.id === plain)) || null;
  }

  function names(doc, srd) {
    const idn = identity(doc);
    const lists = srd || {};
    const race = byId(lists.races, idn.race);
    const sub = findSubrace(race, idn.subrace);
    const classes = Array.isArray(idn.classes) ? idn.classes.filter(isObject) : [];
    const className = (id) => {
      const c = byId(lists.classes, id);
      return (c && c.name_ru) || (id ? String(id) : 'класс');
    };
    const bg = byId(lists.backgrounds, idn.background);
    return {
      race: (race && race.name_ru) || (idn.race ? String(idn.race) : 'раса'),
      subrace: (sub && sub.name_ru) || (idn.subrace ? String(idn.subrace) : ''),
      classes: classes.map((c) => className(c.name) + ' ' + M.readLevel(c.level).value),
      firstClass: classes.length ? className(classes[0].name) : 'класс',
      background: (bg && bg.name_ru) || (idn.background ? String(idn.background) : 'предыстория'),
    };
  }

  const FIXED = {
    race: (n) => ({ label: 'Раса · ' + n.race + (n.subrace ? ' (' + n.subrace + ')' : ''), tag: n.race }),
    class: (n) => ({ label: 'Класс · ' + (n.classes.length ? n.classes.join(', ') : '—'), tag: n.firstClass }),
    child: () => ({ label: 'Дитя · Особенности возраста', tag: 'правила ребёнка' }),
    background: (n) => ({ label: 'Предыстория · ' + n.background, tag: n.background }),
    other: () => ({ label: 'Прочее', tag: 'прочее' }),
  };

  function sourceOf(feature) {
    const s = isObject(feature) ? feature.source : undefined;
    return typeof s === 'string' && s ? s : 'other';
  }

  // Groups in the order their sources first occur: [{source, label, tag, items: [{feature, index}]}].
  function groupFeatures(features, doc, srd) {
    const n = names(doc, srd);
    const groups = new Map();
    (Array.isArray(features) ? features : []).forEach((feature, index) => {
      if (!isObject(feature)) return;
      const source = sourceOf(feature);
      if (!groups.has(source)) {
        const fixed = has(FIXED, source) ? FIXED[source](n) : { label: source.charAt(0).toUpperCase() + source.slice(1), tag: source };
        groups.set(source, Object.assign({ source, items: [] }, fixed));
      }
      groups.get(source).items.push({ feature, index });
    });
    return Array.from(groups.values());
  }

  // The most uses a feature's counter holds (a paladin's pool of 100 fits): wide past the game.
  const MAX_USES = 999;
  const Input = () => root.NymraInput || require('../input_readers.js');

  // {current, max, warning} of a limited feature as the sheet counts it, or null when it has
  // no maximum stored: the maximum a whole number from 0 to MAX_USES, the uses left from 0 to
  // it (missing: all of them); `warning` says why a stored value does not count as written.
  function usesOf(feature) {
    const uses = isObject(feature) && isObject(feature.uses) ? feature.uses : null;
    if (!uses || uses.max === undefined || uses.max === null || uses.max === '') return null;
    const name = isObject(feature) && typeof feature.name === 'string' && feature.name ? feature.name : 'Особенность';
    const max = Input().readStored(uses.max, { label: name + ', максимум', min: 0, max: MAX_USES });
    const current = Input().readStored(uses.current, { label: name + ', осталось', min: 0, max: max.value, fallback: max.value });
    return { current: current.value, max: max.value, warning: max.warning || current.warning || null };
  }

  // A click spends one use, a Shift-click restores one; null when nothing changes.
  function useClick(feature, restore) {
    const u = usesOf(feature);
    if (!u) return null;
    const next = restore ? Math.min(u.max, u.current + 1) : Math.max(0, u.current - 1);
    return next === u.current ? null : next;
  }

  function optionalTitle(entry) {
    const e = isObject(entry) ? entry : {};
    return e.name_ru || e.name_en || e.id || 'Без названия';
  }

  function optionalText(entry) {
    const e = isObject(entry) ? entry : {};
    return e.description_ru || e.description_en || '';
  }

  const NymraFeatureRules = { MAX_USES, groupFeatures, usesOf, useClick, findSubrace, names, optionalTitle, optionalText };
  root.NymraFeatureRules = NymraFeatureRules;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraFeatureRules;
})(typeof window !== 'undefined' ? window : globalThis);
