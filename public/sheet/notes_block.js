// The sheet's markdown fields (personality texts and the character notes): each element of
// class md-field names a dotted path into the document; a click turns its formatted view
// into a growing text area, and leaving the area writes a changed value back.
(function (root) {
  'use strict';

  const Md = root.NymraMarkdown;
  const { accepted } = root.NymraSheetDom;
  // A number note (the age): whole years, far past the longest life of the playable races.
  const MAX_NUMBER_NOTE = 9999;
  const esc = root.NymraText.escapeHtml;
  const fields = []; // {el, path, number, view, area, shown}

  function autoResize(area) {
    area.style.height = 'auto';
    area.style.height = (area.scrollHeight + 2) + 'px';
  }

  function refresh(sheet, f) {
    const value = root.NymraDocumentPatch.getPath(sheet.base, f.path);
    // A stored number counts within the field's bounds, marked when it does not as stored;
    // a stored text that is no number stays as written (marked too).
    const read = f.number ? readNote(value, f.label) : { value, warning: null };
    const shown = read.warning && typeof read.value === 'number' ? String(read.value) : Md.fieldText(value);
    // A note drawn as it is stays: an edit elsewhere does not lay out a long text again.
    const drawn = [value === null || value === undefined ? '' : typeof value, read.warning || '', shown].join(':');
    if (f.drawn === drawn && f.area.value === shown) return;
    f.drawn = drawn;
    f.shown = shown;
    f.area.value = f.shown;
    if (!f.number) {
      f.view.innerHTML = Md.renderMarkdown(value);
    } else if (value === null || value === undefined || f.shown === '') {
      f.view.innerHTML = '<span class="muted">—</span>';
    } else {
      f.view.innerHTML = esc(f.shown) + (f.path === 'identity.age' ? ' лет' : '');
    }
    root.NymraSheetDom.markStored(f.view, read.warning);
  }

  const NOTE_BOUNDS = { min: 0, max: MAX_NUMBER_NOTE };
  const readNote = (value, label) => root.NymraInput.readStored(value, Object.assign({ label, fallback: null }, NOTE_BOUNDS));

  function showView(f) {
    f.area.hidden = true;
    f.view.hidden = false;
  }

  // Whether a pointer button is held: a blur that comes from pressing on another note must
  // not move the page under the pointer before the click lands.
  let pressed = false;
  const release = () => { pressed = false; };
  document.addEventListener('pointerdown', () => { pressed = true; }, true);
  document.addEventListener('pointerup', release, true);
  document.addEventListener('pointercancel', release, true);

  // Runs `swap` now, or, while the pointer is held, once the click that follows the release
  // has been handled.
  function afterPress(swap) {
    if (!pressed) { swap(); return; }
    const done = () => {
      document.removeEventListener('pointerup', done, true);
      document.removeEventListener('pointercancel', done, true);
      setTimeout(swap, 0);
    };
    document.addEventListener('pointerup', done, true);
    document.addEventListener('pointercancel', done, true);
  }

  // Writes only what changed, so merely opening a note adds nothing to the document.
  function commit(sheet, f) {
    if (f.area.hidden) return;
    const typed = f.area.value;
    if (typed !== f.shown) {
      // A refused number leaves the stored one; the refusal line says why.
      const read = f.number
        ? accepted(root.NymraInput.readNumber(typed, Object.assign({ label: f.label, blank: 0, example: 30 }, NOTE_BOUNDS)))
        : { value: typed };
      if (read) {
        root.NymraDocumentPatch.setPath(sheet.base, f.path, read.value);
        sheet.queueSave();
      }
    }
    refresh(sheet, f);
    // The value is written now; the text area gives way to the view after the click.
    afterPress(() => { if (document.activeElement !== f.area) showView(f); });
  }

  function build(sheet, el) {
    const f = { el, path: el.dataset.mdPath, number: el.dataset.mdType === 'number', shown: '' };
    const head = el.parentNode && el.parentNode.querySelector('.widget__label');
    f.label = head ? head.textContent : '';
    f.view = document.createElement('div');
    f.view.className = 'md-field__view';
    f.area = document.createElement('textarea');
    f.area.className = 'md-field__edit';
    f.area.hidden = true;
    if (f.number) {
      f.area.rows = 1;
      f.area.setAttribute('inputmode', 'numeric');
    }
    el.replaceChildren(f.view, f.area);
    f.view.addEventListener('click', () => {
      f.view.hidden = true;
      f.area.hidden = false;
      autoResize(f.area);
      f.area.focus();
      f.area.setSelectionRange(f.area.value.length, f.area.value.length);
    });
    f.area.addEventListener('input', () => autoResize(f.area));
    f.area.addEventListener('blur', () => commit(sheet, f));
    f.area.addEventListener('keydown', (event) => {
      if (event.key === 'Enter' && f.number) {
        event.preventDefault();
        f.area.blur();
      } else if (event.key === 'Escape') {
        // Back to the view; the stored value stays as it is.
        event.preventDefault();
        refresh(sheet, f);
        showView(f);
        f.area.blur();
      }
    });
    fields.push(f);
    refresh(sheet, f);
  }

  function wire(sheet) {
    document.querySelectorAll('.md-field[data-md-path]').forEach((el) => build(sheet, el));
  }

  // Fields in use keep what is being typed.
  function draw(sheet) {
    for (const f of fields) if (f.area.hidden) refresh(sheet, f);
  }

  const NymraSheetNotes = { draw, wire, autoResize };
  root.NymraSheetNotes = NymraSheetNotes;
  (root.NymraSheetBlocks = root.NymraSheetBlocks || []).push({ name: 'markdown', draw, wire });
})(window);
