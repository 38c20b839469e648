// The spell catalogue: every spell of the reference data, filtered by name, level, school and
// class, with cards that add a spell to the character's known spells or take it out. Each
// change is saved at once. One implementation serves two hosts: the page spellbook.html and
// the dialog over the sheet (spellbook_popup.js); both carry the controls below.
(function (root) {
  'use strict';
  const M = root.NymraCharacterMath || require('./character_math.js');
  const Patch = () => root.NymraDocumentPatch || require('./document_patch.js');

  const CASTER_CLASSES = ['artificer', 'bard', 'cleric', 'druid', 'paladin', 'ranger', 'sorcerer', 'warlock', 'wizard'];
  // Subclasses that cast from the wizard's list (their level-up writes the ability and slots).
  const WIZARD_LIST_SUBCLASSES = ['eldritch_knight', 'arcane_trickster'];
  const CLASS_LABELS = {
    artificer: 'Изобретатель', barbarian: 'Варвар', bard: 'Бард', cleric: 'Жрец', druid: 'Друид',
    fighter: 'Воин', monk: 'Монах', paladin: 'Паладин', ranger: 'Следопыт', rogue: 'Плут',
    sorcerer: 'Чародей', warlock: 'Колдун', wizard: 'Волшебник',
  };
  const Meta = root.NymraSpellMetaI18n || require('./spell_meta_i18n.js');
  const SCHOOLS = Meta.SCHOOLS;
  const schoolLabel = Meta.schoolLabel;
  const LEVEL_CHIPS = [[0, 'Заговор']].concat([1, 2, 3, 4, 5, 6, 7, 8, 9].map((n) => [n, String(n)]));
  const SEARCH_DELAY_MS = 80;
  const NOTE_MS = 4000;
  const OPEN_MS = 240;

  const has = (obj, key) => Object.prototype.hasOwnProperty.call(obj, key);
  const list = (value) => (Array.isArray(value) ? value : []);
  const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
  const spellLevel = (spell) => (typeof spell.level === 'number' && Number.isFinite(spell.level) ? spell.level : 0);
  const errorMessage = (error) => (error && error.message) || String(error);
  const collator = new Intl.Collator('ru');

  // ---- the character as the catalogue reads it ----

  const firstClass = M.firstClass;

  function classIdOf(ch) {
    const cls = firstClass(ch);
    if (cls && cls.name) return String(cls.name);
    return ch && isObject(ch.class) && ch.class.id ? String(ch.class.id) : '';
  }

  function subclassOf(ch) {
    const cls = firstClass(ch);
    return cls && typeof cls.subclass === 'string' ? cls.subclass : '';
  }

  function characterLevel(ch) {
    const cls = firstClass(ch);
    if (cls) return M.readLevel(cls.level).value;
    return ch && !cls && typeof ch.level === 'number' ? ch.level : null;
  }

  function characterName(ch) {
    if (ch && ch.identity && typeof ch.identity.name === 'string') return ch.identity.name;
    return ch && typeof ch.name === 'string' ? ch.name : '';
  }

  function isCaster(ch) {
    const id = classIdOf(ch);
    return !id || CASTER_CLASSES.includes(id) || WIZARD_LIST_SUBCLASSES.includes(subclassOf(ch));
  }

  // The class whose spell list the catalogue starts with.
  function listClassOf(ch) {
    return WIZARD_LIST_SUBCLASSES.includes(subclassOf(ch)) ? 'wizard' : classIdOf(ch);
  }

  // ---- rules ----

  function filterSpells(spells, criteria) {
    if (!Array.isArray(spells)) return [];
    const c = criteria || {};
    const query = String(c.query || '').toLowerCase().trim();
    const levels = list(c.levels);
    const schools = list(c.schools);
    const classes = list(c.classes);
    return spells.filter((spell) => {
      if (!spell) return false;
      if (query) {
        const hay = String(spell.name_ru || '').toLowerCase().trim() + ' ' + String(spell.name_en || '').toLowerCase().trim();
        if (!hay.includes(query)) return false;
      }
      if (levels.length && !levels.includes(spell.level)) return false;
      if (schools.length && !schools.includes(spell.school)) return false;
      if (classes.length && !list(spell.classes).some((id) => classes.includes(id))) return false;
      return true;
    });
  }

  function knownKey(spell) {
    return spellLevel(spell) === 0 ? 'cantrips_known' : 'spells_known';
  }

  function isKnown(ch, spell) {
    if (!spell) return false;
    return list(ch && ch.spells && ch.spells[knownKey(spell)]).includes(spell.id);
  }

  // The character with one known list changed (`cantrips_known` or `spells_known`): only
  // that list is written, every other member of the document stays as stored.
  function withKnown(ch, spell, change) {
    const key = knownKey(spell);
    const ids = list(ch && isObject(ch.spells) ? ch.spells[key] : undefined);
    return Patch().withPath(ch || {}, ['spells', key], change(ids));
  }

  function addToKnown(ch, spell) {
    if (!spell || isKnown(ch, spell)) return ch;
    return withKnown(ch, spell, (ids) => ids.concat([spell.id]));
  }

  function removeFromKnown(ch, spell) {
    if (!spell || !isKnown(ch, spell)) return ch;
    return withKnown(ch, spell, (ids) => ids.filter((id) => id !== spell.id));
  }

  function levelLabel(level) {
    return Number(level) === 0 ? 'Заговоры' : 'Уровень ' + level;
  }

  function classLabel(id) {
    return has(CLASS_LABELS, id) ? CLASS_LABELS[id] : String(id || '');
  }

  function spellArray(area) {
    if (Array.isArray(area)) return area;
    return isObject(area) ? Object.values(area) : [];
  }

  // ---- texts of a card ----

  function meta() {
    return root.NymraSpellMetaI18n || null;
  }

  function translated(kind, value) {
    const m = meta();
    const fn = m && m['translate' + kind];
    if (typeof fn === 'function') return fn(value);
    return value == null ? '' : String(value);
  }

  function componentsText(components) {
    if (!isObject(components)) return '';
    const parts = [];
    if (components.V) parts.push('В');
    if (components.S) parts.push('С');
    if (components.M) parts.push(typeof components.M === 'string' ? 'М (' + components.M + ')' : 'М');
    return parts.join(', ');
  }

  function shortMeta(spell) {
    const parts = [translated('CastingTime', spell.casting_time), translated('Range', spell.range), schoolLabel(spell.school)]
      .filter((t) => t);
    return parts.join(' · ') + (spell.concentration ? ' · Концентрация' : '');
  }

  // ---- elements ----

  const el = (...args) => root.NymraDom.el(...args);
  const button = (...args) => root.NymraDom.button(...args);

  function chip(group, value, label) {
    return button('sb-chip', label, { 'data-group': group, 'data-value': String(value), 'aria-pressed': 'false' });
  }

  // The filter and list markup of both hosts, for a host that builds it in script.
  function buildControls() {
    const wrap = el('div', 'sb-body');
    const filters = el('aside', 'sb-filters');
    const search = el('label', 'sb-search');
    search.append(el('span', 'sb-label', 'Поиск'));
    const input = el('input');
    input.id = 'sb-search';
    input.type = 'search';
    input.placeholder = 'по имени (ru/en)…';
    input.autocomplete = 'off';
    search.append(input);
    filters.append(search);
    for (const [id, title] of [['sb-level-chips', 'Уровень'], ['sb-school-chips', 'Школа'], ['sb-class-chips', 'Класс']]) {
      const group = el('div', 'sb-group');
      group.append(el('div', 'sb-label', title));
      const chips = el('div', 'sb-chips');
      chips.id = id;
      chips.setAttribute('role', 'group');
      chips.setAttribute('aria-label', title);
      group.append(chips);
      filters.append(group);
    }
    const foot = el('div', 'sb-filter-foot');
    const count = el('span', 'sb-count');
    count.id = 'sb-count';
    const reset = button('btn btn--ghost sb-reset', 'Сбросить', { id: 'sb-reset' });
    reset.hidden = true;
    foot.append(count, reset);
    filters.append(foot);
    const listEl = el('div', 'sb-list', 'Загрузка заклинаний…');
    listEl.id = 'sb-list';
    listEl.setAttribute('aria-live', 'polite');
    wrap.append(filters, listEl);
    return wrap;
  }

  function fillChips(container, group, entries) {
    if (!container || container.children.length) return;
    for (const [value, label] of entries) container.append(chip(group, value, label));
  }

  function skeleton(listEl) {
    listEl.textContent = '';
    for (let g = 0; g < 2; g++) {
      const block = el('div', 'sb-skeleton');
      block.append(el('div', 'sb-skeleton__head'));
      for (let i = 0; i < 6; i++) block.append(el('div', 'sb-skeleton__row'));
      listEl.append(block);
    }
  }

  // ---- the mount ----

  let current = null;

  function mount(rootEl, options) {
    const host = rootEl && rootEl.querySelector ? rootEl : null;
    const listEl = host && host.querySelector('#sb-list');
    if (!listEl) return null;
    if (current) current.destroy();
    const opts = options || {};
    const q = (id) => host.querySelector('#' + id);
    const m = {
      root: host, character: null, spells: [], onChange: opts.onChange, onSaveError: opts.onSaveError,
      cards: new Map(), searchTimer: 0, queue: Promise.resolve(), alive: true, listeners: [],
    };

    function on(target, type, fn) {
      if (!target) return;
      target.addEventListener(type, fn);
      m.listeners.push(() => target.removeEventListener(type, fn));
    }

    function pressed(group) {
      return Array.from(host.querySelectorAll('.sb-chip[data-group="' + group + '"][aria-pressed="true"]')).map((b) => b.dataset.value);
    }

    function criteria() {
      const search = q('sb-search');
      return {
        query: search ? search.value : '',
        levels: pressed('level').map(Number),
        schools: pressed('school'),
        classes: pressed('class'),
      };
    }

    function updateReset() {
      const reset = q('sb-reset');
      if (!reset) return;
      const c = criteria();
      reset.hidden = !(c.levels.length || c.schools.length || c.classes.length || c.query.trim());
    }

    function cardFor(spell) {
      let card = m.cards.get(spell);
      if (card) return card;
      const node = el('article', 'sb-card');
      node.dataset.id = String(spell.id);
      const head = el('div', 'sb-card__head');
      const toggle = button('sb-card__toggle', null, { 'data-action': 'expand', 'aria-expanded': 'false' });
      const mark = el('span', 'sb-card__mark');
      const title = el('span', 'sb-card__title');
      title.append(el('span', 'sb-card__name', spell.name_ru || spell.name_en || ''));
      if (spell.name_ru && spell.name_en) title.append(el('span', 'sb-card__en', spell.name_en));
      const short = el('span', 'sb-card__meta', shortMeta(spell));
      toggle.append(mark, title, short, el('span', 'sb-card__chevron', '▾'));
      const add = button('sb-card__add', null, { 'data-action': 'toggle-known' });
      head.append(toggle, add);
      node.append(head);
      card = { node, mark, add, toggle, panel: null, state: null };
      m.cards.set(spell, card);
      return card;
    }

    function setCardState(card, known, caster) {
      const state = caster ? (known ? 'known' : 'free') : 'closed';
      if (card.state === state) return;
      card.state = state;
      card.mark.textContent = known ? '✓' : '';
      card.node.classList.toggle('sb-card--known', known);
      card.add.disabled = !caster;
      if (!caster) {
        card.add.textContent = '— недоступно';
        card.add.dataset.tip = 'Этому персонажу заклинания недоступны';
      } else {
        card.add.textContent = known ? '✓ Добавлено · Убрать' : '+ Добавить';
        delete card.add.dataset.tip;
      }
    }

    function buildPanel(spell) {
      const panel = el('div', 'sb-card__panel');
      const rows = [
        ['Время:', translated('CastingTime', spell.casting_time)],
        ['Дистанция:', translated('Range', spell.range)],
        ['Компоненты:', componentsText(spell.components)],
        ['Длительность:', translated('Duration', spell.duration)],
        ['Школа:', schoolLabel(spell.school) + (spell.concentration ? ', концентрация' : '')],
      ];
      const facts = el('dl', 'sb-card__facts');
      for (const [label, value] of rows) facts.append(el('dt', '', label), el('dd', '', value));
      panel.append(facts, el('p', 'sb-card__desc', spell.description_ru || spell.description_en || ''));
      if (spell.higher_level) {
        const higher = el('p', 'sb-card__higher');
        higher.append(el('b', '', 'На больших уровнях:'), document.createTextNode(' ' + spell.higher_level));
        panel.append(higher);
      }
      return panel;
    }

    function setExpanded(card, spell, open) {
      if (open && !card.panel) {
        card.panel = buildPanel(spell);
        card.node.append(card.panel);
      }
      card.toggle.setAttribute('aria-expanded', open ? 'true' : 'false');
      card.node.classList.toggle('sb-card--open', open);
      if (!card.panel) return;
      card.panel.hidden = !open;
      const reduced = root.matchMedia && root.matchMedia('(prefers-reduced-motion: reduce)').matches;
      if (open && !reduced && typeof card.panel.animate === 'function') {
        card.panel.animate([{ opacity: 0, maxHeight: '0px' }, { opacity: 1, maxHeight: card.panel.scrollHeight + 'px' }],
          { duration: OPEN_MS, easing: 'ease-out' });
      }
    }

    function draw() {
      const all = m.spells;
      const matches = filterSpells(all, criteria()).sort((a, b) => (spellLevel(a) - spellLevel(b))
        || collator.compare(String(a.name_ru || a.name_en || ''), String(b.name_ru || b.name_en || '')));
      const count = q('sb-count');
      if (count) count.textContent = matches.length + ' / ' + all.length;
      const note = listEl.querySelector('.sb-note');
      if (!matches.length) {
        listEl.textContent = 'Ничего не найдено по фильтру.';
        if (note) listEl.prepend(note);
        return;
      }
      const caster = isCaster(m.character);
      const frag = document.createDocumentFragment();
      let level = null;
      let group = [];
      const flush = () => {
        if (!group.length) return;
        const knownCount = group.filter((s) => isKnown(m.character, s)).length;
        const head = el('h3', 'sb-group-head', levelLabel(level) + ' ');
        const countEl = el('span', 'sb-group-count');
        if (knownCount > 0) countEl.append(el('b', '', knownCount), document.createTextNode(' / ' + group.length + ' в листе'));
        else countEl.textContent = group.length + ' в каталоге';
        head.append(countEl);
        frag.append(head);
        for (const spell of group) {
          const card = cardFor(spell);
          setCardState(card, isKnown(m.character, spell), caster);
          frag.append(card.node);
        }
        group = [];
      };
      for (const spell of matches) {
        const lv = spellLevel(spell);
        if (lv !== level) {
          flush();
          level = lv;
        }
        group.push(spell);
      }
      flush();
      listEl.textContent = '';
      if (note) listEl.append(note);
      listEl.append(frag);
    }

    function showNote(text) {
      const old = listEl.querySelector('.sb-note');
      if (old) old.remove();
      const note = el('div', 'sb-note', text);
      note.setAttribute('role', 'alert');
      listEl.prepend(note);
      setTimeout(() => note.remove(), NOTE_MS);
    }

    function spellById(id) {
      return m.spells.find((s) => s && String(s.id) === id) || null;
    }

    // Clicks run one after another, each on the character as the previous save left it.
    function toggleKnown(id) {
      m.queue = m.queue.then(async () => {
        const spell = spellById(id);
        if (!spell || !m.alive) return;
        const next = isKnown(m.character, spell) ? removeFromKnown(m.character, spell) : addToKnown(m.character, spell);
        try {
          await root.NymraAPI.saveCharacter(next);
        } catch (error) {
          console.error('[spellbook] save failed', error);
          if (typeof m.onSaveError === 'function') {
            try { m.onSaveError(error); } catch (_) { /* the note below still shows */ }
          }
          if (m.alive) showNote('Не удалось сохранить: ' + errorMessage(error));
          return;
        }
        m.character = next;
        if (typeof m.onChange === 'function') {
          try { m.onChange(next); } catch (_) { /* the catalogue goes on */ }
        }
        if (m.alive) draw();
      });
      return m.queue;
    }

    function onListClick(event) {
      const target = event.target instanceof Element ? event.target.closest('[data-action]') : null;
      if (!target || !listEl.contains(target)) return;
      const cardEl = target.closest('.sb-card');
      if (!cardEl) return;
      const spell = spellById(cardEl.dataset.id);
      if (!spell) return;
      if (target.dataset.action === 'expand') {
        const card = cardFor(spell);
        setExpanded(card, spell, card.toggle.getAttribute('aria-expanded') !== 'true');
      } else if (target.dataset.action === 'toggle-known' && !target.disabled) {
        toggleKnown(cardEl.dataset.id);
      }
    }

    function onChipClick(event) {
      const b = event.target instanceof Element ? event.target.closest('.sb-chip') : null;
      if (!b) return;
      b.setAttribute('aria-pressed', b.getAttribute('aria-pressed') === 'true' ? 'false' : 'true');
      draw();
      updateReset();
    }

    function onSearch() {
      clearTimeout(m.searchTimer);
      m.searchTimer = setTimeout(() => {
        if (!m.alive) return;
        draw();
        updateReset();
      }, SEARCH_DELAY_MS);
    }

    function onReset() {
      const search = q('sb-search');
      if (search) search.value = '';
      host.querySelectorAll('.sb-chip[aria-pressed="true"]').forEach((b) => b.setAttribute('aria-pressed', 'false'));
      draw();
      updateReset();
    }

    function selectClass(id) {
      host.querySelectorAll('.sb-chip[data-group="class"]').forEach((b) => {
        b.setAttribute('aria-pressed', b.dataset.value === id ? 'true' : 'false');
      });
    }

    function fillTopBar(ch) {
      const nameEl = q('sb-char-name');
      if (nameEl) nameEl.textContent = characterName(ch);
      const sub = q('sb-char-sub');
      if (!sub) return;
      sub.textContent = '';
      const id = classIdOf(ch);
      if (!id) return;
      sub.append(el('b', '', classLabel(id)));
      const level = characterLevel(ch);
      if (level !== null) sub.append(document.createTextNode(' · ' + level + ' ур.'));
    }

    skeleton(listEl);
    const api = root.NymraAPI;
    const loadCharacter = has(opts, 'character')
      ? Promise.resolve(opts.character)
      : Promise.resolve().then(() => api.loadCharacter()).catch((error) => {
        if (error && error.status === 404) return null;
        throw error;
      });
    const loadSpells = Array.isArray(opts.allSpells)
      ? Promise.resolve(opts.allSpells)
      : Promise.resolve().then(() => api.loadSpells());

    const ready = Promise.all([loadCharacter, loadSpells]).then(([ch, spells]) => {
      if (!m.alive) return;
      m.character = ch || { spells: { cantrips_known: [], spells_known: [] } };
      m.spells = spellArray(spells).filter(Boolean);
      fillTopBar(m.character);
      fillChips(q('sb-level-chips'), 'level', LEVEL_CHIPS);
      fillChips(q('sb-school-chips'), 'school', SCHOOLS);
      fillChips(q('sb-class-chips'), 'class', CASTER_CLASSES.map((id) => [id, CLASS_LABELS[id]]));
      selectClass(listClassOf(m.character));
      for (const id of ['sb-level-chips', 'sb-school-chips', 'sb-class-chips']) on(q(id), 'click', onChipClick);
      on(q('sb-search'), 'input', onSearch);
      on(q('sb-reset'), 'click', onReset);
      on(listEl, 'click', onListClick);
      draw();
      updateReset();
    }, (error) => {
      if (!m.alive) return;
      listEl.textContent = 'Не удалось загрузить данные: ' + errorMessage(error);
    });

    const controller = {
      ready,
      rerender: () => { if (m.alive) draw(); },
      getCharacter: () => m.character,
      // The class chip that is on, switched to another class (when its chip exists).
      selectClass(id) {
        if (!m.alive) return;
        selectClass(id);
        draw();
        updateReset();
      },
      pressedClasses: () => pressed('class'),
      // Resolves when every click so far has been saved or has failed.
      settled: () => m.queue,
      destroy() {
        if (!m.alive) return;
        m.alive = false;
        clearTimeout(m.searchTimer);
        m.listeners.forEach((off) => off());
        m.listeners = [];
        if (current === controller) current = null;
      },
    };
    current = controller;
    return controller;
  }

  const NymraSpellbook = {
    CASTER_CLASSES,
    CLASS_LABELS,
    filterSpells,
    addToKnown,
    removeFromKnown,
    isKnown,
    isCaster,
    listClassOf,
    levelLabel,
    schoolLabel,
    classLabel,
    componentsText,
    shortMeta,
    buildControls,
    mount,
  };

  root.NymraSpellbook = NymraSpellbook;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraSpellbook;
})(typeof window !== 'undefined' ? window : globalThis);
