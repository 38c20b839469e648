// The four speeds of the sheet: walking and flying as stored, swimming and climbing at
// least half the walking speed. Pure; loads in node.
(function (root) {
  'use strict';

  const M = root.NymraCharacterMath || require('../character_math.js');
  const Input = root.NymraInput || require('../input_readers.js');
  const SPEED_KEYS = ['walk', 'fly', 'swim', 'climb'];
  // The fastest creatures of the game move about 120 feet, doubled by a spell and again by a
  // dash; 999 feet stays far above that and fits the header's three digits.
  const MAX_SPEED_FT = 999;
  const DEFAULT_SPEED = { walk: 30, fly: 0, swim: 0, climb: 0 };

  // A stored speed (a text "30" counts); anything else, or below zero, is 0.
  const feet = (v) => Math.max(0, M.toNumber(v, 0));

  function computeDerivedSpeed(walk, stored) {
    const s = stored && typeof stored === 'object' ? stored : {};
    const w = feet(walk);
    const half = Math.floor(w / 2);
    return { walk: w, fly: feet(s.fly), swim: Math.max(feet(s.swim), half), climb: Math.max(feet(s.climb), half) };
  }

  // The typed value of the speed field named `label`: {value} whole feet from 0 to
  // MAX_SPEED_FT, 0 when empty, or {error}.
  const readFeet = (text, label) => Input.readNumber(text, {
    label, min: 0, max: MAX_SPEED_FT, blank: 0, example: 30, unit: ['фута', 'футов', 'футов'],
  });

  const NymraDerivedSpeed = { SPEED_KEYS, DEFAULT_SPEED, MAX_SPEED_FT, computeDerivedSpeed, readFeet };
  root.NymraDerivedSpeed = NymraDerivedSpeed;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraDerivedSpeed;
})(typeof window !== 'undefined' ? window : globalThis);
