// The play sheet's start-up and wiring: load the character, build the flat state, draw and
// wire every block in a fixed order, and keep the document saved.
//
// Blocks live in files of their own, loaded by play.html before this script. Each one adds
// itself to the list `NymraSheetBlocks`:
//   (window.NymraSheetBlocks = window.NymraSheetBlocks || []).push({
//     name: 'header',            // its place in DRAW_ORDER / WIRE_ORDER below
//     draw(sheet) {},            // rebuilds the block from sheet.computed (its numbers),
//                                // sheet.state and sheet.base (its texts)
//     drawsFrom(sheet) {},       // optional: the values its draw reads (parts of
//                                // sheet.computed, texts and numbers of the state or the
//                                // document); a redraw finds each the same (===) as at its
//                                // last draw and leaves the block as it is. An in-place
//                                // editor that changed the block's elements asks for the
//                                // next redraw to draw it all the same: sheet.drawAgain(name)
//     wire(sheet) {},            // binds its controls, once
//     lazy(sheet) {},            // optional: starts a background load (start-up step 9)
//   });
// `sheet` is `NymraSheet` (below). A block that is not in the order lists runs after those
// that are, in the order the blocks were added.
//
// NymraSheet: `base` and `state` (the two values below), `api` (NymraAPI), `queueSave()`
// after an edit, `saveNow()` for a write that must land at once (rejects on failure),
// `setBase(doc)` for a new document from elsewhere, `navigate(url)` to leave the sheet
// (pending edits are written first), `holdSaves()` / `resumeSaves(held)` around a delete,
// `redraw()` after an edit, `drawAgain(name)` before it when an in-place editor changed the
// elements of block `name`, `computed` (the derived character of the last redraw),
// `setReference(name, list)` for a reference list loaded later (spells, infusions),
// `openModal(id)` / `closeModal(id)`, `setSaveStatus(kind, text)`, the reference caches
// `srdNames` / `srdEquipment` with `loadSrdNames()` / `loadSrdEquipment()`.
//
// After every edit the sheet computes the whole derived character once
// (NymraComputedCharacter) and draws the blocks from it: no block names the blocks an edit
// touches, and none computes a rule number of its own. A block that says what it draws from
// is drawn again only when that changed; the computed character gives back the same value
// for a list part whose inputs did not change, so an edit's cost does not grow with the
// lists it did not touch.

/* The two values of the page: the loaded document and the flat state made from it. */
var baseCharacter = null; // eslint-disable-line no-var
var state = null; // eslint-disable-line no-var

