// The roll history: records made from the tray's results, kept in session storage (at most
// 30, oldest first), grouped by time and drawn as list items with a dice tooltip.
(function (root) {
  'use strict';

  const STORAGE_KEY = 'nymra.rollLog';
  const MAX_ENTRIES = 30;
  const CLUSTER_WINDOW_MS = 10000;

  const escapeHtml = (root.NymraText || require('./sheet_text.js')).escapeHtml;

  const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

  function appendEntry(log, entry, max) {
    const n = Math.trunc(Number(max));
    const cap = Number.isFinite(n) && n >= 1 ? n : 1;
    const list = Array.isArray(log) ? log.slice() : [];
    list.push(entry);
    return list.slice(-cap);
  }

  function clusterByTime(entries, windowMs) {
    const span = typeof windowMs === 'number' && windowMs > 0 ? windowMs : CLUSTER_WINDOW_MS;
    const clusters = [];
    let current = null;
    for (const entry of Array.isArray(entries) ? entries : []) {
      const ts = isObject(entry) && typeof entry.ts === 'number' ? entry.ts : null;
      if (current && ts !== null && typeof current.head_ts === 'number' && ts - current.head_ts <= span) {
        current.entries.push(entry);
        continue;
      }
      current = { head_ts: ts, entries: [entry] };
      clusters.push(current);
    }
    return clusters;
  }

  function diceToRolls(dice) {
    return (Array.isArray(dice) ? dice : []).map((die) => {
      const d = isObject(die) ? die : {};
      const roll = { d: d.sides, value: d.value };
      if (d.kept === false) roll.dropped = true;
      if (d.value === d.sides) roll.natural = 'max';
      else if (d.value === 1) roll.natural = 'min';
      return roll;
    });
  }

  function inferRollMeta(result) {
    const meta = {};
    if (!isObject(result)) return meta;
    for (const die of Array.isArray(result.dice) ? result.dice : []) {
      if (!isObject(die) || die.sides !== 20 || die.kept === false) continue;
      if (die.value === 20) meta.crit = true;
      if (die.value === 1) meta.fumble = true;
    }
    for (const part of Array.isArray(result.parts) ? result.parts : []) {
      const text = String(part);
      if (/kh\d/.test(text)) { meta.advantage = 'adv'; break; }
      if (/kl\d/.test(text)) { meta.advantage = 'dis'; break; }
    }
    return meta;
  }

  // The record stored for one roll result; null for a result that threw no tokens (nothing
  // was rolled, so nothing is worth remembering).
  function recordFromResult(result, now) {
    if (!isObject(result) || !Array.isArray(result.parts) || !result.parts.length) return null;
    const dice = Array.isArray(result.dice) ? result.dice : [];
    return Object.assign({
      ts: typeof now === 'number' ? now : Date.now(),
      label: result.label ? String(result.label) : '',
      formula: result.parts.join('+'),
      result: result.total,
      dice: dice.map((d) => (isObject(d) ? d.value : undefined)),
      rolls: diceToRolls(dice),
    }, inferRollMeta(result));
  }

  function relTimeRu(delta) {
    const ms = Number(delta);
    if (!(ms >= 60000)) return 'только что';
    if (ms < 3600000) return Math.floor(ms / 60000) + ' мин назад';
    if (ms < 86400000) return Math.floor(ms / 3600000) + ' ч назад';
    return Math.floor(ms / 86400000) + ' дн назад';
  }

  function dieSilhouette(sides) {
    const dice = root.NymraDice;
    if (!dice || typeof dice.renderDie !== 'function') return '';
    // renderDie only draws its own table's types, so this never carries record data.
    return dice.renderDie('d' + sides, 18);
  }

  function tooltipMarkup(entry) {
    const dice = entry.rolls.map((r) => {
      const roll = isObject(r) ? r : {};
      // A record without sides counts as a d20; any other type without a silhouette (a d0,
      // a d3) shows its face alone.
      const sides = roll.d == null || roll.d === '' || !Number.isFinite(Number(roll.d)) ? 20 : Number(roll.d);
      let cls = 'roll-tip__die';
      if (roll.dropped) cls += ' roll-tip__die--dropped';
      if (roll.natural === 'max') cls += ' roll-tip__die--max';
      else if (roll.natural === 'min') cls += ' roll-tip__die--min';
      return '<span class="' + cls + '">' + dieSilhouette(sides) + '<b>' + escapeHtml(roll.value) + '</b></span>';
    }).join('');
    const status = [];
    if (entry.advantage === 'adv') status.push('преим.');
    if (entry.advantage === 'dis') status.push('помеха');
    if (entry.crit) status.push('★ Крит');
    if (entry.fumble) status.push('↓ Провал');
    return '<div class="roll-tip"><div class="roll-tip__dice">' + dice + '</div>'
      + (status.length ? '<div class="roll-tip__status">' + status.join(' · ') + '</div>' : '') + '</div>';
  }

  function renderEntry(entry) {
    if (!entry) return '';
    const e = isObject(entry) ? entry : {};
    const label = e.label ? escapeHtml(e.label) : '—';
    let badge = '';
    if (e.fumble) badge = ' <span class="roll-log__badge roll-log__badge--fumble">↓ Провал</span>';
    else if (e.crit) badge = ' <span class="roll-log__badge roll-log__badge--crit">★ Крит</span>';
    const tip = Array.isArray(e.rolls) && e.rolls.length ? ' data-tip-html="' + escapeHtml(tooltipMarkup(e)) + '"' : '';
    return '<li class="roll-log__item">'
      + '<span class="roll-log__label">' + label + '</span>'
      + '<span class="roll-log__formula"' + tip + '>' + escapeHtml(e.formula == null ? '' : e.formula) + badge + '</span>'
      + '<span class="roll-log__result">' + escapeHtml(e.result) + '</span>'
      + '</li>';
  }

  // The whole list: clusters newest first, each headed by its age, records newest first.
  function renderList(entries, now) {
    const list = Array.isArray(entries) ? entries : [];
    if (!list.length) return '<li class="roll-log__empty">Пока пусто</li>';
    const at = typeof now === 'number' ? now : Date.now();
    return clusterByTime(list, CLUSTER_WINDOW_MS).reverse().map((cluster) => {
      const head = cluster.head_ts
        ? '<li class="roll-log__cluster-head">' + escapeHtml(relTimeRu(at - cluster.head_ts)) + '</li>' : '';
      return head + cluster.entries.slice().reverse().map(renderEntry).join('');
    }).join('');
  }

  // The stored list; `storage()` gives session storage or throws where there is none.
  function createRollLog(storage) {
    const getStorage = typeof storage === 'function' ? storage : () => root.sessionStorage;
    const subs = [];

    function read() {
      try {
        const parsed = JSON.parse(getStorage().getItem(STORAGE_KEY));
        return Array.isArray(parsed) ? parsed : [];
      } catch (_) {
        return [];
      }
    }

    function write(list) {
      try {
        getStorage().setItem(STORAGE_KEY, JSON.stringify(list));
      } catch (_) { /* quota or storage off: the record is lost, the page goes on */ }
    }

    function notify(value) {
      for (const cb of subs.slice()) {
        try { cb(value); } catch (_) { /* one subscriber never stops the others */ }
      }
    }

    return {
      add(entry) {
        const record = isObject(entry) && !('ts' in entry) ? Object.assign({ ts: Date.now() }, entry) : entry;
        write(appendEntry(read(), record, MAX_ENTRIES));
        notify(record);
        return record;
      },
      getAll: read,
      getLast() {
        const list = read();
        return list.length ? list[list.length - 1] : null;
      },
      clear() {
        write([]);
        notify(null);
      },
      subscribe(cb) {
        if (typeof cb !== 'function') return function () {};
        subs.push(cb);
        return function () {
          const i = subs.indexOf(cb);
          if (i >= 0) subs.splice(i, 1);
        };
      },
    };
  }

  const NymraRollLog = {
    STORAGE_KEY,
    MAX_ENTRIES,
    appendEntry,
    clusterByTime,
    renderEntry,
    renderList,
    relTimeRu,
    recordFromResult,
    _diceToRolls: diceToRolls,
    _inferRollMeta: inferRollMeta,
    _createRollLog: createRollLog,
    RollLog: createRollLog(),
  };

  root.NymraRollLog = NymraRollLog;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraRollLog;
})(typeof window !== 'undefined' ? window : globalThis);
