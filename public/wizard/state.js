// The wizard's draft in local storage, written at most once per 500 ms while the page lives (a
// leading write and one trailing write that carries the latest draft); a page that is hidden or
// goes away (a reload, a closed tab, a switch to another window) writes the held-back draft at
// once, or its last edit would be lost.
(function (root) {
  'use strict';
  const W = (root.NymraWizard = root.NymraWizard || {});
  const KEY = 'nymra-wizard-draft';
  const TARGET_KEY = 'nymra.wizard.targetLevel';
  const CHAIN_SPELLS_KEY = 'nymra.wizard.chainSpells';
  const THROTTLE_MS = 500;

  let lastWrite = null;
  let pending = null; // {timer, draft}: the trailing write not yet made

  function storage() {
    try { return root.localStorage || null; } catch (e) { return null; }
  }

  function isAvailable() {
    const ls = storage();
    if (!ls) return false;
    try {
      const probe = '__nymra_probe__';
      ls.setItem(probe, '1');
      ls.removeItem(probe);
      return true;
    } catch (e) { return false; }
  }

  function write(draft) {
    lastWrite = Date.now();
    try {
      const record = Object.assign({}, draft, { updatedAt: new Date().toISOString() });
      storage().setItem(KEY, JSON.stringify(record));
    } catch (e) {
      console.warn('wizard draft: write failed', e);
    }
  }

  function dropPending() {
    if (pending) { clearTimeout(pending.timer); pending = null; }
  }

  function save(draft) {
    const now = Date.now();
    dropPending();
    if (lastWrite === null || now - lastWrite >= THROTTLE_MS) { write(draft); return; }
    pending = { draft, timer: setTimeout(flush, lastWrite + THROTTLE_MS - now) };
  }

  // Writes the held-back draft now (nothing when none waits).
  function flush() {
    if (!pending) return;
    const { draft } = pending;
    dropPending();
    write(draft);
  }

  // `pagehide` comes with every leave (a reload too) and `visibilitychange` to hidden before a
  // tab or a window is put away, when a mobile browser may end the page without another event.
  function flushOnPageExit(win, doc) {
    win.addEventListener('pagehide', flush);
    doc.addEventListener('visibilitychange', () => { if (doc.visibilityState === 'hidden') flush(); });
  }
  if (root.document && typeof root.addEventListener === 'function') flushOnPageExit(root, root.document);

  function clear() {
    dropPending();
    lastWrite = null;
    try { const ls = storage(); if (ls) ls.removeItem(KEY); } catch (e) { /* storage unreachable */ }
  }

  function load() {
    let text;
    try { const ls = storage(); if (!ls) return null; text = ls.getItem(KEY); } catch (e) { return null; }
    if (text === null || text === undefined) return null;
    try {
      const d = JSON.parse(text);
      return d && typeof d === 'object' && !Array.isArray(d) ? d : null;
    } catch (e) {
      console.warn('wizard draft: unreadable, ignored', e);
      return null;
    }
  }

  // Target level of a chain of level-ups: a whole number, 0 when missing or unreadable.
  function readTargetLevel() {
    try {
      const n = parseInt(storage().getItem(TARGET_KEY), 10);
      return Number.isInteger(n) ? n : 0;
    } catch (e) { return 0; }
  }
  function writeTargetLevel(level) {
    try { storage().setItem(TARGET_KEY, String(level)); return true; } catch (e) { return false; }
  }
  // Removing the target ends the chain. The spells it still had to write stay: they belong to
  // the character they were chosen for, and its level-up that reaches a level casting them
  // writes them (a chain taken up again from the history, or a level-up started by hand).
  function removeTargetLevel() {
    try { storage().removeItem(TARGET_KEY); } catch (e) { /* storage unreachable */ }
  }

  // Spells chosen at creation that a level-up writes when it reaches a level that casts them,
  // kept for each character apart: a list of {classId, uid, ids} (`uid`: the character's own
  // id, so no other character gets them; null in a record of before, which any character of
  // its class takes). A character put in another's place and levelled up leaves the first one's
  // waiting spells alone, for its return. The newest CHAIN_SPELLS_KEPT records are kept.
  const CHAIN_SPELLS_KEPT = 20;
  function readChainRecord(rec) {
    return rec && typeof rec === 'object' && typeof rec.classId === 'string' && Array.isArray(rec.ids)
      ? { classId: rec.classId, uid: typeof rec.uid === 'string' ? rec.uid : null, ids: rec.ids.filter((id) => typeof id === 'string') } : null;
  }
  // Every character's record (an unreadable one counts as none; the one record of before as a
  // list of one).
  function readAllChainSpells() {
    let stored;
    try { stored = JSON.parse(storage().getItem(CHAIN_SPELLS_KEY)); } catch (e) { return []; }
    return (Array.isArray(stored) ? stored : [stored]).map(readChainRecord).filter((rec) => rec && rec.ids.length);
  }
  // The record of the character `uid`, else one of before without an id, else null.
  function readChainSpells(uid) {
    const all = readAllChainSpells();
    return all.find((rec) => rec.uid !== null && rec.uid === uid) || all.find((rec) => rec.uid === null) || null;
  }
  // Replaces the record of `rec.uid` (none when its ids are empty); the others stay.
  function writeChainSpells(rec) {
    const uid = rec && typeof rec.uid === 'string' ? rec.uid : null;
    const others = readAllChainSpells().filter((r) => r.uid !== uid);
    const mine = rec && Array.isArray(rec.ids) && rec.ids.length ? [{ classId: rec.classId, uid, ids: rec.ids }] : [];
    const all = others.concat(mine).slice(-CHAIN_SPELLS_KEPT);
    try {
      if (all.length) storage().setItem(CHAIN_SPELLS_KEY, JSON.stringify(all));
      else storage().removeItem(CHAIN_SPELLS_KEY);
      return true;
    } catch (e) { return false; }
  }

  W.State = {
    KEY, TARGET_KEY, CHAIN_SPELLS_KEY, load, save, flush, flushOnPageExit, clear, isAvailable, readTargetLevel, writeTargetLevel, removeTargetLevel, readChainSpells, readAllChainSpells, writeChainSpells,
  };
  if (typeof module !== 'undefined' && module.exports) module.exports = W.State;
})(typeof window !== 'undefined' ? window : globalThis);
