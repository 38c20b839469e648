// Languages and proficiencies as five editable lists of chips: each value shown in Russian
// when the dictionary knows it, removed with its cross, added through an inline field.
(function (root) {
  'use strict';

  const LANGUAGE_FORMS = ['язык', 'языка', 'языков'];
  const PROFICIENCY_FORMS = ['владение', 'владения', 'владений'];
  const LISTS = [
    { id: 'languages-chips', dict: 'LANGUAGES_RU', block: 'languages', forms: LANGUAGE_FORMS },
    { id: 'armor-chips', dict: 'ARMOR_PROF_RU', block: 'proficiencies', category: 'armor', forms: PROFICIENCY_FORMS },
    { id: 'weapons-chips', dict: 'WEAPON_PROF_RU', block: 'proficiencies', category: 'weapons', forms: PROFICIENCY_FORMS },
    { id: 'tools-chips', dict: 'TOOLS_RU', block: 'proficiencies', category: 'tools', forms: PROFICIENCY_FORMS },
    { id: 'vehicles-chips', dict: 'TOOLS_RU', block: 'proficiencies', category: 'vehicles', forms: PROFICIENCY_FORMS },
  ];
  const Bounded = root.NymraBoundedLists;

  const text = (v) => (v === null || v === undefined ? '' : String(v));

  // The dictionary's own entry for exactly this value, else the value as stored.
  function display(dictName, value) {
    const i18n = root.NymraI18nDnd;
    const dict = i18n && i18n[dictName];
    if (!i18n || typeof i18n.t !== 'function' || !dict) return text(value);
    return text(i18n.t(value, dict, text(value)));
  }

  function storedList(doc, spec) {
    if (!doc) return [];
    if (!spec.category) return Array.isArray(doc.languages) ? doc.languages : [];
    const p = doc.proficiencies;
    return p && typeof p === 'object' && Array.isArray(p[spec.category]) ? p[spec.category] : [];
  }

  // The list to change, made when missing (only this list: the other categories stay as stored,
  // absent ones absent).
  function listToChange(doc, spec) {
    const Patch = root.NymraDocumentPatch;
    const path = spec.category ? ['proficiencies', spec.category] : ['languages'];
    if (!Array.isArray(Patch.getPath(doc, path))) Patch.setPath(doc, path, []);
    return Patch.getPath(doc, path);
  }

  // A stored value as the chips tell values apart: a text by itself, anything else by its JSON.
  const valueKey = (v) => (typeof v === 'string' ? 's' + v : 'j' + JSON.stringify(v));

  // The chips a stored list shows: each value once, with the place of its first copy in the
  // list, for the first values up to the bound; `count` is how many values are stored.
  function shownChips(list) {
    const stored = Array.isArray(list) ? list : [];
    const values = Bounded.distinct(stored.map((value, index) => ({ value, index })), (e) => valueKey(e.value));
    return { chips: Bounded.firstRows(values), count: values.length };
  }

  // One chip a value (a value stored more than once shows once), for the first values up to
  // the bound (a ⚠ line says how many are stored beyond); the chips are put in at once.
  function renderChips(container, list, show, forms) {
    container.querySelectorAll('.chip, .list-bound').forEach((chip) => chip.remove());
    const add = container.querySelector('.chip-add');
    const shown = shownChips(list);
    const chips = document.createDocumentFragment();
    shown.chips.forEach(({ value, index }) => {
      const chip = document.createElement('span');
      chip.className = 'chip chip--accent chip--editable';
      chip.dataset.index = String(index);
      const label = document.createElement('span');
      label.className = 'chip__text';
      label.textContent = show(value);
      const del = document.createElement('button');
      del.type = 'button';
      del.className = 'chip__del';
      del.textContent = '×';
      del.setAttribute('aria-label', 'Удалить');
      chip.append(label, del);
      chips.append(chip);
    });
    const over = Bounded.overflowLine(shown.count, forms || PROFICIENCY_FORMS);
    if (over) {
      const line = document.createElement('span');
      line.className = 'list-bound';
      line.textContent = over;
      chips.append(line);
    }
    container.insertBefore(chips, add);
  }

  // Takes every entry with the key out of the list, in place and in one pass.
  function removeCopies(list, key) {
    let kept = 0;
    for (const value of list) if (valueKey(value) !== key) list[kept++] = value;
    list.length = kept;
  }

  const drawOne = (sheet, spec) => {
    const container = document.getElementById(spec.id);
    if (container) renderChips(container, storedList(sheet.base, spec), (v) => display(spec.dict, v), spec.forms);
  };

  function bindChipsEditor(sheet, spec) {
    const container = document.getElementById(spec.id);
    if (!container) return;
    const add = container.querySelector('.chip-add');
    // A press on a chip's cross keeps the focus in a field being typed: otherwise its blur
    // commits it and redraws the chips, and the pressed cross is gone before the click.
    container.addEventListener('mousedown', (event) => {
      if (event.target.closest('.chip__del') && container.querySelector('.chips__input')) event.preventDefault();
    });
    container.addEventListener('click', (event) => {
      const del = event.target.closest('.chip__del');
      if (del) {
        const index = Number(del.closest('.chip').dataset.index);
        // The document is read again here: the autosave replaces it after every write. The
        // chip stands for every copy of its value, and they all go.
        const list = listToChange(sheet.base, spec);
        if (index >= 0 && index < list.length) removeCopies(list, valueKey(list[index]));
        drawOne(sheet, spec);
        sheet.queueSave();
        return;
      }
      if (!event.target.closest('.chip-add')) return;
      const open = container.querySelector('.chips__input');
      if (open) open.blur(); // commits it and removes it
      if (container.querySelector('.chips__input')) return;
      const field = document.createElement('input');
      field.type = 'text';
      field.className = 'chips__input';
      field.placeholder = '…';
      let done = false;
      const finish = (keep) => {
        if (done) return;
        done = true;
        const value = field.value.trim();
        field.remove();
        if (!keep || !value) return;
        listToChange(sheet.base, spec).push(value);
        drawOne(sheet, spec);
        sheet.queueSave();
      };
      field.addEventListener('keydown', (e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          field.blur();
        } else if (e.key === 'Escape') {
          e.preventDefault();
          finish(false);
        }
      });
      field.addEventListener('blur', () => finish(true));
      container.insertBefore(field, add);
      field.focus();
    });
  }

  const drawBlock = (block) => (sheet) => LISTS.filter((s) => s.block === block).forEach((s) => drawOne(sheet, s));
  // The chips of the block's lists as drawn, as a text: the chips' own edits change the
  // stored lists in place.
  const drawsFromBlock = (block) => (sheet) => [JSON.stringify(LISTS.filter((s) => s.block === block)
    .map((s) => shownChips(storedList(sheet.base, s))))];
  const wireBlock = (block) => (sheet) => LISTS.filter((s) => s.block === block).forEach((s) => bindChipsEditor(sheet, s));

  const NymraSheetChips = { LISTS, display, renderChips };
  root.NymraSheetChips = NymraSheetChips;
  const blocks = (root.NymraSheetBlocks = root.NymraSheetBlocks || []);
  blocks.push({ name: 'languages', draw: drawBlock('languages'), drawsFrom: drawsFromBlock('languages'), wire: wireBlock('languages') });
  blocks.push({ name: 'proficiencies', draw: drawBlock('proficiencies'), drawsFrom: drawsFromBlock('proficiencies'), wire: wireBlock('proficiencies') });
})(window);
