// The character document's own id (`uid`): a random UUID written once, when the wizard
// creates the character (or when the sheet first loads an older document without one).
// Whatever belongs to one character outside its document, its notes on this device, is
// keyed by it, so a new character never inherits what an earlier one left behind.
(function (root) {
  'use strict';

  const UID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;

  function newId() {
    const c = root.crypto;
    if (c && typeof c.randomUUID === 'function') return c.randomUUID();
    const bytes = new Uint8Array(16);
    if (c && typeof c.getRandomValues === 'function') c.getRandomValues(bytes);
    else for (let i = 0; i < 16; i += 1) bytes[i] = Math.floor(Math.random() * 256);
    bytes[6] = (bytes[6] & 0x0f) | 0x40;
    bytes[8] = (bytes[8] & 0x3f) | 0x80;
    const hex = Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
    return hex.slice(0, 8) + '-' + hex.slice(8, 12) + '-' + hex.slice(12, 16) + '-' + hex.slice(16, 20) + '-' + hex.slice(20);
  }

  // The document's id, or '' when it has none (or a damaged one).
  function of(doc) {
    const uid = doc && typeof doc === 'object' ? doc.uid : null;
    return typeof uid === 'string' && UID.test(uid) ? uid : '';
  }

  // The very document when it has its id; otherwise a shallow copy with a new one.
  function ensure(doc, makeId) {
    if (!doc || typeof doc !== 'object' || of(doc)) return doc;
    return Object.assign({}, doc, { uid: (makeId || newId)() });
  }

  const NymraDocumentId = { newId, of, ensure };
  root.NymraDocumentId = NymraDocumentId;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraDocumentId;
})(typeof window !== 'undefined' ? window : globalThis);
