// Small text helpers shared by the pages: HTML escaping of document texts, the text of a
// failure (error object or the bridge's plain-text rejection), the HH:MM clock and the name a
// class entry's subclass goes by.
(function (root) {
  const ENTITIES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

  // Every text from the document or the store that goes into markup passes through this.
  function escapeHtml(value) {
    if (value === null || value === undefined) return '';
    return String(value).replace(/[&<>"']/g, (c) => ENTITIES[c]);
  }

  // The message of an error object, or the rejection itself when it is a plain text.
  function errorText(failure) {
    if (typeof failure === 'string') return failure;
    if (failure && typeof failure.message === 'string' && failure.message) return failure.message;
    if (failure === null || failure === undefined) return 'неизвестная ошибка';
    try {
      const text = typeof failure === 'object' ? JSON.stringify(failure) : String(failure);
      return text && text !== '{}' ? text : String(failure);
    } catch (_) {
      return String(failure);
    }
  }

  // Local time as two-digit hours and minutes joined by ":" (09:05).
  function clockText(date) {
    const d = date || new Date();
    return String(d.getHours()).padStart(2, '0') + ':' + String(d.getMinutes()).padStart(2, '0');
  }

  // The subclass of a class entry as players read it: the reference class's name for it, with
  // the land of a Circle of the Land ("Круг земли (Лес)"); the stored id when the reference
  // lacks it. `srdClass`: the class's record of the classes area, or null.
  function subclassName(entry, srdClass) {
    const subs = srdClass && Array.isArray(srdClass.subclasses) ? srdClass.subclasses : [];
    const sub = subs.find((s) => s && s.id === entry.subclass) || null;
    const name = (sub && sub.name_ru) || String(entry.subclass);
    if (!entry.land) return name;
    const land = sub && Array.isArray(sub.lands) ? sub.lands.find((l) => l && l.id === entry.land) : null;
    return name + ' (' + ((land && land.name_ru) || String(entry.land)) + ')';
  }

  const NymraText = { escapeHtml, errorText, clockText, subclassName };
  root.NymraText = NymraText;
  if (typeof root.escapeHtml !== 'function') root.escapeHtml = escapeHtml;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraText;
})(typeof window !== 'undefined' ? window : globalThis);
