// The four speeds of the sheet: walking and flying as stored, swimming and climbing at
// least half the walking speed. Pure; loads in node.
(function (root) {
  'use strict';

  const Input = root.NymraInput || require('../input_readers.js');
  const SPEED_KEYS = ['walk', 'fly', 'swim', 'climb'];
  // The fastest creatures of the game move about 120 feet, doubled by a spell and again by a
  // dash; 999 feet stays far above that and fits the header's three digits.
  const MAX_SPEED_FT = 999;
  const DEFAULT_SPEED = { walk: 30, fly: 0, swim: 0, climb: 0 };

  const FEET = { min: 0, max: MAX_SPEED_FT, unit: ['фута', 'футов', 'футов'] };
  const SPEED_LABELS = Object.freeze({ walk: 'Ходьба', fly: 'Полёт', swim: 'Плавание', climb: 'Лазание' });

  // The four speeds from the stored walking speed and the stored others (a text "30" counts),
  // each within the speed field's bounds; `warnings` names each stored one that does not
  // count as written (speed key → reason).
  function computeDerivedSpeed(walk, stored) {
    const s = stored && typeof stored === 'object' ? stored : {};
    const warnings = {};
    const feet = (key, v) => {
      const read = Input.readStored(v, Object.assign({ label: SPEED_LABELS[key] }, FEET));
      if (read.warning) warnings[key] = read.warning;
      return read.value;
    };
    const w = feet('walk', walk);
    const half = Math.floor(w / 2);
    return { walk: w, fly: feet('fly', s.fly), swim: Math.max(feet('swim', s.swim), half), climb: Math.max(feet('climb', s.climb), half), warnings };
  }

  // The typed value of the speed field named `label`: {value} whole feet from 0 to
  // MAX_SPEED_FT, 0 when empty, or {error}.
  const readFeet = (text, label) => Input.readNumber(text, Object.assign({ label, blank: 0, example: 30 }, FEET));

  const NymraDerivedSpeed = { SPEED_KEYS, SPEED_LABELS, DEFAULT_SPEED, MAX_SPEED_FT, computeDerivedSpeed, readFeet };
  root.NymraDerivedSpeed = NymraDerivedSpeed;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraDerivedSpeed;
})(typeof window !== 'undefined' ? window : globalThis);
