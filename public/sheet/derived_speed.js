// The four speeds of the sheet: walking and flying as stored, swimming and climbing at
// least half the walking speed. Pure; loads in node.
(function (root) {
  'use strict';

  const SPEED_KEYS = ['walk', 'fly', 'swim', 'climb'];
  const DEFAULT_SPEED = { walk: 30, fly: 0, swim: 0, climb: 0 };

  function feet(v) {
    const n = typeof v === 'string' && v.trim() !== '' ? Number(v) : v;
    return typeof n === 'number' && Number.isFinite(n) ? Math.max(0, n) : 0;
  }

  function computeDerivedSpeed(walk, stored) {
    const s = stored && typeof stored === 'object' ? stored : {};
    const w = feet(walk);
    const half = Math.floor(w / 2);
    return { walk: w, fly: feet(s.fly), swim: Math.max(feet(s.swim), half), climb: Math.max(feet(s.climb), half) };
  }

  // The typed value of a speed field: a whole number of feet, 0 when none, never below 0.
  function parseFeet(text) {
    const n = Math.trunc(Number(String(text == null ? '' : text).trim() || 0));
    return Number.isFinite(n) ? Math.max(0, n) : 0;
  }

  const NymraDerivedSpeed = { SPEED_KEYS, DEFAULT_SPEED, computeDerivedSpeed, parseFeet };
  root.NymraDerivedSpeed = NymraDerivedSpeed;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraDerivedSpeed;
})(typeof window !== 'undefined' ? window : globalThis);
