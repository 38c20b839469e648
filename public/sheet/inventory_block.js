// The sheet's inventory list: items with their tags, the worn toggle, edit and delete, the
// carried weight against the carrying capacity, and the three attunement dots.
(function (root) {
  'use strict';

  const Rules = root.NymraItemRules;
  const esc = root.NymraText.escapeHtml;
  const Bounded = root.NymraBoundedLists;
  const ITEM_FORMS = ['предмет', 'предмета', 'предметов'];

  const itemsOf = (doc) => (doc && doc.inventory && Array.isArray(doc.inventory.items) ? doc.inventory.items : []);

  function rowHtml(item, index) {
    const tags = Rules.itemTags(item);
    const tagText = tags.length ? ' <small class="muted">(' + esc(tags.join(', ')) + ')</small>' : '';
    const title = item.notes && !tags.length ? ' title="' + esc(item.notes) + '"' : '';
    const wear = item.slot
      ? '<button type="button" class="inv-btn inv-wear" data-tip="' + (item.worn ? 'Снять' : 'Надеть') + '" aria-label="'
        + (item.worn ? 'Снять' : 'Надеть') + '">' + (item.worn ? '◉' : '○') + '</button>'
      : '';
    return '<div class="inv-item' + (item.worn ? ' worn' : '') + '" data-index="' + index + '"' + title + '>'
      + '<span class="inv-item__name">' + Bounded.textMarkup(item.name, esc) + tagText + '</span>'
      + '<span class="inv-item__qty">' + esc(Rules.quantityText(item)) + '</span>'
      + '<span class="inv-item__actions">' + wear
      + '<button type="button" class="inv-btn inv-edit" data-tip="Изменить" aria-label="Изменить">✎</button>'
      + '<button type="button" class="inv-btn inv-del" data-tip="Удалить" aria-label="Удалить">×</button>'
      + '</span></div>';
  }

  function renderAttuneDots(sheet) {
    const count = sheet.computed.attuned;
    document.querySelectorAll('#attune-dots .attune-dot').forEach((dot, i) => dot.classList.toggle('attune-dot--on', i < count));
    const warn = document.getElementById('attune-warn');
    if (warn) warn.hidden = count <= Rules.ATTUNE_LIMIT;
  }

  // The item list: the computed character's rows (at most the bound), and a ⚠ line under
  // them when more items are stored.
  function drawList(sheet) {
    const list = document.getElementById('inv-list');
    if (!list || !sheet.base) return;
    const { rows, stored } = sheet.computed.items;
    const shown = rows.map((row) => rowHtml(row.item, row.index)).join('');
    const over = Bounded.overflowLine(stored, ITEM_FORMS);
    list.innerHTML = (shown || '<div class="muted inv-empty">— инвентарь пуст —</div>')
      + (over ? '<div class="list-bound">' + esc(over) + '</div>' : '');
  }

  // The carried weight against the capacity, and the attunement dots.
  function drawCarry(sheet) {
    if (!sheet.base) return;
    const weight = sheet.computed.carry;
    const text = document.getElementById('carry-text');
    if (text) text.textContent = weight.text;
    const fill = document.getElementById('carry-fill');
    if (fill) fill.style.width = weight.percent + '%';
    renderAttuneDots(sheet);
  }

  function draw(sheet) {
    drawList(sheet);
    drawCarry(sheet);
  }

  // Everything an item change shows: the list, the armour class and the attacks.
  const redrawAfterChange = (sheet) => sheet.redraw();

  async function removeItem(sheet, index) {
    const item = itemsOf(sheet.base)[index];
    if (!item) return false;
    const yes = await root.NymraModal.confirm({
      title: 'Удалить «' + (item.name === undefined || item.name === null ? '' : String(item.name)) + '»?',
      message: 'Действие нельзя отменить.', okLabel: 'Удалить', danger: true,
    });
    if (!yes) return false;
    // The document may have been replaced while the question was open: find the item anew.
    const items = itemsOf(sheet.base);
    const at = items[index] && items[index].name === item.name ? index : -1;
    if (at < 0) return false;
    items.splice(at, 1);
    sheet.queueSave();
    redrawAfterChange(sheet);
    return true;
  }

  function wire(sheet) {
    const add = document.getElementById('inv-add-btn');
    const editor = () => root.NymraItemEditor;
    if (add) add.addEventListener('click', () => editor() && editor().open(sheet, null));
    const list = document.getElementById('inv-list');
    if (!list) return;
    list.addEventListener('click', (event) => {
      const row = event.target.closest('.inv-item');
      if (!row) return;
      const index = Number(row.dataset.index);
      const item = itemsOf(sheet.base)[index];
      if (!item) return;
      if (event.target.closest('.inv-wear')) {
        item.worn = !item.worn;
        sheet.queueSave();
        redrawAfterChange(sheet);
      } else if (event.target.closest('.inv-del')) {
        removeItem(sheet, index);
      } else if (editor()) {
        editor().open(sheet, index);
      }
    });
  }

  const NymraSheetInventory = { draw, wire, renderAttuneDots, removeItem, redrawAfterChange };
  root.NymraSheetInventory = NymraSheetInventory;
  // The list is drawn again only when its rows changed; the weight line after every edit.
  (root.NymraSheetBlocks = root.NymraSheetBlocks || []).push(
    { name: 'inventory', draw: drawList, drawsFrom: (sheet) => [sheet.computed.items], wire },
    { name: 'carry', draw: drawCarry, drawsFrom: (sheet) => [sheet.computed.carry, sheet.computed.attuned] },
  );
})(window);
