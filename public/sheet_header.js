// The sheet header's left end (the character's name, editable in place, and the sub-line
// race · level · class · subclass · background · proficiency bonus) and the character menu
// "⋮" whose one item throws the character away and opens the creation wizard.
(function (root) {
  const NO_NAME = 'Без имени';
  const BUILT_IN_RACES = { nymra: 'Нымра' };

  const firstClass = (doc) => root.NymraCharacterMath.firstClass(doc);

  function storedName(doc) {
    const name = doc && doc.identity && doc.identity.name;
    return typeof name === 'string' && name ? name : NO_NAME;
  }

  const byId = (list, id) => (Array.isArray(list) ? list.find((x) => x && x.id === id) : null) || null;

  // The sub-line's parts; the one marked `bold` is the level.
  function subLineParts(doc, pb, names) {
    const identity = (doc && doc.identity) || {};
    const srd = names || {};
    const parts = [];
    const raceId = identity.race;
    const race = byId(srd.races, raceId);
    const builtIn = Object.prototype.hasOwnProperty.call(BUILT_IN_RACES, raceId) ? BUILT_IN_RACES[raceId] : '';
    parts.push({ text: raceId ? (race && race.name_ru) || builtIn || String(raceId) : '—' });
    const cls = firstClass(doc);
    const level = root.NymraCharacterMath.readLevel(cls ? cls.level : 1);
    parts.push({ text: level.value + ' уровень', bold: true, warning: level.warning });
    if (cls && cls.name) {
      const srdClass = byId(srd.classes, cls.name);
      parts.push({ text: (srdClass && srdClass.name_ru) || String(cls.name) });
      if (cls.subclass) {
        parts.push({ text: root.NymraText.subclassName(cls, srdClass) });
      }
    }
    if (identity.background) {
      const bg = byId(srd.backgrounds, identity.background);
      parts.push({ text: (bg && bg.name_ru) || String(identity.background) });
    }
    parts.push({ text: 'БМ ' + root.NymraCharacterMath.signed(pb) });
    return parts;
  }

  function draw(sheet) {
    const doc = sheet.base;
    const nameEl = document.getElementById('char-name');
    const name = storedName(doc);
    if (nameEl && document.activeElement !== nameEl) nameEl.textContent = name;
    document.title = name + ' · Лист персонажа';
    const sub = document.getElementById('char-sub');
    if (!sub) return;
    sub.replaceChildren();
    // Each part (with the separator after it) keeps to one line: a narrow header wraps the
    // sub-line between parts, so no part, "БМ +2" included, is ever cut.
    const parts = subLineParts(doc, sheet.computed.pb, sheet.srdNames);
    parts.forEach((part, i) => {
      const piece = document.createElement('span');
      piece.className = 'topbar__sub-part';
      if (part.bold) {
        const b = document.createElement('b');
        b.textContent = part.text;
        if (part.warning && root.NymraSheetDom) root.NymraSheetDom.markStored(b, part.warning);
        piece.append(b);
      } else {
        piece.append(document.createTextNode(part.text));
      }
      sub.append(piece);
      if (i < parts.length - 1) {
        piece.append(document.createTextNode(' ·'));
        sub.append(document.createTextNode(' '));
      }
    });
  }

  function placeCaretAtEnd(el) {
    const range = document.createRange();
    range.selectNodeContents(el);
    range.collapse(false);
    const selection = window.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
  }

  // The edited name, trimmed; the no-break spaces that an editable element types for
  // repeated blanks and pasted line breaks become plain blanks. A name left untouched is the
  // stored one, whatever blanks it holds, so it is not saved again.
  function editedName(el, stored) {
    const raw = el.textContent || '';
    if (raw === stored) return stored;
    return raw.replace(/\u00a0/g, ' ').replace(/[\r\n]+/g, ' ').trim() || NO_NAME;
  }

  function wireName(sheet) {
    const el = document.getElementById('char-name');
    if (!el) return;
    let cancelled = false;
    const startEdit = () => {
      if (el.isContentEditable) return;
      try { el.contentEditable = 'plaintext-only'; } catch (_) { el.contentEditable = 'true'; }
      el.classList.add('topbar__name--edit');
      if (document.activeElement !== el) el.focus();
      placeCaretAtEnd(el);
    };
    el.addEventListener('click', startEdit);
    el.addEventListener('focus', startEdit);
    el.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') {
        event.preventDefault();
        el.blur();
      } else if (event.key === 'Escape') {
        event.preventDefault();
        cancelled = true;
        el.blur();
      }
    });
    el.addEventListener('blur', () => {
      el.contentEditable = 'false';
      el.classList.remove('topbar__name--edit');
      const before = storedName(sheet.base);
      const typed = cancelled ? before : editedName(el, before);
      cancelled = false;
      el.textContent = typed === before ? before : typed;
      if (typed === before) return;
      const doc = sheet.base;
      if (!doc.identity || typeof doc.identity !== 'object') doc.identity = {};
      doc.identity.name = typed;
      document.title = typed + ' · Лист персонажа';
      sheet.queueSave();
    });
  }

  function wireMenu(sheet) {
    const button = document.getElementById('char-menu-btn');
    const menu = document.getElementById('char-menu');
    const reset = document.getElementById('char-menu-reset');
    const confirmReset = document.getElementById('reset-confirm-yes');
    if (!button || !menu) return;
    const tip = button.getAttribute('data-tip') || '';
    // The button's tooltip would cover the open menu's item: it is off while the menu is open.
    const setOpen = (open) => {
      menu.hidden = !open;
      button.setAttribute('aria-expanded', String(open));
      button.setAttribute('data-tip', open ? '' : tip);
      if (open) root.NymraTooltip.hide();
    };
    button.addEventListener('click', (event) => {
      event.stopPropagation();
      setOpen(menu.hidden);
    });
    document.addEventListener('click', (event) => {
      if (!menu.hidden && !menu.contains(event.target) && !button.contains(event.target)) setOpen(false);
    });
    if (reset) {
      reset.addEventListener('click', () => {
        setOpen(false);
        sheet.openModal('reset-confirm-modal');
      });
    }
    if (confirmReset) {
      let busy = false;
      confirmReset.addEventListener('click', async () => {
        if (busy) return;
        busy = true;
        sheet.closeModal('reset-confirm-modal');
        // No queued save may land after the delete and bring the character back.
        const held = await sheet.holdSaves();
        try {
          await sheet.api.deleteCharacter();
          // The notes this device kept for the character go with it.
          try {
            root.NymraJournalRules.dropNotes(root.localStorage, root.NymraDocumentId.of(sheet.base));
          } catch (_) { /* no storage: nothing kept */ }
          window.location.href = '/wizard?mode=create';
        } catch (error) {
          sheet.resumeSaves(held);
          console.error('Reset failed:', error);
          root.NymraModal.alert({ title: 'Не удалось сбросить персонажа', message: root.NymraText.errorText(error) });
        } finally {
          busy = false;
        }
      });
    }
  }

  const NymraSheetHeader = { draw, wireName, wireMenu, subLineParts, NO_NAME };
  root.NymraSheetHeader = NymraSheetHeader;
  const list = (root.NymraSheetBlocks = root.NymraSheetBlocks || []);
  // The identity as a text (the name's editor changes it in place), the bonus and the
  // reference names the sub-line shows.
  const drawsFrom = (sheet) => [JSON.stringify(sheet.base && sheet.base.identity), sheet.computed.pb, sheet.srdNames];
  list.push({ name: 'header', draw, drawsFrom, wire: wireName });
  list.push({ name: 'characterMenu', wire: wireMenu });
})(window);
