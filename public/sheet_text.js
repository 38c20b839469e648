// Small text helpers shared by the pages: HTML escaping of document texts, the text of a
// failure (error object or the bridge's plain-text rejection) and the HH:MM clock.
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

  const NymraText = { escapeHtml, errorText, clockText };
  root.NymraText = NymraText;
  if (typeof root.escapeHtml !== 'function') root.escapeHtml = escapeHtml;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraText;
})(typeof window !== 'undefined' ? window : globalThis);
