// The item editor (modal item-modal): one item with its weapon, armour or shield data, and
// name suggestions from the reference equipment that fill the item, asking before they
// overwrite data the player entered. The editor works on a copy; only "Сохранить" writes.
(function (root) {
  'use strict';

  const Rules = root.NymraItemRules;
  const Autofill = root.NymraItemAutofill;
  const esc = root.NymraText.escapeHtml;
  const AttackRules = root.NymraAttackRules;
  const ABILITIES = AttackRules.ABILITIES;
  const SLOT_CHOICES = [['', '— прочее —'], ['weapon', 'оружие'], ['armor', 'доспех'], ['shield', 'щит']];
  const ARMOR_TYPES = [['light', 'лёгкий (+ Лов)'], ['medium', 'средний (+ min(Лов, 2))'], ['heavy', 'тяжёлый (без Лов)']];

  let session = null; // {sheet, index, working, shown, query, suggestions, active, pending}

  const $ = (id) => document.getElementById(id);
  const text = (v) => (v === null || v === undefined ? '' : String(v));
  const abilityLabel = AttackRules.abilityLabel;

  const options = (pairs, selected) => pairs.map(([value, label]) => '<option value="' + esc(value) + '"'
    + (value === selected ? ' selected' : '') + '>' + esc(label) + '</option>').join('');
  const input = (field, label, value, extra) => '<label class="form-field">' + label
    + '<input type="text" data-field="' + field + '" value="' + esc(value) + '" autocomplete="off"' + (extra || '') + '></label>';
  const check = (field, label, on) => '<label class="form-check"><input type="checkbox" data-field="' + field + '"'
    + (on ? ' checked' : '') + '> ' + label + '</label>';

  function panelHtml(slot, record) {
    const r = record || {};
    if (slot === 'armor') {
      return '<h4 class="form-panel__title">Доспех</h4><div class="form-grid">'
        + input('ac_base', 'База КБ', text(r.ac_base), ' inputmode="numeric"')
        + '<label class="form-field">Тип<select data-field="type">' + options(ARMOR_TYPES, r.type) + '</select></label>'
        + input('dex_max', 'Макс ЛОВ (пусто = без лимита)', r.dex_max === null || r.dex_max === undefined ? '' : text(r.dex_max), ' inputmode="numeric" placeholder="—"')
        + '</div>';
    }
    if (slot === 'shield') {
      return '<h4 class="form-panel__title">Щит</h4><div class="form-grid">'
        + input('ac_bonus', 'Бонус к КБ', text(r.ac_bonus), ' inputmode="numeric"') + '</div>';
    }
    if (slot === 'weapon') {
      const abilities = ABILITIES.map((code) => [code, abilityLabel(code)]);
      return '<h4 class="form-panel__title">Оружие</h4><div class="form-grid">'
        + '<label class="form-field">Хар-ка<select data-field="ability">' + options(abilities, ABILITIES.includes(r.ability) ? r.ability : 'STR') + '</select></label>'
        + input('damage_dice', 'Кубики урона', text(r.damage_dice))
        + input('damage_type', 'Тип урона', text(r.damage_type))
        + input('range', 'Дальность', text(r.range))
        + input('attack_bonus_misc', 'Доп. атака', text(r.attack_bonus_misc), ' inputmode="numeric"')
        + input('damage_bonus_misc', 'Доп. урон', text(r.damage_bonus_misc), ' inputmode="numeric"')
        + check('proficient', 'Мастерство (БМ)', !!r.proficient)
        + check('damage_uses_ability', 'Урон + мод хар-ки', r.damage_uses_ability !== false)
        + input('properties', 'Свойства (через запятую)', (Array.isArray(r.properties) ? r.properties : []).map(text).join(', '))
        + '</div>';
    }
    return '';
  }

  function formHtml(item) {
    return '<label class="form-field form-field--wide">Название<span class="it-name-wrap">'
      + '<input id="it-name" type="text" value="' + esc(item.name) + '" autocomplete="off" role="combobox" aria-autocomplete="list" aria-controls="it-autofill-dropdown">'
      + '<div id="it-autofill-dropdown" class="it-autofill" role="listbox" hidden></div></span></label>'
      + '<label class="form-field">Количество<input id="it-qty" type="text" inputmode="numeric" value="' + esc(text(item.qty)) + '" autocomplete="off"></label>'
      + '<label class="form-field">Вес (фунты)<input id="it-weight" type="text" inputmode="decimal" value="' + esc(text(item.weight_lb)) + '" autocomplete="off"></label>'
      + '<label class="form-field">Слот<select id="it-slot">' + options(SLOT_CHOICES, item.slot || '') + '</select></label>'
      + '<div class="form-checks">'
      + '<label class="form-check"><input id="it-worn" type="checkbox"' + (item.worn ? ' checked' : '') + '> Надето</label>'
      + '<label class="form-check"><input id="it-magic" type="checkbox"' + (item.magic ? ' checked' : '') + '> Магич.</label>'
      + '<label class="form-check"><input id="it-attuned" type="checkbox"' + (item.attuned ? ' checked' : '') + '> Настройка</label>'
      + '</div>'
      + '<div id="it-panel" class="form-panel form-field--wide" data-slot="' + esc(item.slot || '') + '">' + panelHtml(item.slot, item[item.slot]) + '</div>'
      + '<label class="form-field form-field--wide">Заметки<textarea id="it-notes" rows="3">' + esc(item.notes) + '</textarea></label>'
      + '<p id="it-error" class="form-error form-field--wide" role="alert" hidden></p>';
  }

  function readPanel() {
    const values = {};
    const panel = $('it-panel');
    if (!panel) return values;
    panel.querySelectorAll('[data-field]').forEach((el) => {
      values[el.dataset.field] = el.type === 'checkbox' ? el.checked : el.value;
    });
    return values;
  }

  function readForm() {
    return {
      name: $('it-name').value,
      qty: $('it-qty').value,
      weight_lb: $('it-weight').value,
      slot: $('it-slot').value,
      worn: $('it-worn').checked,
      magic: $('it-magic').checked,
      attuned: $('it-attuned').checked,
      notes: $('it-notes').value,
      panel: readPanel(),
    };
  }

  // The chosen slot gets its default record when the copy has none.
  // A slot the editor does not offer (a stored "ring") gets none.
  function ensureSlotRecord(item) {
    const record = item.slot ? Rules.defaultRecord(item.slot) : null;
    if (record && (item[item.slot] === null || typeof item[item.slot] !== 'object')) item[item.slot] = record;
  }

  // The form drawn anew from the working copy; what it shows, and the copy it was drawn from,
  // are kept so that a save writes only the fields the player changed (a new item: all).
  function drawForm() {
    const drawnFrom = JSON.parse(JSON.stringify(session.working));
    ensureSlotRecord(session.working);
    $('item-modal-grid').innerHTML = formHtml(session.working);
    session.shown = session.index === null ? null : { form: readForm(), item: drawnFrom };
    wireForm();
  }

  function onSlotChange() {
    const w = session.working;
    const panel = $('it-panel');
    const before = panel ? panel.dataset.slot : '';
    if (before) w[before] = Rules.slotRecord(before, w[before], readPanel());
    w.slot = $('it-slot').value;
    if (!w.slot) {
      w.worn = false;
      $('it-worn').checked = false;
    }
    ensureSlotRecord(w);
    panel.dataset.slot = w.slot;
    panel.innerHTML = panelHtml(w.slot, w[w.slot]);
    // A shown refusal follows the panel: the new one may hold nothing to refuse.
    if (!$('it-error').hidden) showError(Rules.itemFormError(readForm()));
  }

  /* ---------- suggestions ---------- */

  function hideSuggestions() {
    const list = $('it-autofill-dropdown');
    if (session) {
      session.suggestions = [];
      session.active = 0;
    }
    if (!list) return;
    list.hidden = true;
    list.innerHTML = '';
  }

  function drawSuggestions() {
    const list = $('it-autofill-dropdown');
    if (!list) return;
    const { suggestions, active, query } = session;
    if (!suggestions.length) {
      hideSuggestions();
      return;
    }
    list.innerHTML = suggestions.map((entry, i) => {
      const l = Rules.suggestionLabel(entry, query);
      return '<div class="it-autofill-item' + (i === active ? ' it-autofill-item--active' : '') + '" role="option" data-i="' + i + '">'
        + esc(l.before) + (l.match ? '<span class="it-autofill-highlight">' + esc(l.match) + '</span>' : '') + esc(l.after)
        + (l.english ? ' <span class="it-autofill-en">(' + esc(l.english) + ')</span>' : '') + '</div>';
    }).join('');
    list.hidden = false;
  }

  async function onNameInput() {
    const current = session;
    const query = $('it-name').value.trim().toLowerCase();
    current.query = query;
    if (query.length < 2) {
      hideSuggestions();
      return;
    }
    const list = await current.sheet.loadSrdEquipment();
    // A later keystroke or a closed editor makes this answer stale.
    if (session !== current || current.query !== query) return;
    current.suggestions = Rules.searchEquipment(list, query);
    current.active = 0;
    drawSuggestions();
  }

  function applyFields(fields, mode) {
    session.working = Rules.applySuggestion(session.working, fields, mode);
    drawForm();
  }

  function choose(entry) {
    hideSuggestions();
    const fields = Autofill.srdItemToInventoryFields(entry);
    // What the form shows now is what the suggestion is checked against and fills around.
    session.working = Rules.formIntoCopy(session.working, readForm(), session.shown);
    const conflicts = Autofill.findOverwriteConflicts(session.working, fields);
    if (!conflicts.length) {
      applyFields(fields, 'overwrite');
      return;
    }
    session.pending = fields;
    $('item-autofill-conflicts').textContent = conflicts.join(', ');
    session.sheet.openModal('item-autofill-confirm-modal');
  }

  function onNameKey(event) {
    const list = $('it-autofill-dropdown');
    if (!list || list.hidden || !session.suggestions.length) return;
    const last = session.suggestions.length - 1;
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      session.active = Math.max(0, Math.min(last, session.active + (event.key === 'ArrowDown' ? 1 : -1)));
      drawSuggestions();
    } else if (event.key === 'Enter') {
      event.preventDefault();
      choose(session.suggestions[session.active]);
    } else if (event.key === 'Escape') {
      // Handled here: the page's Escape handling leaves the editor open.
      event.preventDefault();
      hideSuggestions();
    }
  }

  function wireForm() {
    const name = $('it-name');
    name.addEventListener('input', onNameInput);
    name.addEventListener('keydown', onNameKey);
    $('it-autofill-dropdown').addEventListener('mousedown', (event) => {
      const item = event.target.closest('.it-autofill-item');
      if (!item) return;
      event.preventDefault(); // before the field loses the focus
      choose(session.suggestions[Number(item.dataset.i)]);
    });
    $('it-slot').addEventListener('change', onSlotChange);
  }

  function onOutsideClick(event) {
    const wrap = event.target instanceof Element ? event.target.closest('.it-name-wrap') : null;
    if (!wrap) hideSuggestions();
  }

  /* ---------- open, save, delete, close ---------- */

  function ensureInventory(doc) {
    if (!doc.inventory || typeof doc.inventory !== 'object') doc.inventory = { items: [], coins: { cp: 0, sp: 0, ep: 0, gp: 0, pp: 0 } };
    if (!Array.isArray(doc.inventory.items)) doc.inventory.items = [];
    return doc.inventory.items;
  }

  function open(sheet, index) {
    const doc = sheet.base;
    if (!doc) return;
    const items = ensureInventory(doc);
    if (index !== null && !items[index]) return;
    session = {
      sheet, index, query: '', suggestions: [], active: 0, pending: null,
      working: index === null ? Rules.newItem() : JSON.parse(JSON.stringify(items[index])),
    };
    $('item-modal-title').textContent = index === null ? 'Новый предмет' : 'Предмет';
    $('item-modal-del').hidden = index === null;
    drawForm();
    // A stored value the editor would refuse is named at once, before the player saves.
    if (index !== null) showError(Rules.itemFormError(readForm()));
    document.addEventListener('click', onOutsideClick);
    sheet.openModal('item-modal');
    setTimeout(() => { const n = $('it-name'); if (n && session) n.focus(); }, 0);
  }

  // The editor was closed in any way (a button, the cross, the backdrop, Escape).
  function onClosed() {
    document.removeEventListener('click', onOutsideClick);
    hideSuggestions();
    if (session) session.sheet.closeModal('item-autofill-confirm-modal');
    session = null;
  }

  const redrawAfterChange = (sheet) => sheet.redraw();

  // The editor's own error line; answers the message.
  function showError(message) {
    const line = $('it-error');
    if (line) {
      line.textContent = message || '';
      line.hidden = !message;
    }
    return message;
  }

  // The document is read again here: the autosave replaces it after every write.
  function save() {
    if (!session) return;
    const { sheet, index } = session;
    const form = readForm();
    const error = showError(Rules.itemFormError(form));
    if (error) return;
    const item = Rules.buildItem(session.working, form, session.shown);
    const items = ensureInventory(sheet.base);
    if (index === null) items.push(item);
    else items[index] = item;
    sheet.queueSave();
    redrawAfterChange(sheet);
    sheet.closeModal('item-modal');
  }

  async function remove() {
    if (!session || session.index === null) return;
    const current = session;
    const { sheet, index } = current;
    const stored = ensureInventory(sheet.base)[index];
    if (!stored) return;
    const yes = await root.NymraModal.confirm({
      title: 'Удалить «' + text(stored.name) + '»?', message: 'Действие нельзя отменить.', okLabel: 'Удалить', danger: true,
    });
    if (!yes || session !== current) return;
    const items = ensureInventory(sheet.base);
    if (!items[index] || text(items[index].name) !== text(stored.name)) return;
    items.splice(index, 1);
    sheet.queueSave();
    redrawAfterChange(sheet);
    sheet.closeModal('item-modal');
  }

  function wire() {
    const modal = $('item-modal');
    const confirmModal = $('item-autofill-confirm-modal');
    if (!modal || !confirmModal) return;
    $('item-modal-save').addEventListener('click', save);
    $('item-modal-del').addEventListener('click', remove);
    new MutationObserver(() => {
      if (session && !modal.classList.contains('show')) onClosed();
    }).observe(modal, { attributes: true, attributeFilter: ['class'] });
    new MutationObserver(() => {
      if (session && !confirmModal.classList.contains('show')) session.pending = null;
    }).observe(confirmModal, { attributes: true, attributeFilter: ['class'] });
    const decide = (mode) => {
      if (!session || !session.pending) return;
      const fields = session.pending;
      session.sheet.closeModal('item-autofill-confirm-modal');
      applyFields(fields, mode);
    };
    $('item-autofill-overwrite-btn').addEventListener('click', () => decide('overwrite'));
    $('item-autofill-merge-btn').addEventListener('click', () => decide('merge'));
    // Escape in the overwrite question closes only the question.
    document.addEventListener('keydown', (event) => {
      if (event.key !== 'Escape' || event.defaultPrevented || !confirmModal.classList.contains('show')) return;
      event.preventDefault();
      confirmModal.classList.remove('show');
    }, true);
  }

  const NymraItemEditor = { open, wire };
  root.NymraItemEditor = NymraItemEditor;
  (root.NymraSheetBlocks = root.NymraSheetBlocks || []).push({ name: 'itemEditor', wire });
})(window);
