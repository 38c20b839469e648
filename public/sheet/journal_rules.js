// The journal's pieces: what part of the notes is still to be sent, the checkpoint mark,
// whether an answer says the notes were kept, and the notes kept on this device. Pure
// apart from the storage functions, which take the storage object; loads in node.
(function (root) {
  'use strict';

  const NOTES_KEY_PREFIX = 'nymra.journal.notes.';

  // `sent` is the text the journal operations already have. The piece is what was typed
  // after it; when the sent text itself was edited, nothing is cut at its old length:
  // {piece: '', edited: true} tells the caller to say so.
  function pieceToSend(text, sent) {
    const t = typeof text === 'string' ? text : '';
    const s = typeof sent === 'string' ? sent : '';
    if (t.startsWith(s)) return { piece: t.slice(s.length), edited: false };
    return { piece: '', edited: true };
  }

  function checkpointMark(clock) {
    return '\n\n— чекпоинт ' + clock + ' —\n';
  }

  // The facade answers {persisted: false} when it keeps nothing.
  function isPersisted(answer) {
    return !(answer && typeof answer === 'object' && answer.persisted === false);
  }

  // Notes are kept per character, under the document's own id; "default" is where notes
  // were kept before documents had one.
  const LEGACY_OWNER = 'default';

  function notesKey(characterUid) {
    return NOTES_KEY_PREFIX + (characterUid || LEGACY_OWNER);
  }

  // Moves the notes kept under "default" to the character that has just got its id (the one
  // that was loaded when they were typed). Returns false when the storage refused.
  function adoptLegacyNotes(storage, characterUid) {
    if (!characterUid) return true;
    try {
      const old = storage.getItem(notesKey(''));
      if (old === null) return true;
      if (storage.getItem(notesKey(characterUid)) === null) storage.setItem(notesKey(characterUid), old);
      storage.removeItem(notesKey(''));
      return true;
    } catch (_) {
      return false;
    }
  }

  // Forgets a character's notes on this device (the character is being deleted).
  function dropNotes(storage, characterUid) {
    try {
      storage.removeItem(notesKey(characterUid));
      return true;
    } catch (_) {
      return false;
    }
  }

  // {text, sent} kept on this device, or empty texts.
  function readNotes(storage, key) {
    try {
      const raw = storage && storage.getItem(key);
      const v = raw ? JSON.parse(raw) : null;
      if (v && typeof v.text === 'string') return { text: v.text, sent: typeof v.sent === 'string' ? v.sent : '' };
    } catch (_) { /* unreadable notes count as none */ }
    return { text: '', sent: '' };
  }

  // Returns false when the storage refused the write.
  function writeNotes(storage, key, notes) {
    try {
      if (!notes.text && !notes.sent) storage.removeItem(key);
      else storage.setItem(key, JSON.stringify({ text: notes.text, sent: notes.sent }));
      return true;
    } catch (_) {
      return false;
    }
  }

  const NymraJournalRules = { pieceToSend, checkpointMark, isPersisted, notesKey, adoptLegacyNotes, dropNotes, readNotes, writeNotes };
  root.NymraJournalRules = NymraJournalRules;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraJournalRules;
})(typeof window !== 'undefined' ? window : globalThis);
