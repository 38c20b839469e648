// What the sheet draws of a stored list or text, whatever its size: a document on disk may
// come from a hand-written file, with lists and texts no real character has. No list draws
// more than MAX_ROWS rows (a ⚠ line says how many are stored), a list of ids draws each id
// once, and a long text gets a break chance in every long run of letters, since the browsers
// lay out one unbroken word in time that grows faster than its length. Pure; loads in node.
(function (root) {
  'use strict';

  // Far past any real character (319 spells exist; a long campaign's gear is a few hundred).
  const MAX_ROWS = 1000;
  // A run of letters longer than this gets a break chance after every so many letters.
  const WORD_CHARS = 60;

  const plural = new Intl.PluralRules('ru');
  const grouped = (n) => String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ' ');

  // The first `max` entries of a stored list ([] for no list).
  function firstRows(list, max = MAX_ROWS) {
    if (!Array.isArray(list)) return [];
    return list.length > max ? list.slice(0, max) : list;
  }

  // The entries of a list, each key once (the first one kept), in time linear in its length.
  function distinct(list, keyOf = (v) => v) {
    if (!Array.isArray(list)) return [];
    const seen = new Set();
    const out = [];
    for (const entry of list) {
      const key = keyOf(entry);
      if (seen.has(key)) continue;
      seen.add(key);
      out.push(entry);
    }
    return out.length === list.length ? list : out;
  }

  // "⚠ В записи 100 000 атак, показаны первые 1 000." for a list longer than the bound, else
  // null. `forms`: the noun for the plural categories one, few and many (['атака', 'атаки',
  // 'атак']).
  function overflowLine(total, forms, max = MAX_ROWS) {
    if (!(total > max)) return null;
    const form = { one: 0, few: 1 }[plural.select(total)];
    return '⚠ В записи ' + grouped(total) + ' ' + forms[form === undefined ? 2 : form]
      + ', показаны первые ' + grouped(max) + '.';
  }

  // Markup (or plain text) with a <wbr> after every WORD_CHARS letters of a longer run; tags
  // and character references (&amp;) are never cut. One pass over the text.
  function breakLongWords(markup) {
    const source = String(markup);
    if (source.length <= WORD_CHARS) return source;
    let out = '';
    let run = 0; // letters since the last space, tag or break chance
    let from = 0;
    for (let i = 0; i < source.length; i++) {
      const c = source.charCodeAt(i);
      if (c === 60 /* < */) {
        const end = source.indexOf('>', i);
        if (end < 0) break;
        i = end;
        run = 0;
        continue;
      }
      if (c === 32 || c === 9 || c === 10 || c === 13) {
        run = 0;
        continue;
      }
      if (c === 38 /* & */) {
        // A reference is a few characters: look no further, so the pass stays linear.
        const end = source.slice(i, i + 10).indexOf(';');
        if (end > 0) i += end;
      }
      run += 1;
      if (run >= WORD_CHARS) {
        out += source.slice(from, i + 1) + '<wbr>';
        from = i + 1;
        run = 0;
      }
    }
    return from === 0 ? source : out + source.slice(from);
  }

  // Plain text as escaped markup with its break chances.
  function textMarkup(text, escapeHtml) {
    return breakLongWords(escapeHtml(text === null || text === undefined ? '' : String(text)));
  }

  const NymraBoundedLists = { MAX_ROWS, WORD_CHARS, firstRows, distinct, overflowLine, breakLongWords, textMarkup };
  root.NymraBoundedLists = NymraBoundedLists;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraBoundedLists;
})(typeof window !== 'undefined' ? window : globalThis);
