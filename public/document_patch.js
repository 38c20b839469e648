// The one way the sheet writes into the stored character document: a writer names the path it
// changes and the value, and nothing else of the document is touched. A document may come from
// the sheet, an older version or a file written by hand, so every value the player did not
// edit (of whatever type, out of bounds or not) stays as it is stored, and an absent one stays
// absent. Pure helpers; loads in node too.
(function (root) {
  'use strict';

  const isWalkable = (v) => v !== null && typeof v === 'object';
  const own = (o, k) => Object.prototype.hasOwnProperty.call(o, k);
  // Whether a value can hold the member `key`: an object, or an array for an index (a JSON
  // array keeps no named member).
  const holds = (v, key) => isWalkable(v) && (!Array.isArray(v) || /^\d+$/.test(key));
  const keysOf = (path) => (Array.isArray(path) ? path.map(String) : String(path).split('.'));

  // The value at a path (dotted text or a list of keys); undefined as soon as a step finds
  // nothing. Only a node's own members count.
  function getPath(doc, path) {
    let node = doc;
    for (const key of keysOf(path)) {
      if (!isWalkable(node) || !own(node, key)) return undefined;
      node = node[key];
    }
    return node;
  }

  // Sets the value at a path in place; a missing step, or one that holds no object, becomes a
  // new object (the player's edit needs a place). Answers the document.
  function setPath(doc, path, value) {
    const keys = keysOf(path);
    let node = doc;
    keys.slice(0, -1).forEach((key, i) => {
      if (!own(node, key) || !holds(node[key], keys[i + 1])) node[key] = {};
      node = node[key];
    });
    node[keys[keys.length - 1]] = value;
    return doc;
  }

  // A new document with the value at the path: the objects along the path are shallow copies
  // (arrays stay arrays), every other member is the very value it was.
  function withPath(doc, path, value) {
    const keys = keysOf(path);
    const step = (node, i) => {
      const key = keys[i];
      const copy = !holds(node, key) ? {} : Array.isArray(node) ? node.slice() : Object.assign({}, node);
      copy[key] = i === keys.length - 1 ? value : step(own(copy, key) ? copy[key] : undefined, i + 1);
      return copy;
    };
    return step(doc, 0);
  }

  // Whether two values hold the same data (JSON's view: members in any order, no functions).
  function same(a, b) {
    if (a === b) return true;
    if (!isWalkable(a) || !isWalkable(b) || Array.isArray(a) !== Array.isArray(b)) return false;
    const ka = Object.keys(a);
    if (ka.length !== Object.keys(b).length) return false;
    return ka.every((k) => own(b, k) && same(a[k], b[k]));
  }

  const NymraDocumentPatch = { getPath, setPath, withPath, same };
  root.NymraDocumentPatch = NymraDocumentPatch;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraDocumentPatch;
})(typeof window !== 'undefined' ? window : globalThis);
