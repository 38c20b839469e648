// Small helpers the sheet's blocks share: building elements (texts always as text), the
// in-place number editor and the line that says why a typed value was refused, rolls into the
// dice tray, and committing open editors before the page goes away.
(function (root) {
  'use strict';

  // el('div', {class: 'x', 'data-a': 1}, child, 'text', …): the pages' one element builder.
  const el = root.NymraDom.el;

  const openEditors = new Set();

  // Replaces `host`'s content with a number field holding `value`, focused and selected. The
  // field is a text field, so the reader gets what was typed, letters included.
  // Enter or leaving the field commits once; Escape cancels and the blur that follows does
  // not commit. `onDone(committed, text)` runs exactly once.
  function editNumber(host, options) {
    const o = options || {};
    const input = el('input', {
      type: 'text', inputmode: 'numeric', autocomplete: 'off', class: 'inline-edit', 'aria-label': o.label,
    });
    input.value = String(o.value);
    let finished = false;
    const editor = {
      input,
      finish(commit) {
        if (finished) return;
        finished = true;
        input.setAttribute('data-done', '');
        openEditors.delete(editor);
        o.onDone(commit, input.value);
      },
    };
    input.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') { event.preventDefault(); editor.finish(true); }
      else if (event.key === 'Escape') { event.preventDefault(); event.stopPropagation(); editor.finish(false); }
    });
    input.addEventListener('blur', () => editor.finish(true));
    input.addEventListener('click', (event) => event.stopPropagation());
    host.replaceChildren(input);
    openEditors.add(editor);
    input.focus();
    input.select();
    return editor;
  }

  // A shown number whose stored value does not count as written (out of its bounds, or no
  // number): the class `stored-bound` puts ⚠ before it and the reason becomes its tooltip
  // (appended to a tooltip of its own by whoever draws that). Without a warning both go.
  function markStored(element, warning) {
    if (!element) return;
    const ownTip = element.hasAttribute('data-tip') && !element.hasAttribute('data-stored-tip');
    element.classList.toggle('stored-bound', !!warning);
    if (warning) {
      element.setAttribute('data-stored-warning', warning);
      if (ownTip) return;
      element.setAttribute('data-tip', warning);
      element.setAttribute('data-tip-variant', 'warn');
      element.setAttribute('data-stored-tip', '');
      return;
    }
    element.removeAttribute('data-stored-warning');
    if (!element.hasAttribute('data-stored-tip')) return;
    for (const name of ['data-tip', 'data-tip-variant', 'data-stored-tip']) element.removeAttribute(name);
  }

  // The refusal line at the foot of the window: a new message replaces the old one, and each
  // goes away after REFUSAL_MS or with the next accepted value.
  const REFUSAL_MS = 6000;
  let refusalTimer = null;
  function sayRefused(message) {
    const line = root.document.getElementById('input-refusal');
    if (!line) return;
    clearTimeout(refusalTimer);
    line.textContent = message ? '⚠ ' + message : '';
    line.hidden = !message;
    if (message) refusalTimer = setTimeout(() => sayRefused(null), REFUSAL_MS);
  }

  // A reader's answer at a field: the value, or null after the refusal was said.
  function accepted(read) {
    sayRefused(read.error || null);
    return read.error ? null : read;
  }

  // Before the page goes: every open editor commits, and a focused header field (the name,
  // the experience) gets its blur, which commits it.
  function commitOpenEditors() {
    for (const editor of Array.from(openEditors)) editor.finish(true);
    const active = root.document.activeElement;
    if (active && active !== root.document.body && active.closest && active.closest('.topbar, .sheet') && typeof active.blur === 'function') {
      active.blur();
    }
  }

  function isEditing(node) {
    return !!node && !!node.querySelector('input.inline-edit:not([data-done])');
  }

  // Puts an entry into the dice tray; d20 rolls first pass the inspiration check.
  function queueRoll(entry, withInspiration) {
    const tray = root.NymraDiceTray.DiceTray;
    if (withInspiration) root.NymraCombatDice.maybeApplyInspiration(entry);
    tray.add(entry);
    return true;
  }

  function flash(node, cls, ms) {
    node.classList.remove('flash-good', 'flash-bad');
    void node.offsetWidth; // restart the animation on every click
    node.classList.add(cls);
    clearTimeout(node._flashTimer);
    node._flashTimer = setTimeout(() => node.classList.remove(cls), ms);
  }

  function ensureObject(parent, key, fresh) {
    const v = parent[key];
    if (!v || typeof v !== 'object' || Array.isArray(v)) parent[key] = fresh ? fresh() : {};
    return parent[key];
  }

  // The concentration banner: a bold head and a rest line, hidden again after 8 s; a new
  // banner replaces the old one and its timer.
  let bannerTimer = null;
  function showBanner(head, ...rest) {
    const banner = root.document.getElementById('conc-banner');
    if (!banner) return;
    banner.replaceChildren(el('b', {}, head), ...rest);
    banner.classList.add('show');
    clearTimeout(bannerTimer);
    bannerTimer = setTimeout(hideBanner, 8000);
  }
  function hideBanner() {
    clearTimeout(bannerTimer);
    bannerTimer = null;
    const banner = root.document.getElementById('conc-banner');
    if (banner) banner.classList.remove('show');
  }

  // The infusion list once the spells block has loaded it (artificers only), else null.
  function loadedInfusions() {
    const list = root.NymraSpellsBlock.allInfusions();
    return Array.isArray(list) ? list : null;
  }

  // One click handler on a container of `play.html`: `handler(match, event)` runs for clicks
  // inside an element of the container that matches `selector`. Answers the container.
  function delegate(id, selector, handler) {
    const box = root.document.getElementById(id);
    if (!box) return null;
    box.addEventListener('click', (event) => {
      const match = event.target instanceof root.Element ? event.target.closest(selector) : null;
      if (match && box.contains(match)) handler(match, event);
    });
    return box;
  }

  const NymraSheetDom = {
    el, delegate, showBanner, hideBanner, loadedInfusions, editNumber, sayRefused, accepted, markStored, commitOpenEditors, isEditing, queueRoll, flash, ensureObject,
  };
  root.NymraSheetDom = NymraSheetDom;
})(window);
