// The notes' small markdown: headings, bulleted lists, bold, italic and inline code, every
// line its own paragraph, no links and no images. Text is escaped before any rule applies,
// so nothing typed ever becomes markup.
(function (root) {
  'use strict';

  const escapeHtml = (root.NymraText || (typeof require === 'function' ? require('../sheet_text.js') : null)).escapeHtml;
  const Bounded = root.NymraBoundedLists || (typeof require === 'function' ? require('./bounded_lists.js') : null);

  // A stored value as the text a field shows and edits: numbers and other values as text.
  function fieldText(value) {
    if (value === null || value === undefined) return '';
    if (typeof value === 'string') return value;
    if (typeof value === 'object') {
      try { return JSON.stringify(value); } catch (_) { return String(value); }
    }
    return String(value);
  }

  function inlineMd(escaped) {
    return String(escaped)
      .replace(/\*\*([^*\n]+)\*\*/g, '<strong>$1</strong>')
      .replace(/(^|[^*])\*([^*\n]+)\*(?!\*)/g, '$1<em>$2</em>')
      .replace(/`([^`\n]+)`/g, '<code>$1</code>');
  }

  const HEADINGS = [['### ', 'h4'], ['## ', 'h3'], ['# ', 'h2']];

  function renderMarkdown(value) {
    const source = fieldText(value);
    if (!source.trim()) return '';
    const out = [];
    let inList = false;
    const closeList = () => {
      if (inList) out.push('</ul>');
      inList = false;
    };
    const inline = (t) => inlineMd(escapeHtml(t));
    for (const raw of source.split('\n')) {
      // trimEnd, not /\s+$/: the pattern tries every run of spaces inside the line to its
      // end, in time that grows with the square of the line.
      const line = raw.trimEnd();
      const heading = HEADINGS.find(([mark]) => line.startsWith(mark) && line.length > mark.length);
      if (heading) {
        closeList();
        out.push('<' + heading[1] + '>' + inline(line.slice(heading[0].length)) + '</' + heading[1] + '>');
      } else if (/^[-*] ./.test(line)) {
        if (!inList) out.push('<ul>');
        inList = true;
        out.push('<li>' + inline(line.slice(2)) + '</li>');
      } else if (line === '') {
        closeList();
      } else {
        closeList();
        out.push('<p>' + inline(line) + '</p>');
      }
    }
    closeList();
    // One long word of a stored text (no spaces) would be laid out in time far past its
    // length: it gets break chances.
    return Bounded.breakLongWords(out.join(''));
  }

  const NymraMarkdown = { renderMarkdown, inlineMd, fieldText };
  root.NymraMarkdown = NymraMarkdown;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraMarkdown;
})(typeof window !== 'undefined' ? window : globalThis);