(function () {
  const DRAW_ORDER = [
    'header', 'abilities', 'topWidgets', 'speeds', 'experience', 'coins', 'inventory', 'carry',
    'hitDiceType', 'luck', 'saves', 'skills', 'passives', 'hitPoints', 'hitDice', 'deathSaves',
    'conditions', 'exhaustion', 'concentration', 'actions', 'attacks', 'classLevel',
    'levelUpGlow', 'features', 'optionalFeatures', 'spellbookButton', 'infusionsButton',
    'knownSpells', 'spellSlots',
  ];
  const LATE_DRAW_ORDER = ['languages', 'proficiencies'];
  const WIRE_ORDER = [
    'hitPoints', 'deathSaves', 'exhaustion', 'concentration', 'actions', 'luck', 'features',
    'journalTabs', 'themePicker', 'journal', 'modals', 'experience', 'tooltips',
    'collapsible', 'markdown', 'coins', 'inventory', 'attacks', 'levelUpHelp', 'acBonus',
    'initiativeBonus', 'inspiration', 'speeds', 'languages', 'proficiencies', 'header',
    'characterMenu', 'diceTray', 'diePicker', 'knownSpells', 'spellSlots', 'hitDieSpending',
  ];
  const SAVE_DELAY_MS = 800;
  const LEVELUP_BANNER = 'Уровень повышен. Не забудь добавить новые заклинания / маневры / инвокации вручную, если положены.';

  const Text = window.NymraText;
  const Computed = window.NymraComputedCharacter;
  const blocks = () => (Array.isArray(window.NymraSheetBlocks) ? window.NymraSheetBlocks : []);
  let autosave = null;
  let srdNamesPromise = null;
  let srdEquipmentPromise = null;
  let computed = null;
  // The reference lists the derived character needs, as they arrive.
  const refs = { spells: null, infusions: null, xpTable: null, classes: null, classProgression: null };

  const sheet = {
    get base() { return baseCharacter; },
    get state() { return state; },
    get computed() { return computed; },
    api: window.NymraAPI,
    srdNames: { races: [], classes: [], backgrounds: [] },
    srdEquipment: null,
    // A new base document from elsewhere (the spellbook, the infusion catalogue).
    setBase(doc) {
      baseCharacter = doc;
      if (autosave) autosave.touch();
    },
    queueSave() {
      if (typeof window.nymraQueueSave === 'function') window.nymraQueueSave();
    },
    // Writes a pending save before the sheet leaves the page (to the wizard, a reload).
    async navigate(url) {
      if (autosave) {
        try { await autosave.flush(); } catch (_) { /* the status line shows the failure */ }
      }
      window.location.href = url;
    },
    // Writes the document at once (after a write in flight); rejects with the failure.
    saveNow() {
      return autosave ? autosave.saveNow() : Promise.resolve();
    },
    // Drops a pending save and blocks new ones until `resume`, so that no late write brings
    // back a character that is being deleted.
    async holdSaves() {
      if (!autosave) return { hadPending: false };
      const held = autosave.suspend();
      await held.idle;
      return held;
    },
    resumeSaves(held) {
      if (autosave) autosave.resume(!!(held && held.hadPending));
    },
    // Computes the derived character anew and draws the blocks whose inputs changed.
    redraw() {
      if (!state || !baseCharacter) return;
      computed = Computed.compute(state, baseCharacter, refs);
      runInOrder('draw', DRAW_ORDER.concat(LATE_DRAW_ORDER));
    },
    drawAgain(name) {
      for (const block of blocks()) if (block && block.name === name) drawnFrom.delete(block);
    },
    setReference(name, value) {
      refs[name] = value;
      sheet.redraw();
    },
    openModal(id) {
      const el = document.getElementById(id);
      if (el) el.classList.add('show');
    },
    closeModal(id) {
      const el = document.getElementById(id);
      if (el) el.classList.remove('show');
    },
    loadSrdNames,
    loadSrdEquipment,
    setSaveStatus,
  };
  window.NymraSheet = sheet;

  function runHook(block, kind) {
    try {
      block[kind](sheet);
      return true;
    } catch (error) {
      console.error('[sheet] ' + block.name + ' ' + kind + ' failed:', error);
      return false;
    }
  }

  // The inputs of each block's last draw (of the blocks that name theirs).
  const drawnFrom = new Map();
  const sameInputs = (a, b) => !!a && !!b && a.length === b.length && a.every((v, i) => v === b[i]);

  function drawBlock(block) {
    let inputs = null;
    if (typeof block.drawsFrom === 'function') {
      try { inputs = block.drawsFrom(sheet); } catch (_) { inputs = null; }
    }
    if (inputs && sameInputs(inputs, drawnFrom.get(block))) return;
    drawnFrom.delete(block);
    if (runHook(block, 'draw') && inputs) drawnFrom.set(block, inputs);
  }

  const runBlock = (block, kind) => (kind === 'draw' ? drawBlock(block) : runHook(block, kind));

  function runStep(kind, name) {
    for (const block of blocks()) {
      if (block && block.name === name && typeof block[kind] === 'function') runBlock(block, kind);
    }
  }

  function runInOrder(kind, order, skip) {
    for (const name of order) runStep(kind, name);
    for (const block of blocks()) {
      if (!block || typeof block[kind] !== 'function') continue;
      if (order.includes(block.name) || (skip && skip.includes(block.name))) continue;
      runBlock(block, kind);
    }
  }

  function setSaveStatus(kind, text) {
    const el = document.getElementById('save-status');
    if (!el) return;
    el.className = 'save-status ' + kind;
    el.textContent = text;
  }

  // ---- failures of the load ----

  function failureBlock(parts) {
    const block = document.createElement('div');
    block.className = 'load-error';
    block.setAttribute('role', 'alert');
    for (const part of parts) {
      if (typeof part === 'string') block.append(document.createTextNode(part));
      else {
        const code = document.createElement('code');
        code.textContent = part.code;
        block.append(code);
      }
    }
    document.body.prepend(block);
  }

  // The page stays on its failure: the status line says so, and the menu still offers a new
  // character.
  function stayFailed() {
    setSaveStatus('error', '⚠ Персонаж не загружен');
    runStep('wire', 'characterMenu');
    window.NymraTooltip.init();
  }

  // What a damaged document lacks, in the player's words: "нет хитов, характеристик".
  const NEEDED_PARTS = [
    [(d) => d.combat && d.combat.hp, 'хитов'], [(d) => d.combat && d.combat.hit_dice, 'костей здоровья'],
    [(d) => d.combat && d.combat.death_saves, 'спасбросков от смерти'], [(d) => d.identity, 'сведений о личности'],
    [(d) => d.stats, 'характеристик'],
  ];
  function damageReason(damaged) {
    const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
    if (!isObject(damaged)) return 'это не запись персонажа';
    const missing = NEEDED_PARTS.filter(([has]) => !isObject(has(damaged))).map(([, name]) => name);
    return missing.length ? 'в нём нет ' + missing.join(', ') : 'лист не смог его прочитать';
  }

  // A stored document that fails the shape check is kept (a copy beside it) and the player is
  // told before the creation wizard can write over it.
  async function keepDamaged(damaged) {
    let where;
    try {
      where = await sheet.api.keepDamagedCopy(damaged);
    } catch (copyError) {
      failureBlock(['Сохранённый персонаж повреждён (' + damageReason(damaged) + '), а его копию сохранить не удалось: '
        + Text.errorText(copyError) + '. Визард не открыт, чтобы не затереть персонажа.']);
      stayFailed();
      return;
    }
    await window.NymraModal.alert({
      title: 'Персонаж повреждён',
      message: 'Сохранённый персонаж не открывается: ' + damageReason(damaged) + '.'
        + (where ? ' Его копия сохранена как «' + where + '».' : '')
        + ' Сейчас откроется визард создания нового персонажа.',
    });
    window.location.replace('/wizard?mode=create');
  }

  function handleLoadFailure(error, params, damaged) {
    const desktop = !!(window.NymraMode && window.NymraMode.isDesktop);
    if (error && error.status === 404) {
      if (!params.has('from')) {
        if (damaged !== undefined && damaged !== null) keepDamaged(damaged);
        else window.location.replace('/wizard?mode=create');
        return;
      }
      failureBlock([desktop
        ? 'Визард завершился, но персонаж не сохранился.'
        : 'Визард завершился, но персонаж не сохранился. Проверьте логи сервера.']);
      stayFailed();
      return;
    }
    console.error('Не удалось загрузить персонажа:', error);
    const text = Text.errorText(error);
    failureBlock(desktop
      ? ['Ошибка загрузки персонажа: ' + text + '.']
      : ['Ошибка загрузки персонажа: ' + text + '. Запусти сервер: ', { code: 'node server.mjs' }, '.']);
    stayFailed();
  }

  // ---- reference data loaded in the background ----

  function loadSrdNames() {
    if (srdNamesPromise) return srdNamesPromise;
    const area = (name) => Promise.resolve()
      .then(() => sheet.api.loadSRD(name))
      .then((list) => (Array.isArray(list) ? list : []))
      .catch(() => []);
    srdNamesPromise = Promise.all([area('races'), area('classes'), area('backgrounds')])
      .then(([races, classes, backgrounds]) => {
        sheet.srdNames = { races, classes, backgrounds };
        refs.classes = classes;
        sheet.redraw();
        return sheet.srdNames;
      });
    return srdNamesPromise;
  }

  function equipmentIndex(list) {
    const index = new Map();
    const key = (v) => (typeof v === 'string' ? v.trim().toLowerCase() : '');
    for (const entry of list) {
      if (!entry) continue;
      if (key(entry.name_ru)) index.set(key(entry.name_ru), entry);
      if (key(entry.name)) index.set(key(entry.name), entry);
    }
    return index;
  }

  // Older items stored without a slot get their weapon, armour or shield fields by name.
  function enrichInventory(list) {
    const autofill = window.NymraItemAutofill;
    const items = baseCharacter && baseCharacter.inventory && baseCharacter.inventory.items;
    if (!Array.isArray(items)) return;
    const index = equipmentIndex(list);
    let changed = false;
    for (const item of items) {
      // The empty text is the slot of other gear, chosen in the item editor: only a missing
      // slot marks an older item.
      if (!item || (item.slot !== undefined && item.slot !== null) || typeof item.name !== 'string') continue;
      const entry = index.get(item.name.trim().toLowerCase());
      if (!entry) continue;
      const fields = autofill.srdItemToInventoryFields(entry) || {};
      if (!fields.slot) continue;
      item.slot = fields.slot;
      if (typeof item.weight_lb !== 'number' || item.weight_lb === 0) item.weight_lb = fields.weight_lb;
      item.weapon = fields.weapon === undefined ? null : fields.weapon;
      item.armor = fields.armor === undefined ? null : fields.armor;
      item.shield = fields.shield === undefined ? null : fields.shield;
      changed = true;
    }
    if (changed) {
      sheet.queueSave();
      sheet.redraw();
    }
  }

  // Resolves to the equipment list, or null after a failure (the next call tries again).
  function loadSrdEquipment() {
    if (!srdEquipmentPromise) {
      srdEquipmentPromise = Promise.resolve()
        .then(() => sheet.api.loadSRD('srd_equipment'))
        .then((list) => {
          const entries = Array.isArray(list) ? list : [];
          sheet.srdEquipment = entries;
          try { enrichInventory(entries); } catch (e) { console.warn('[sheet] equipment enrichment skipped:', e); }
          return entries;
        })
        .catch(() => {
          srdEquipmentPromise = null;
          return null;
        });
    }
    return srdEquipmentPromise;
  }

  // ---- generic modal behaviour ----

  function wireModals() {
    document.addEventListener('click', (event) => {
      const target = event.target;
      if (!(target instanceof Element)) return;
      const backdrop = target.closest('.modal-backdrop');
      // Dialogs that close themselves (their promise must settle) are left to their own handlers.
      if (!backdrop || backdrop.classList.contains('nymra-modal') || backdrop.hasAttribute('data-own-close')) return;
      if (target === backdrop || target.closest('[data-close]')) backdrop.classList.remove('show');
    });
    // A key another handler has dealt with (a suggestion list, an inner question) is left alone.
    document.addEventListener('keydown', (event) => {
      if (event.key !== 'Escape' || event.defaultPrevented) return;
      document.querySelectorAll('.modal-backdrop.show:not(.nymra-modal):not([data-own-close])').forEach((m) => m.classList.remove('show'));
    });
  }

  function showLevelUpBanner() {
    const banner = document.createElement('div');
    banner.className = 'banner banner--levelup';
    banner.setAttribute('role', 'status');
    const text = document.createElement('span');
    text.textContent = LEVELUP_BANNER;
    const close = document.createElement('button');
    close.type = 'button';
    close.className = 'banner__close';
    close.textContent = '✕';
    close.setAttribute('aria-label', 'Закрыть');
    close.addEventListener('click', () => banner.remove());
    banner.append(text, close);
    document.body.prepend(banner);
  }

  function setUpAutosave() {
    autosave = window.NymraAutosave.create({
      delay: SAVE_DELAY_MS,
      build: () => (state && baseCharacter ? window.NymraMapper.toCharacter(state, baseCharacter) : null),
      write: (doc) => sheet.api.saveCharacter(doc),
      onSaved(doc, info) {
        if (!info.baseChanged) baseCharacter = doc;
        setSaveStatus('saved', '✓ Лист сохранён в ' + Text.clockText(new Date()));
        window.NymraSaveGuard.saved();
      },
      onError(error) {
        setSaveStatus('error', '⚠ Не сохранилось: ' + Text.errorText(error));
        window.NymraSaveGuard.failed(Text.errorText(error));
      },
    });
    if (sheet.api.backend === 'pwa') {
      window.NymraSaveGuard.watchOtherTabs(sheet.api.LS_CHAR_KEY, () => autosave.suspend(), setSaveStatus);
    }
    window.nymraQueueSave = () => autosave.queue();
    // An editor still open (the name, a score, a speed) commits first, so what was typed is
    // part of the last write.
    const leave = () => {
      window.NymraSheetDom.commitOpenEditors();
      return autosave.flush();
    };
    // Leaving the page some other way (a link, a reload, closing a browser tab) still starts
    // the last write; nothing waits for it there, so the desktop window uses the hook below.
    window.addEventListener('beforeunload', () => { leave(); });
    window.addEventListener('pagehide', () => { leave(); });
    // The desktop window awaits this before it closes, so the last write reaches the store.
    const bridge = window.__NYMRA__;
    if (bridge && typeof bridge.onCloseRequested === 'function') bridge.onCloseRequested(leave);
  }

  async function repairArtificer(doc) {
    const artificer = window.NymraArtificer;
    if (!artificer.isArtificer(doc)) return doc;
    try {
      const progression = await sheet.api.loadSRD('class_progression');
      const entry = progression && typeof progression === 'object' ? progression.artificer : null;
      const result = artificer.repairSpellcasting(doc, entry);
      return result && result.changed ? result.ch : doc;
    } catch (error) {
      console.warn('[artificer] repair skipped:', error);
      return doc;
    }
  }

  // A document without its own id (made before documents had one) gets it now, and the notes
  // this device kept for "the" character move to it.
  function identify(doc) {
    const identified = window.NymraDocumentId.ensure(doc);
    if (identified !== doc) {
      try {
        window.NymraJournalRules.adoptLegacyNotes(window.localStorage, identified.uid);
      } catch (_) { /* no storage: no notes to move */ }
    }
    return identified;
  }

  async function init() {
    // The stored theme applies before anything is drawn, failure blocks included.
    window.NymraTheme.init();

    let params = new URLSearchParams(window.location.search);
    if (params.get('from') === 'wizard' && params.get('levelup') === 'ok') {
      showLevelUpBanner();
      window.history.replaceState(null, '', window.location.pathname);
      params = new URLSearchParams('');
    }

    try {
      window.__nymraSettings = await sheet.api.loadSettings();
    } catch (error) {
      console.warn('Не удалось загрузить настройки фич:', error);
      window.__nymraSettings = {};
    }

    let doc;
    let flatState;
    let needsSave = false;
    let loaded;
    // The experience table comes with the character: the header's progress needs it.
    const xpTable = Promise.resolve().then(() => sheet.api.loadSRD('xp_to_level')).catch(() => null);
    try {
      loaded = await sheet.api.loadCharacter();
      doc = window.NymraMapper.migrateLegacyCharacterFields(loaded);
      if (JSON.stringify(doc) !== JSON.stringify(loaded)) needsSave = true;
      const identified = identify(doc);
      if (identified !== doc) needsSave = true;
      doc = identified;
      const repaired = await repairArtificer(doc);
      if (repaired !== doc) needsSave = true;
      doc = repaired;
      flatState = window.NymraMapper.toState(doc);
    } catch (error) {
      handleLoadFailure(error, params, error && error.document !== undefined ? error.document : loaded);
      return;
    }
    baseCharacter = doc;
    state = flatState;
    refs.xpTable = await xpTable;

    computed = Computed.compute(state, baseCharacter, refs);
    runInOrder('draw', DRAW_ORDER, LATE_DRAW_ORDER);
    for (const block of blocks()) if (block && typeof block.lazy === 'function') runHook(block, 'lazy');
    loadSrdEquipment();
    loadSrdNames();
    for (const name of LATE_DRAW_ORDER) runStep('draw', name);

    const builtIn = {
      modals: wireModals,
      tooltips: () => window.NymraTooltip.init(),
    };
    for (const name of WIRE_ORDER) {
      if (builtIn[name]) builtIn[name]();
      runStep('wire', name);
    }
    for (const block of blocks()) {
      if (block && typeof block.wire === 'function' && !WIRE_ORDER.includes(block.name)) runHook(block, 'wire');
    }
    window.NymraColumnResize.bindColumnResize();

    setUpAutosave();
    if (needsSave) window.nymraQueueSave();
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', init);
  else init();
})();
