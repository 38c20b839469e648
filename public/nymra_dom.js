// Small element builders shared by the spell and infusion blocks and dialogs. Texts always go
// in as text, never as markup.
(function (root) {
  'use strict';

  function el(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined && text !== null) node.textContent = String(text);
    return node;
  }

  function button(className, text, attrs) {
    const b = el('button', className, text);
    b.type = 'button';
    for (const [k, v] of Object.entries(attrs || {})) b.setAttribute(k, v);
    return b;
  }

  const NymraDom = { el, button };

  root.NymraDom = NymraDom;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraDom;
})(typeof window !== 'undefined' ? window : globalThis);
