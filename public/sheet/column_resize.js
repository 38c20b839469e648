// The two drag handles between the sheet's three columns: widths are clamped so that every
// column keeps room, applied as the root's --col-left-w / --col-right-w, and stored under
// "nymra.layout.cols" when a drag ends. `clampColumnWidths` is pure and loads in node.
(function (root) {
  'use strict';

  const MIN_COL = 220;
  const DEFAULT_LEFT = 280;
  const DEFAULT_RIGHT = 320;
  const STORE_KEY = 'nymra.layout.cols';
  const HANDLES_PX = 12; // the two 6 px handles between the columns

  const isNum = (v) => typeof v === 'number' && Number.isFinite(v);

  function clampColumnWidths(widths, viewport) {
    if (widths === null || widths === undefined) return null;
    const w = isNum(viewport) ? viewport : 1280;
    let left = isNum(widths.left) ? widths.left : DEFAULT_LEFT;
    let right = isNum(widths.right) ? widths.right : DEFAULT_RIGHT;
    const most = Math.max(MIN_COL, Math.floor(w / 2));
    left = Math.min(left, most);
    right = Math.min(right, most);
    if (w >= 3 * MIN_COL) {
      left = Math.max(left, MIN_COL);
      right = Math.max(right, MIN_COL);
      const excess = left + right - (w - MIN_COL);
      if (excess > 0) {
        if (left >= right) left = Math.max(MIN_COL, left - excess);
        else right = Math.max(MIN_COL, right - excess);
      }
    } else {
      left = Math.max(0, left);
      right = Math.max(0, right);
      if (left + right > w) {
        const scale = w / (left + right);
        left = Math.floor(left * scale);
        right = Math.floor(right * scale);
      }
    }
    return { left, right };
  }

  // The stored widths, or null when missing or not {left: number, right: number}.
  function parseStored(text) {
    try {
      const v = JSON.parse(text);
      return v && typeof v === 'object' && !Array.isArray(v) && isNum(v.left) && isNum(v.right) ? { left: v.left, right: v.right } : null;
    } catch (_) {
      return null;
    }
  }

  function bindColumnResize() {
    const doc = root.document;
    const storage = (() => { try { return root.localStorage; } catch (_) { return null; } })();
    let current = null;
    // The columns share the window's width less the handles, so the centre keeps its 220 px.
    const room = () => root.innerWidth - HANDLES_PX;
    const apply = () => {
      if (!current) return;
      doc.documentElement.style.setProperty('--col-left-w', current.left + 'px');
      doc.documentElement.style.setProperty('--col-right-w', current.right + 'px');
    };
    let stored = null;
    try { stored = storage ? parseStored(storage.getItem(STORE_KEY)) : null; } catch (_) { stored = null; }
    let chosen = stored;
    current = clampColumnWidths(stored, room());
    apply();

    const measure = (id, fallback) => {
      const el = doc.getElementById(id);
      return el ? Math.round(el.getBoundingClientRect().width) : fallback;
    };
    const handles = [['col-handle-left', 'left'], ['col-handle-right', 'right']];
    for (const [id, side] of handles) {
      const handle = doc.getElementById(id);
      if (!handle) continue;
      let drag = null;
      handle.addEventListener('pointerdown', (event) => {
        if (!current) current = clampColumnWidths({ left: measure('col-left', DEFAULT_LEFT), right: measure('col-right', DEFAULT_RIGHT) }, room());
        drag = { x: event.clientX, left: current.left, right: current.right };
        try { handle.setPointerCapture(event.pointerId); } catch (_) { /* a synthetic pointer */ }
        event.preventDefault();
      });
      handle.addEventListener('pointermove', (event) => {
        if (!drag) return;
        const dx = event.clientX - drag.x;
        const next = side === 'left' ? { left: drag.left + dx, right: drag.right } : { left: drag.left, right: drag.right - dx };
        current = clampColumnWidths(next, room());
        apply();
      });
      const end = () => {
        if (!drag) return;
        drag = null;
        chosen = current;
        try { storage.setItem(STORE_KEY, JSON.stringify(current)); } catch (_) { /* the layout still works */ }
      };
      handle.addEventListener('pointerup', end);
      handle.addEventListener('pointercancel', end);
    }
    // A smaller window narrows the columns for as long as it lasts; the stored choice is
    // what a larger window returns to.
    root.addEventListener('resize', () => {
      if (!current) return;
      current = clampColumnWidths(chosen || current, room());
      apply();
    });
  }

  const NymraColumnResize = { clampColumnWidths, bindColumnResize, parseStored, MIN_COL, DEFAULT_LEFT, DEFAULT_RIGHT, STORE_KEY };
  root.NymraColumnResize = NymraColumnResize;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraColumnResize;
})(typeof window !== 'undefined' ? window : globalThis);
