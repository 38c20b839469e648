// Themed tooltips for every element with `data-tip` (plain text) or `data-tip-html`
// (markup that its author has escaped); `data-tip-variant="warn"` picks the warning look.
(function (root) {
  const GAP = 8;
  const MARGIN = 4;
  let counter = 0;
  let tip = null;
  let anchor = null;
  let installed = false;

  function anchorOf(target) {
    if (!target || typeof target.closest !== 'function') return null;
    return target.closest('[data-tip], [data-tip-html]');
  }

  function hide() {
    if (tip) tip.remove();
    if (anchor) anchor.removeAttribute('aria-describedby');
    tip = null;
    anchor = null;
  }

  function place(el, rect) {
    const width = el.offsetWidth;
    const height = el.offsetHeight;
    let top = rect.top - height - GAP;
    if (top < MARGIN) top = rect.bottom + GAP;
    let left = rect.left + rect.width / 2 - width / 2;
    if (left < MARGIN) left = MARGIN;
    if (left + width > root.innerWidth - MARGIN) left = root.innerWidth - width - MARGIN;
    el.style.top = top + 'px';
    el.style.left = left + 'px';
  }

  function show(target) {
    const html = target.getAttribute('data-tip-html') || '';
    const text = target.getAttribute('data-tip') || '';
    if (!html && !text) return;
    hide();
    const doc = root.document;
    const el = doc.createElement('div');
    counter += 1;
    el.id = 'nymra-tooltip-' + counter;
    el.className = 'nymra-tooltip' + (target.getAttribute('data-tip-variant') === 'warn' ? ' nymra-tooltip--warn' : '');
    el.setAttribute('role', 'tooltip');
    if (html) el.innerHTML = html;
    else el.textContent = text;
    el.style.position = 'fixed';
    el.style.top = '0px';
    el.style.left = '0px';
    doc.body.append(el);
    target.setAttribute('aria-describedby', el.id);
    tip = el;
    anchor = target;
    place(el, target.getBoundingClientRect());
  }

  function init() {
    if (installed) return;
    installed = true;
    const doc = root.document;
    doc.addEventListener('pointerover', (event) => {
      if (anchor && !anchor.isConnected) hide(); // its block was redrawn under the pointer
      const a = anchorOf(event.target);
      if (a && a !== anchor) show(a);
    });
    doc.addEventListener('pointerout', (event) => {
      const a = anchorOf(event.target);
      if (!a) return;
      if (event.relatedTarget && a.contains(event.relatedTarget)) return;
      hide();
    });
    doc.addEventListener('focusin', (event) => {
      const a = anchorOf(event.target);
      if (a) show(a);
    });
    doc.addEventListener('focusout', (event) => {
      if (anchorOf(event.target)) hide();
    });
    // A click acts on the anchor (it may open a dialog): its tooltip must not stay over what
    // the click opened. The pointer or the focus brings it back when they next reach an anchor.
    doc.addEventListener('click', hide, true);
    doc.addEventListener('scroll', hide, true);
    doc.addEventListener('keydown', (event) => { if (event.key === 'Escape') hide(); });
  }

  const NymraTooltip = { init, hide };
  root.NymraTooltip = NymraTooltip;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraTooltip;
})(typeof window !== 'undefined' ? window : globalThis);
