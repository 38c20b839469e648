// The one element builder of the pages (the sheet's blocks, the wizard, the spell and infusion
// catalogues). Texts always go in as text, never as markup.
//
// el(tag, attrs, ...children): `attrs` is an object of attributes, or a class name as a text.
//   class → the class name; text → the text; dataset → data-* members; on<event> with a
//   function → a listener; html → markup the caller built from escaped parts only; true → an
//   empty attribute; null, undefined and false → left out. Children are nodes or texts
//   (numbers as text; arrays flattened; null and false skipped).
// button(className, text, attrs): a button of type "button".
(function (root) {
  'use strict';

  function setAttr(node, k, v) {
    if (v === null || v === undefined || v === false) return;
    if (k === 'class') node.className = v;
    else if (k === 'text') node.textContent = String(v);
    else if (k === 'html') node.innerHTML = v;
    else if (k === 'dataset') Object.assign(node.dataset, v);
    else if (k.startsWith('on') && typeof v === 'function') node.addEventListener(k.slice(2), v);
    else node.setAttribute(k, v === true ? '' : String(v));
  }

  function append(node, child) {
    if (child === null || child === undefined || child === false) return;
    if (Array.isArray(child)) {
      for (const c of child) append(node, c);
      return;
    }
    node.append(typeof child === 'object' ? child : String(child));
  }

  function el(tag, attrs, ...children) {
    const node = root.document.createElement(tag);
    if (typeof attrs === 'string') {
      if (attrs) node.className = attrs;
    } else if (attrs) {
      for (const k in attrs) setAttr(node, k, attrs[k]);
    }
    for (const child of children) append(node, child);
    return node;
  }

  function button(className, text, attrs) {
    const b = el('button', Object.assign({ type: 'button', class: className || null }, attrs), text);
    return b;
  }

  const NymraDom = { el, button };

  root.NymraDom = NymraDom;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraDom;
})(typeof window !== 'undefined' ? window : globalThis);
