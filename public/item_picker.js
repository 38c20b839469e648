// Item picker: a modal grid of equipment entries with a search field; resolves to the chosen
// entry's index, or null when closed without a choice.
(function (root) {
  'use strict';

  const esc = root.NymraText.escapeHtml;
  function dict(name, key, fallback) {
    const d = root.NymraI18nDnd && root.NymraI18nDnd[name];
    return d && key !== undefined && key !== null && Object.prototype.hasOwnProperty.call(d, key) ? d[key] : fallback;
  }

  function itemName(item) { return (item && (item.name_ru || item.name || item.index)) || ''; }
  function formatDamage(item) {
    const dmg = item && item.damage;
    if (!dmg || !dmg.damage_dice) return '';
    const type = dmg.damage_type || {};
    const typeName = dict('DAMAGE_TYPES_RU', type.index, type.name || '');
    return (dmg.damage_dice + ' ' + typeName).trim();
  }
  function formatArmorClass(item) {
    const ac = item && item.armor_class;
    if (!ac || ac.base === undefined || ac.base === null) return '';
    let text = 'КД ' + ac.base;
    if (ac.dex_bonus) text += '+Лов';
    if (typeof ac.max_bonus === 'number') text += '(макс ' + ac.max_bonus + ')';
    return text;
  }
  function formatProperties(item) {
    const props = Array.isArray(item && item.properties) ? item.properties : [];
    return props.map((p) => {
      const key = (p && (p.index || (typeof p.name === 'string' ? p.name.toLowerCase().replace(/ /g, '-') : ''))) || '';
      return dict('WEAPON_PROPS_RU', key, (p && p.name) || key);
    }).filter(Boolean).join(', ');
  }
  function formatCost(item) {
    const c = item && item.cost;
    if (!c || typeof c.quantity !== 'number') return '';
    return c.quantity + ' ' + dict('COST_UNIT_RU', c.unit, c.unit || '');
  }
  function formatWeight(item) { return item && typeof item.weight === 'number' ? item.weight + ' ф' : ''; }

  function filterByQuery(items, query) {
    const q = String(query || '').trim().toLowerCase();
    const list = Array.isArray(items) ? items : [];
    if (!q) return list.slice();
    return list.filter((it) => [it.name_ru, it.name, it.index].map((x) => (x || '')).join(' ').toLowerCase().includes(q));
  }

  function buildItemCardHtml(item, taken) {
    const stats = [];
    const dmg = formatDamage(item); if (dmg) stats.push('⚔ ' + dmg);
    const ac = formatArmorClass(item); if (ac) stats.push('🛡 ' + ac);
    const props = formatProperties(item); if (props) stats.push(props);
    const meta = [formatCost(item), formatWeight(item)].filter(Boolean);
    return '<button type="button" class="nip-card' + (taken ? ' nip-taken' : '') + '" data-index="' + esc(item.index) + '">'
      + (taken ? '<span class="nip-badge">Уже взято</span>' : '')
      + '<span class="nip-name">' + esc(itemName(item)) + '</span>'
      + (stats.length ? '<span class="nip-stats">' + esc(stats.join(' · ')) + '</span>' : '')
      + (meta.length ? '<span class="nip-meta">' + esc(meta.join(' · ')) + '</span>' : '')
      + '</button>';
  }

  function buildPickerHtml(items, takenSet) {
    if (!items.length) return '<div class="nip-empty">Нет подходящих предметов.</div>';
    return items.map((it) => buildItemCardHtml(it, takenSet.has(it.index))).join('');
  }

  function open({ title, items, takenIndexes } = {}) {
    const doc = root.document;
    const list = Array.isArray(items) ? items : [];
    const taken = new Set(takenIndexes instanceof Set ? takenIndexes : (Array.isArray(takenIndexes) ? takenIndexes : []));
    return new Promise((resolve) => {
      const layer = doc.createElement('div');
      layer.className = 'modal-backdrop nymra-item-picker';
      layer.innerHTML = '<div class="modal nip-dialog" role="dialog" aria-modal="true">'
        + '<div class="modal__head"><h3 class="modal__title">' + esc(title || 'Выбор предмета') + '</h3>'
        + '<button type="button" class="modal__close nip-close" aria-label="Закрыть">✕</button></div>'
        + '<div class="modal__body"><input type="search" class="nip-search" placeholder="Поиск по названию...">'
        + '<div class="nip-grid"></div></div>'
        + '<div class="modal__foot"><button type="button" class="btn nip-cancel">Отмена</button></div></div>';
      const grid = layer.querySelector('.nip-grid');
      const search = layer.querySelector('.nip-search');
      const draw = () => { grid.innerHTML = buildPickerHtml(filterByQuery(list, search.value), taken); };
      let done = false;
      const finish = (value) => {
        if (done) return;
        done = true;
        doc.removeEventListener('keydown', onKey, true);
        layer.remove();
        resolve(value);
      };
      const onKey = (e) => { if (e.key === 'Escape') { e.preventDefault(); e.stopPropagation(); finish(null); } };
      grid.addEventListener('click', (e) => {
        const cardEl = e.target.closest('.nip-card');
        if (cardEl) finish(cardEl.getAttribute('data-index'));
      });
      layer.querySelector('.nip-close').addEventListener('click', () => finish(null));
      layer.querySelector('.nip-cancel').addEventListener('click', () => finish(null));
      layer.addEventListener('click', (e) => { if (e.target === layer) finish(null); });
      search.addEventListener('input', draw);
      doc.addEventListener('keydown', onKey, true);
      draw();
      doc.body.appendChild(layer);
      void layer.offsetWidth;
      layer.classList.add('show');
      root.setTimeout(() => { try { search.focus({ preventScroll: true }); } catch (e) { /* detached */ } }, 30);
    });
  }

  const NymraItemPicker = { open, buildPickerHtml, buildItemCardHtml, formatCost, formatDamage, formatArmorClass, formatProperties, formatWeight, itemName, filterByQuery };
  root.NymraItemPicker = NymraItemPicker;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraItemPicker;
})(typeof window !== 'undefined' ? window : globalThis);
