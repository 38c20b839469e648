// The artificer's infusion catalogue, a dialog over the sheet: learn and forget infusions
// within the level's limits, infuse inventory items or new ones, copy magic items, spend and
// restore charges, read the homunculus. The rules are NymraArtificer's; every change is saved
// at once, in order, and a failed save is shown in the dialog.
(function (root) {
  'use strict';

  const NEW_ITEM = '__new__';
  const REPLICATE = 'replicate_magic_item';
  const HOMUNCULUS = 'homunculus_servant';
  const NOTE_MS = 4000;

  let dlg = null;

  const A = () => root.NymraArtificer;
  const list = (v) => (Array.isArray(v) ? v : []);
  const signed = root.NymraCharacterMath.signed;
  const errorMessage = (error) => (error && error.message) || String(error);

  const el = (...args) => root.NymraDom.el(...args);
  const button = (...args) => root.NymraDom.button(...args);

  function counter(title) {
    const box = el('div', 'inf-count');
    const value = el('div', 'inf-count__value', '—');
    box.append(el('div', 'inf-count__title', title), value);
    return { box, value };
  }

  function setCounter(c, count, limit, over) {
    c.value.textContent = count + '/' + limit;
    c.box.classList.toggle('inf-count--full', count >= limit);
    c.box.classList.toggle('inf-count--over', !!over && count > limit);
  }

  function infusionById(id) {
    return dlg.infusions.find((r) => r && r.id === id) || null;
  }

  // ---- drawing ----

  function homunculusFold() {
    const s = A().homunculusStatblock(dlg.doc);
    const fold = el('details', 'inf-fold inf-homunculus');
    fold.append(el('summary', '', 'Статблок гомункула'));
    fold.append(el('p', '', s.size));
    const line = (label, text) => {
      const p = el('p');
      p.append(el('b', '', label + ' '), document.createTextNode(text));
      return p;
    };
    fold.append(line('КД', String(s.ac)), line('Хиты', s.hp + ' (' + s.hp_formula + ')'),
      line('Скорость', s.speed.walk + ' фт, полёт ' + s.speed.fly + ' фт'));
    const abilities = el('div', 'inf-abilities');
    for (const [key, label] of Object.entries(root.NymraI18nDnd.ABILITY_ABBRS)) {
      const score = s.abilities[key];
      abilities.append(el('span', 'inf-ability', label + ' ' + score + ' (' + signed(root.NymraCharacterMath.abilityModifier(score)) + ')'));
    }
    fold.append(abilities);
    const attack = el('p');
    attack.append(el('b', '', s.attack.name + '.'), document.createTextNode(' Дальнобойная атака заклинанием: '
      + signed(s.attack.to_hit) + ' к попаданию, дальность ' + s.attack.range + '. Урон ' + s.attack.damage
      + ' (' + s.attack.damage_type + ').'));
    fold.append(attack);
    for (const trait of s.traits) fold.append(el('p', '', trait));
    return fold;
  }

  function chipFor(entry, position, infusion) {
    const label = A().resolveInfusedItemLabel(dlg.doc, entry);
    const chip = el('span', 'inf-chip');
    chip.dataset.pos = String(position);
    chip.append(el('span', 'inf-chip__label', label));
    if (entry.attuned === true) {
      const mark = el('span', 'inf-chip__attuned', '⚜');
      mark.setAttribute('aria-label', 'настройка');
      chip.append(mark);
    }
    const max = A().infusionMaxCharges(infusion, dlg.doc);
    if (max > 0) {
      const cur = typeof entry.charges_current === 'number' ? Math.min(max, Math.max(0, entry.charges_current)) : max;
      const pips = el('span', 'inf-pips');
      pips.dataset.tip = 'заряды ' + cur + '/' + max;
      for (let i = 0; i < max; i++) {
        const filled = i < cur;
        pips.append(button('inf-pip', filled ? '●' : '○', {
          'data-action': 'charge', 'data-delta': filled ? '-1' : '1', 'data-pos': String(position),
          'aria-label': filled ? 'потратить заряд' : 'восстановить заряд',
        }));
      }
      chip.append(pips);
    }
    chip.append(button('inf-chip__remove', '✕', {
      'data-action': 'unlink', 'data-pos': String(position), 'aria-label': 'Убрать внедрение из «' + label + '»',
    }));
    return chip;
  }

  function itemPicker(infusion) {
    const box = el('div', 'inf-picker');
    const select = el('select', 'inf-picker__select');
    select.setAttribute('aria-label', 'Предмет');
    const items = A().matchingInventoryItems(dlg.doc, infusion);
    for (const item of items) {
      const opt = el('option', '', item.name ? String(item.name) : '(без названия)');
      opt.value = String(item.id || '');
      select.append(opt);
    }
    const newOpt = el('option', '', '➕ Новый предмет…');
    newOpt.value = NEW_ITEM;
    select.append(newOpt);
    if (!items.length) select.value = NEW_ITEM;
    const name = el('input', 'inf-picker__name');
    name.type = 'text';
    name.placeholder = 'Название нового предмета';
    name.hidden = select.value !== NEW_ITEM;
    select.dataset.role = 'item-select';
    box.append(select, name, button('btn btn--primary inf-picker__go', 'Внедрить', { 'data-action': 'infuse', 'data-id': infusion.id }),
      button('inf-picker__cancel', '✕', { 'data-action': 'close-picker', 'aria-label': 'Отмена' }));
    return box;
  }

  function copyPanel() {
    const panel = el('div', 'inf-copy');
    const head = el('div', 'inf-copy__head');
    head.append(el('span', '', 'Выбери предмет для копии'),
      button('inf-copy__close', '✕', { 'data-action': 'close-picker', 'aria-label': 'Закрыть' }));
    panel.append(head);
    const eligible = A().eligibleInfusions(dlg.replicable, dlg.level)
      .map((r, i) => [r, i])
      .sort((a, b) => ((a[0].min_level || 0) - (b[0].min_level || 0)) || (a[1] - b[1]))
      .map(([r]) => r);
    if (!eligible.length) {
      panel.append(el('p', 'inf-empty', 'Нет доступных предметов для копирования.'));
      return panel;
    }
    for (const r of eligible) {
      const row = el('div', 'inf-copy__row');
      const title = el('div', 'inf-copy__title');
      title.append(el('b', '', r.name_ru || ''), el('span', 'inf-en', r.name_en || ''),
        el('span', 'inf-level', 'Ур. ' + (typeof r.min_level === 'number' ? r.min_level : 2)));
      if (r.requires_attunement) title.append(el('span', 'inf-badge', '⚜ Настройка'));
      row.append(title, el('p', 'inf-copy__desc', r.description_ru || ''),
        button('btn inf-copy__add', '+ Копия в инвентарь', { 'data-action': 'replicate', 'data-rid': String(r.id) }));
      panel.append(row);
    }
    return panel;
  }

  function card(infusion, unlocked, known) {
    const node = el('article', 'inf-card' + (!unlocked ? ' inf-card--locked' : known ? ' inf-card--known' : ''));
    node.dataset.id = String(infusion.id);
    if (!unlocked) node.setAttribute('aria-disabled', 'true');
    const head = el('div', 'inf-card__head');
    const title = el('div', 'inf-card__title');
    title.append(el('span', 'inf-card__name', (known ? '✦ ' : '') + (infusion.name_ru || infusion.name_en || infusion.id)));
    if (infusion.name_en) title.append(el('span', 'inf-en', infusion.name_en));
    head.append(title);
    const field = A().normalizeArtificerField(dlg.doc);
    if (!unlocked) {
      head.append(el('span', 'inf-card__lock', 'Ур. ' + (typeof infusion.min_level === 'number' ? infusion.min_level : 2)));
    } else if (known) {
      head.append(button('btn btn--ghost inf-forget', 'Забыть', { 'data-action': 'forget', 'data-id': infusion.id }));
    } else {
      const full = field.infusions_known.length >= dlg.limits.known;
      const learn = button('btn inf-learn', 'Узнать', { 'data-action': 'learn', 'data-id': infusion.id });
      if (full) {
        learn.disabled = true;
        learn.dataset.tip = 'Достигнут лимит известных инфузий';
      }
      head.append(learn);
    }
    node.append(head);
    const target = el('div', 'inf-card__target', infusion.item_target || '');
    if (infusion.requires_attunement) target.append(el('span', 'inf-badge', '⚜ Настройка'));
    node.append(target, el('p', 'inf-card__desc', infusion.description_ru || ''));
    if (infusion.replicable_note) node.append(el('p', 'inf-card__note', infusion.replicable_note));
    if (infusion.description_full_ru) {
      const more = el('details', 'inf-fold');
      more.append(el('summary', '', 'Подробнее'), el('p', '', infusion.description_full_ru));
      node.append(more);
    }
    if (infusion.id === HOMUNCULUS && known) node.append(homunculusFold());
    if (known) {
      const attach = el('div', 'inf-attach');
      field.infused_items.forEach((entry, pos) => {
        if (entry && entry.infusion_id === infusion.id) attach.append(chipFor(entry, pos, infusion));
      });
      if (dlg.picker === infusion.id) attach.append(infusion.id === REPLICATE ? copyPanel() : itemPicker(infusion));
      else if (field.infused_items.length >= dlg.limits.items) attach.append(el('p', 'inf-limit', 'Лимит внедрённых предметов исчерпан.'));
      else {
        attach.append(button('btn btn--ghost inf-open-picker', infusion.id === REPLICATE ? '+ Добавить копию предмета' : '+ Внедрить в предмет',
          { 'data-action': 'open-picker', 'data-id': infusion.id }));
      }
      node.append(attach);
    }
    return node;
  }

  function draw() {
    const field = A().normalizeArtificerField(dlg.doc);
    const groups = new Map();
    for (const infusion of dlg.infusions) {
      const level = typeof infusion.min_level === 'number' ? infusion.min_level : 2;
      if (!groups.has(level)) groups.set(level, []);
      groups.get(level).push(infusion);
    }
    const frag = document.createDocumentFragment();
    const note = dlg.list.querySelector('.inf-note');
    if (note) frag.append(note);
    if (!dlg.infusions.length) frag.append(el('p', 'inf-empty', 'Нет инфузий.'));
    for (const level of Array.from(groups.keys()).sort((a, b) => a - b)) {
      const unlocked = level <= dlg.level;
      frag.append(el('h3', 'inf-group-head', 'Уровень ' + level + (unlocked ? '' : ' · откроется на ' + level + ' ур.')));
      for (const infusion of groups.get(level)) frag.append(card(infusion, unlocked, field.infusions_known.includes(infusion.id)));
    }
    dlg.list.textContent = '';
    dlg.list.append(frag);
    setCounter(dlg.counters.known, field.infusions_known.length, dlg.limits.known);
    setCounter(dlg.counters.items, field.infused_items.length, dlg.limits.items);
    setCounter(dlg.counters.attune, A().attunedCount(dlg.doc), A().attunementLimit(dlg.prog, dlg.level), true);
  }

  function focusPicker() {
    const select = dlg.list.querySelector('.inf-picker__select');
    const name = dlg.list.querySelector('.inf-picker__name');
    if (select && !select.hidden) select.focus();
    else if (name) name.focus();
  }

  // ---- saving ----

  function showNote(text) {
    const old = dlg.list.querySelector('.inf-note');
    if (old) old.remove();
    const note = el('div', 'inf-note', text);
    note.setAttribute('role', 'alert');
    dlg.list.prepend(note);
    setTimeout(() => note.remove(), NOTE_MS);
  }

  // Saves in the order of the changes; each carries the whole document.
  function persist() {
    const current = dlg;
    const doc = current.doc;
    current.changed = true;
    current.saves = current.saves.then(async () => {
      try {
        await root.NymraAPI.saveCharacter(doc);
      } catch (error) {
        console.error('[infusions] save failed', error);
        if (dlg === current) showNote('Не удалось сохранить: ' + errorMessage(error));
        if (typeof current.onSaveError === 'function') {
          try { current.onSaveError(error); } catch (_) { /* the note above shows it */ }
        }
      }
    });
    if (typeof current.onChange === 'function') {
      try { current.onChange(doc); } catch (_) { /* the catalogue goes on */ }
    }
    return current.saves;
  }

  function apply(next, keepPicker) {
    if (!keepPicker) dlg.picker = null;
    dlg.doc = next;
    persist();
    draw();
  }

  // ---- actions ----

  function onClick(event) {
    const control = event.target instanceof Element ? event.target.closest('[data-action]') : null;
    if (!control || !dlg || !dlg.list.contains(control) || control.disabled) return;
    const action = control.dataset.action;
    const id = control.dataset.id;
    const Art = A();
    if (action === 'learn') apply(Art.addKnown(dlg.doc, id, dlg.limits.known));
    else if (action === 'forget') apply(Art.removeKnown(dlg.doc, id));
    else if (action === 'open-picker') {
      dlg.picker = id;
      draw();
      focusPicker();
    } else if (action === 'close-picker') {
      dlg.picker = null;
      draw();
    } else if (action === 'infuse') {
      const infusion = infusionById(id);
      if (!infusion) return;
      const box = control.closest('.inf-picker');
      const select = box.querySelector('.inf-picker__select');
      if (select.value === NEW_ITEM) {
        const nameEl = box.querySelector('.inf-picker__name');
        const name = nameEl.value.trim();
        if (!name) {
          nameEl.focus();
          return;
        }
        apply(Art.createAndLinkItem(dlg.doc, { infusion, name }, dlg.limits.items));
      } else {
        apply(Art.addInfusedItemLinked(dlg.doc, { infusion, item_id: select.value }, dlg.limits.items));
      }
    } else if (action === 'replicate') {
      const infusion = infusionById(REPLICATE);
      const replicable = dlg.replicable.find((r) => r && String(r.id) === control.dataset.rid);
      if (!infusion || !replicable) return;
      apply(Art.replicateMagicItem(dlg.doc, { infusion, replicable }, dlg.limits.items));
    } else if (action === 'charge') {
      apply(Art.adjustInfusedCharge(dlg.doc, Number(control.dataset.pos), Number(control.dataset.delta), dlg.infusions), true);
    } else if (action === 'unlink') {
      apply(Art.removeInfusedItem(dlg.doc, Number(control.dataset.pos)), true);
    }
  }

  function onChange(event) {
    const select = event.target;
    if (!(select instanceof Element) || select.dataset.role !== 'item-select') return;
    const name = select.parentElement.querySelector('.inf-picker__name');
    if (!name) return;
    name.hidden = select.value !== NEW_ITEM;
    if (!name.hidden) name.focus();
  }

  // ---- the dialog ----

  function close() {
    if (!dlg) return null;
    const current = dlg;
    dlg = null;
    current.unwire();
    current.backdrop.remove();
    current.resolve(current.changed ? current.doc : null);
    return current.doc;
  }

  function open(doc, options) {
    close();
    const opts = options || {};
    const frame = root.NymraSpellbookPopup;
    if (!frame || !A()) {
      console.warn('[infusions] the dialog frame or the artificer rules are not loaded');
      return Promise.resolve(null);
    }
    const dialog = frame.buildDialog('🛠️ Инфузии');
    dialog.modal.classList.add('inf-modal');
    const body = el('div', 'sb-body inf-body');
    const summary = el('aside', 'inf-summary');
    summary.setAttribute('aria-label', 'Сводка');
    const counters = { known: counter('Известно'), items: counter('Внедрено в предметы'), attune: counter('Настройка') };
    summary.append(counters.known.box, counters.items.box, counters.attune.box,
      el('p', 'inf-legend', '✦ — известна · ⚜ Настройка — требует настройки'));
    const listEl = el('div', 'sb-list inf-list', 'Загрузка инфузий…');
    body.append(summary, listEl);
    dialog.modal.append(body);
    return new Promise((resolve) => {
      let start = doc || { artificer: { infusions_known: [], infused_items: [] } };
      const level = (() => {
        const cls = root.NymraCharacterMath.firstClass(start);
        return cls && typeof cls.level === 'number' ? cls.level : 1;
      })();
      const ids = A().ensureItemIds(start);
      start = ids.ch;
      dlg = {
        doc: start, backdrop: dialog.backdrop, list: listEl, counters, resolve, changed: false, picker: null,
        infusions: list(opts.allInfusions), replicable: list(opts.replicableItems), prog: opts.artificerProg || null,
        level, limits: A().limitsForLevel(opts.artificerProg || null, level), onChange: opts.onChange,
        onSaveError: opts.onSaveError, saves: Promise.resolve(), unwire: () => {},
      };
      const current = dlg;
      current.unwire = frame.wireDialog(dialog, () => { if (dlg === current) close(); });
      if (ids.changed) persist();
      listEl.addEventListener('click', onClick);
      listEl.addEventListener('change', onChange);
      draw();
    });
  }

  const NymraInfusionsPopup = {
    open,
    close,
    isOpen: () => !!dlg,
    // Resolves when every save started so far has finished or failed.
    settled: () => (dlg ? dlg.saves : Promise.resolve()),
  };

  root.NymraInfusionsPopup = NymraInfusionsPopup;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraInfusionsPopup;
})(typeof window !== 'undefined' ? window : globalThis);
