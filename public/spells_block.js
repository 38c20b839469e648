// The sheet's spells: the catalogue buttons in the head of "Заклинания", the known spells with
// their prepared marks, cast and roll buttons, the slot dots in "Бой", casting with the question
// that replaces an earlier concentration, and the lazy loads of the spell and infusion lists.
// Registers the sheet blocks "spellbookButton", "infusionsButton", "knownSpells", "spellSlots".
(function (root) {
  'use strict';

  const EMPTY_TEXT = 'У персонажа пока нет заклинаний. Нажмите «Книга заклинаний», чтобы выбрать.';
  const ALWAYS_TIP = 'Всегда подготовлено подклассом — не входит в число подготовленных';
  const GRANTED_TIP = 'Таинственный арканум: творится без ячейки, одно использование между длинными отдыхами';

  const $ = (id) => document.getElementById(id);
  const asList = (area) => (Array.isArray(area) ? area : (area && typeof area === 'object' ? Object.values(area) : []));
  const errorText = (error) => root.NymraText.errorText(error);

  const data = { spells: null, spellsLoad: null, spellsError: null, infusions: null, infusionsLoad: null };
  // The concentration question that is open: the spell and slot level it would cast.
  let pendingCast = null;
  // Spell id → the slot level of its last cast on this page (handed to the computed character
  // as the reference "castSlots"): the row's damage button rolls the dice of that slot, since an
  // attack spell's cast queues only the attack roll.
  const castSlots = {};

  function isArtificer(doc) {
    return root.NymraArtificer.isArtificer(doc);
  }

  // The numbers a spell rolls with, as the sheet computed them: the spellcasting modifier,
  // the proficiency bonus, the artificer's infused spell attack and the character level.
  function spellContext(sheet) {
    return sheet.computed.spells.ctx;
  }

  function displayName(spell) {
    return root.NymraSpellLogic.displayName(spell);
  }

  function findSpell(id) {
    return (data.spells || []).find((s) => s && String(s.id) === id) || null;
  }

  const el = (...args) => root.NymraDom.el(...args);
  const button = (...args) => root.NymraDom.button(...args);

  // ---- loads ----

  function loadAllSpells(sheet) {
    if (data.spells || data.spellsLoad) return data.spellsLoad;
    // The class progression comes with the list: it names the spells a subclass keeps prepared,
    // which the count of prepared spells leaves out. Without it every prepared spell counts.
    const progression = Promise.resolve()
      .then(() => sheet.api.loadSRD('class_progression'))
      .catch((error) => { console.warn('[spells] class progression load failed', error); return null; });
    data.spellsLoad = Promise.resolve()
      .then(() => Promise.all([sheet.api.loadSpells(), progression]))
      .then(([area, classProgression]) => {
        data.spells = asList(area).filter(Boolean);
        if (classProgression) sheet.setReference('classProgression', classProgression);
        sheet.setReference('spells', data.spells);
      }, (error) => {
        console.warn('[spells] load failed', error);
        data.spellsError = error;
        sheet.redraw();
      });
    return data.spellsLoad;
  }

  function loadAllInfusions(sheet) {
    if (!isArtificer(sheet.base) || data.infusions || data.infusionsLoad) return data.infusionsLoad;
    data.infusionsLoad = Promise.resolve()
      .then(() => sheet.api.loadSRD('infusions'))
      .then((area) => {
        data.infusions = asList(area).filter(Boolean);
        sheet.setReference('infusions', data.infusions);
      }, (error) => {
        console.warn('[infusions] load failed', error);
      });
    return data.infusionsLoad;
  }

  // ---- head buttons ----

  function showButton(id, visible, onClick) {
    const b = $(id);
    if (!b) return;
    if (b.hidden === visible) b.hidden = !visible; // an unchanged button is not touched
    if (visible && !b.dataset.wired) {
      b.dataset.wired = '1';
      b.addEventListener('click', onClick);
    }
  }

  function renderSpellbookButton(sheet) {
    const known = root.NymraSpellsKnown;
    showButton('open-spellbook', !!known && known.hasSpellcasting(sheet.base), () => openSpellbookPopup(sheet));
  }

  function renderInfusionsButton(sheet) {
    showButton('open-infusions', isArtificer(sheet.base), () => openInfusionsPopup(sheet));
  }

  // The document as the sheet would write it now, for a catalogue that saves at once.
  function currentDocument(sheet) {
    const mapper = root.NymraMapper;
    if (mapper && sheet.state && sheet.base) {
      try { return mapper.toCharacter(sheet.state, sheet.base); } catch (_) { /* the base document will do */ }
    }
    return sheet.base;
  }

  // A catalogue hands over the document it has just saved. A sheet write that was already in
  // flight carries the document from before and may land after the catalogue's; the save
  // queued here writes the change again, so the store always ends with it.
  function takeSavedDocument(sheet, doc) {
    sheet.setBase(doc);
    sheet.queueSave();
  }

  function showSaveFailure(sheet, error) {
    if (typeof sheet.setSaveStatus === 'function') sheet.setSaveStatus('error', '⚠ Не сохранилось: ' + errorText(error));
  }

  function openSpellbookPopup(sheet) {
    const popup = root.NymraSpellbookPopup;
    const options = {
      onChange(doc) {
        takeSavedDocument(sheet, doc);
        sheet.redraw();
      },
      onSaveError: (error) => showSaveFailure(sheet, error),
    };
    if (Array.isArray(data.spells)) options.allSpells = data.spells;
    return popup.open(currentDocument(sheet), options);
  }

  async function openInfusionsPopup(sheet) {
    const popup = root.NymraInfusionsPopup;
    const area = async (name) => {
      try { return await sheet.api.loadSRD(name); } catch (_) { return null; }
    };
    const allInfusions = asList(await area('infusions'));
    const progression = await area('class_progression');
    const replicable = await area('replicable_items');
    return popup.open(currentDocument(sheet), {
      allInfusions,
      replicableItems: Array.isArray(replicable) ? replicable : [],
      artificerProg: progression && typeof progression === 'object' && !Array.isArray(progression) ? progression.artificer || null : null,
      onChange(doc) {
        takeSavedDocument(sheet, doc);
        sheet.redraw();
      },
      // The change stays in the sheet's document, whose own save (queued above) writes it again.
      onSaveError: (error) => showSaveFailure(sheet, error),
    });
  }

  // ---- known spells ----

  function detailRows(spell) {
    const meta = root.NymraSpellMetaI18n;
    const tr = (fn, value) => (meta ? meta[fn](value) : (value == null ? '' : String(value)));
    const details = el('div', 'spell-row__details');
    details.hidden = true;
    for (const [label, text] of [['Время:', tr('translateCastingTime', spell.casting_time)],
      ['Дистанция:', tr('translateRange', spell.range)], ['Длительность:', tr('translateDuration', spell.duration)]]) {
      const line = el('div', 'spell-row__fact');
      line.append(el('b', '', label), document.createTextNode(' ' + text));
      details.append(line);
    }
    details.append(el('p', 'spell-row__desc', spell.description_ru || spell.description_en || ''));
    return details;
  }

  const esc = (v) => root.NymraText.escapeHtml(v);
  const attrs = (map) => Object.entries(map).map(([k, v]) => ' ' + k + '="' + esc(v) + '"').join('');
  const buttonHtml = (cls, text, more) => '<button type="button" class="' + cls + '"' + attrs(more || {}) + '>' + esc(text) + '</button>';

  // The use of a spell a class feature gives, as its row tells it.
  function grantedText(granted) {
    if (!granted.uses) return 'Арканум: использование не найдено в особенностях';
    return 'Арканум: ' + (granted.uses.current > 0 ? 'доступен' : 'потрачен до длинного отдыха') + ' (' + granted.uses.current + '/' + granted.uses.max + ')';
  }

  // One row as markup (texts escaped): a few hundred rows are parsed at once, much faster
  // than building their elements one by one.
  function spellRowHtml(shown) {
    const { spell, prepared, cantrip } = shown;
    let html = '<div class="spell-row' + (prepared ? ' spell-row--prepared' : '') + '" data-id="' + esc(spell.id) + '"><div class="spell-row__head">';
    if (cantrip) {
      html += '<span class="spell-row__star" data-tip="Заговор всегда подготовлен">★</span>';
    } else if (shown.granted) {
      html += '<span class="spell-row__star spell-row__star--always" data-tip="' + esc(GRANTED_TIP) + '">★</span>';
    } else if (shown.always) {
      html += '<span class="spell-row__star spell-row__star--always" data-tip="' + esc(ALWAYS_TIP) + '">★</span>';
    } else {
      const tip = prepared ? 'Подготовлено — снять' : 'Не подготовлено — подготовить';
      html += buttonHtml('spell-row__star spell-row__prep', prepared ? '★' : '☆', {
        'data-action': 'prepare', 'data-tip': tip, 'aria-pressed': prepared ? 'true' : 'false', 'aria-label': tip,
      });
    }
    const Book = root.NymraSpellbook;
    const school = Book ? Book.schoolLabel(spell.school) : String(spell.school || '');
    html += '<div class="spell-row__title"><div class="spell-row__name">' + esc(spell.name_ru || spell.name_en || '') + '</div>'
      + '<div class="spell-row__meta">' + esc(school + (spell.concentration ? ' · Концентрация' : '')) + '</div>'
      + (shown.granted ? '<div class="spell-row__granted">' + esc(grantedText(shown.granted)) + '</div>' : '') + '</div>'
      + buttonHtml('spell-row__more', 'Подробнее', { 'data-action': 'details' }) + '</div>';
    if (prepared && (shown.casts.length || shown.rolls.length)) {
      html += '<div class="spell-row__actions">';
      for (const cast of shown.casts) {
        const more = { 'data-action': 'cast', 'data-slot': String(cast.slotLevel) };
        if (cast.feature !== undefined) more['data-feature'] = String(cast.feature);
        html += buttonHtml('spell-btn spell-btn--cast', cast.label, more);
      }
      shown.rolls.forEach((roll, index) => {
        html += buttonHtml('spell-btn spell-btn--' + roll.kind, roll.label, { 'data-action': 'roll', 'data-index': String(index) });
      });
      html += '</div>';
    }
    return html + '</div>';
  }

  // The list's markup for the computed spells, or a plain text when there is no list.
  function knownSpellsMarkup(shown) {
    if (!shown.casts) return { text: EMPTY_TEXT };
    if (!shown.groups) {
      return {
        text: data.spellsError ? 'Не удалось загрузить заклинания: ' + errorText(data.spellsError) : 'Загрузка заклинаний…',
      };
    }
    if (!shown.groups.length) return { text: 'Заклинания не выбраны. Откройте Книгу заклинаний.' };
    let html = '';
    const prepared = shown.prepared;
    if (prepared) {
      html += '<div class="spells-prepared' + (prepared.over ? ' spells-prepared--over' : '')
        + '" data-tip="Сколько заклинаний можно подготовить после длинного отдыха">Подготовлено ' + prepared.count + ' из ' + prepared.limit + '</div>';
    }
    for (const group of shown.groups) {
      html += '<div class="spell-group"><h3 class="spell-group__head">' + (group.level === 0 ? 'Заговоры' : group.level + ' уровень') + '</h3>';
      for (const row of group.rows) html += spellRowHtml(row);
      html += '</div>';
    }
    return { html };
  }

  // The list is rebuilt only when what it shows changed (its inputs, below; then its markup),
  // so an edit elsewhere leaves it (and the descriptions the player opened) as it is.
  let drawnMarkup = null;
  const knownSpellsInputs = (sheet) => {
    const shown = sheet.computed.spells;
    return [shown.casts, shown.groups, shown.prepared, data.spellsError];
  };
  function renderSpellsKnown(sheet) {
    const box = $('spells-known');
    if (!box) return;
    const shown = sheet.computed.spells;
    const markup = knownSpellsMarkup(shown);
    const key = markup.html === undefined ? 'text:' + markup.text : markup.html;
    if (key === drawnMarkup && box.isConnected) return;
    drawnMarkup = key;
    if (markup.html === undefined) box.textContent = markup.text;
    else box.innerHTML = markup.html;
  }

  // ---- slots ----

  function renderSpellSlots(sheet) {
    const box = $('spell-slots');
    if (!box) return;
    const { slots, pactSlots } = sheet.computed.spells;
    box.textContent = '';
    if (!slots.length) {
      box.hidden = true;
      return;
    }
    box.hidden = false;
    box.append(el('div', 'spell-slots__title', pactSlots ? 'Слоты пакта' : 'Слоты заклинаний'));
    for (const { level, max, current, warning } of slots) {
      const row = el('div', 'spell-slots__row');
      row.dataset.level = String(level);
      row.append(el('span', 'spell-slots__label', level + ' ур.'));
      root.NymraSheetDom.markStored(row, warning);
      const dots = el('span', 'spell-slots__dots');
      for (let i = 0; i < max; i++) {
        const filled = i < current;
        dots.append(button('slot-dot' + (filled ? ' slot-dot--filled' : ''), '', {
          'data-filled': filled ? '1' : '0',
          'data-tip': filled ? 'Потратить слот' : 'Восстановить слот',
          'aria-label': filled ? 'Потратить слот' : 'Восстановить слот',
        }));
      }
      row.append(dots, el('span', 'spell-slots__count', current + '/' + max));
      box.append(row);
    }
  }

  function onSlotClick(sheet, event) {
    const dot = event.target instanceof Element ? event.target.closest('.slot-dot') : null;
    const row = dot && dot.closest('.spell-slots__row');
    const Logic = root.NymraSpellLogic;
    if (!row) return;
    const level = Number(row.dataset.level);
    if (!(level > 0)) return;
    const doc = sheet.base;
    const next = dot.dataset.filled === '1' ? Logic.consumeSlot(doc, level) : Logic.restoreSlot(doc, level);
    if (next === doc) return;
    sheet.setBase(next);
    sheet.queueSave();
    sheet.redraw();
  }

  // ---- casting ----

  // The header widget is drawn here while the sheet has no concentration block of its own.
  function drawHeaderConcentration(sheet) {
    const blocks = Array.isArray(root.NymraSheetBlocks) ? root.NymraSheetBlocks : [];
    if (blocks.some((b) => b && b.name === 'concentration' && typeof b.draw === 'function')) return;
    const value = $('topbar-conc');
    const text = sheet.state && sheet.state.concentration;
    if (value) value.textContent = text || '—';
    const widget = $('topbar-conc-widget');
    if (widget) widget.classList.toggle('widget--active', !!text);
  }

  function addToTray(entry) {
    if (entry) root.NymraDiceTray.DiceTray.add(entry);
  }

  // `feature`: the index of the class feature whose use pays for the cast instead of a slot.
  function doCastSpell(sheet, spell, slotLevel, feature) {
    const Logic = root.NymraSpellLogic;
    const Cast = root.NymraSpellCast;
    const doc = sheet.base;
    const next = feature >= 0 ? Logic.castWithFeature(doc, spell, feature) : Logic.castSpell(doc, spell, slotLevel);
    if (next === doc) return;
    sheet.setBase(next);
    if (Number(spell.level) > 0 && slotLevel > 0) {
      castSlots[spell.id] = slotLevel;
      sheet.setReference('castSlots', Object.assign({}, castSlots));
    }
    if (spell.concentration) sheet.state.concentration = displayName(spell);
    addToTray(Cast.primaryDiceFor(spell, slotLevel, spellContext(sheet)));
    sheet.queueSave();
    sheet.redraw();
  }

  function showConcSwapModal(sheet, spell, slotLevel, feature) {
    const modal = $('conc-swap-modal');
    const text = $('conc-swap-text');
    if (!modal || !$('conc-swap-yes')) return false;
    if (text) {
      text.textContent = 'Сменить концентрацию с «' + sheet.state.concentration + '» на «' + displayName(spell)
        + '»? Старое заклинание перестанет действовать.';
    }
    pendingCast = { spell, slotLevel, feature };
    modal.classList.add('show');
    return true;
  }

  function castSpellFromRow(sheet, spell, slotLevel, feature) {
    const currentConc = (sheet.state && sheet.state.concentration) || '';
    if (spell.concentration && currentConc && currentConc !== displayName(spell)
        && showConcSwapModal(sheet, spell, slotLevel, feature)) return;
    doCastSpell(sheet, spell, slotLevel, feature);
  }

  // Queues the roll the row's button shows.
  function rollSpellDice(sheet, spell, index) {
    const id = String(spell.id);
    const groups = sheet.computed.spells.groups || [];
    const shown = groups.flatMap((g) => g.rows).find((r) => r.id === id);
    const roll = shown ? shown.rolls[index] : null;
    if (roll) addToTray(root.NymraSpellCast.trayEntryFor(roll));
  }

  function onKnownClick(sheet, event) {
    const control = event.target instanceof Element ? event.target.closest('[data-action]') : null;
    const row = control && control.closest('.spell-row');
    if (!row) return;
    const action = control.dataset.action;
    if (action === 'details') {
      let details = row.querySelector('.spell-row__details');
      const spell = findSpell(row.dataset.id);
      if (!details && spell) {
        details = detailRows(spell);
        row.append(details);
      }
      if (!details) return;
      details.hidden = !details.hidden;
      control.textContent = details.hidden ? 'Подробнее' : 'Свернуть';
      return;
    }
    const spell = findSpell(row.dataset.id);
    if (!spell) return;
    if (action === 'prepare') {
      sheet.setBase(root.NymraSpellsKnown.togglePrepared(sheet.base, spell));
      sheet.queueSave();
      sheet.redraw();
    } else if (action === 'cast') {
      const feature = control.dataset.feature === undefined ? -1 : Number(control.dataset.feature);
      castSpellFromRow(sheet, spell, Number(control.dataset.slot) || 0, Number.isInteger(feature) ? feature : -1);
    } else if (action === 'roll') {
      rollSpellDice(sheet, spell, Number(control.dataset.index));
    }
  }

  function bindSpellsKnown(sheet) {
    const box = $('spells-known');
    if (box) box.addEventListener('click', (event) => onKnownClick(sheet, event));
    const modal = $('conc-swap-modal');
    const yes = $('conc-swap-yes');
    if (yes) {
      yes.addEventListener('click', () => {
        const cast = pendingCast;
        pendingCast = null;
        if (modal) modal.classList.remove('show');
        if (cast) doCastSpell(sheet, cast.spell, cast.slotLevel, cast.feature);
      });
    }
    if (modal) {
      // Any other way out of the question ends it: a later "Сменить" casts nothing of it.
      new MutationObserver(() => {
        if (!modal.classList.contains('show')) pendingCast = null;
      }).observe(modal, { attributes: true, attributeFilter: ['class'] });
    }
  }

  function bindSpellSlots(sheet) {
    const box = $('spell-slots');
    if (box) box.addEventListener('click', (event) => onSlotClick(sheet, event));
  }

  const NymraSpellsBlock = {
    allSpells: () => data.spells,
    allInfusions: () => data.infusions,
    spellContext,
    openSpellbookPopup,
    openInfusionsPopup,
  };
  root.NymraSpellsBlock = NymraSpellsBlock;

  (root.NymraSheetBlocks = root.NymraSheetBlocks || []).push(
    { name: 'spellbookButton', draw: renderSpellbookButton },
    { name: 'infusionsButton', draw: renderInfusionsButton },
    {
      name: 'knownSpells',
      draw: renderSpellsKnown,
      drawsFrom: knownSpellsInputs,
      wire: bindSpellsKnown,
      lazy(sheet) {
        loadAllSpells(sheet);
        loadAllInfusions(sheet);
      },
    },
    {
      name: 'spellSlots',
      draw(sheet) {
        renderSpellSlots(sheet);
        drawHeaderConcentration(sheet);
      },
      drawsFrom: (sheet) => [sheet.computed.spells.slots, sheet.computed.spells.pactSlots, sheet.state.concentration],
      wire: bindSpellSlots,
    },
  );
})(typeof window !== 'undefined' ? window : globalThis);
