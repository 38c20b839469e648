// The sheet's attack table and attack editor: the document's attacks, then the worn weapons,
// with their to-hit and damage cells that queue in the dice tray the entries the cells show.
// The rows and their numbers come from the sheet's computed character.
(function (root) {
  'use strict';

  const Rules = root.NymraAttackRules;
  const esc = root.NymraText.escapeHtml;
  const Bounded = root.NymraBoundedLists;
  const ATTACK_FORMS = ['атака', 'атаки', 'атак'];
  const EMPTY = '— атак нет. Добавь снизу или надень оружие из инвентаря —';
  let editing = null; // {index} of the record in the editor; index null for a new one

  function propertiesCell(props) {
    const list = Array.isArray(props) ? props : [];
    if (!list.length) return '<span class="muted">—</span>';
    return list.map((p) => {
      const view = Rules.propertyView(p);
      return '<span class="atk-prop" data-tip="' + esc(view.rule) + '">' + esc(view.label) + '</span>';
    }).join(', ');
  }

  // A to-hit or damage cell; one whose stored values are refused is marked and says why.
  const rollCell = (cls, which, shown, tip, refused) => '<td class="' + cls + ' atk-roll' + (refused ? ' atk-roll--refused' : '')
    + '" data-roll="' + which + '" data-tip="' + esc(tip) + '">' + esc(shown) + '</td>';

  function rowHtml(row) {
    const a = row.attack;
    const info = row;
    const action = row.kind === 'attack'
      ? '<button type="button" class="atk-edit icon-btn icon-btn--small" data-tip="Изменить" aria-label="Изменить">✎</button>'
      : '<span class="muted atk-gear" data-tip="Атака приходит из надетого оружия — правь сам предмет">⚙</span>';
    return '<tr class="atk-row" data-kind="' + row.kind + '" data-index="' + row.index + '">'
      + '<td class="atk-name">' + (esc(a.name) || '—') + '</td>'
      + rollCell('atk-bonus', 'hit', info.bonusText, info.hitRefusal ? info.bonusTip : info.bonusTip + ' · клик — бросить попадание', info.hitRefusal)
      + rollCell('atk-dmg', 'dmg', info.damageText, info.damageRefusal ? info.damageTip : info.damageTip + ' · клик — бросить урон', info.damageRefusal)
      + '<td>' + (esc(a.damage_type) || '—') + '</td>'
      + '<td>' + (esc(a.range) || '—') + '</td>'
      + '<td class="atk-props">' + propertiesCell(a.properties) + '</td>'
      + '<td class="atk-actions">' + action + '</td></tr>';
  }

  // The rows of the computed character (at most the bound), and a ⚠ row under them when
  // more attacks are stored.
  function draw(sheet) {
    const body = document.getElementById('attacks-tbody');
    if (!body || !sheet.base) return;
    const list = sheet.computed.attacks;
    const over = Bounded.overflowLine(sheet.computed.attacksStored, ATTACK_FORMS);
    body.innerHTML = (list.length
      ? list.map(rowHtml).join('')
      : '<tr><td class="attacks-empty" colspan="7">' + EMPTY + '</td></tr>')
      + (over ? '<tr class="list-bound-row"><td class="list-bound" colspan="7">' + esc(over) + '</td></tr>' : '');
  }

  // What the table draws from: an edit that changes none of it leaves the table as it is.
  const drawsFrom = (sheet) => [sheet.computed.attacks, sheet.computed.attacksStored];

  /* ---------- the editor ---------- */

  const field = (id) => document.getElementById(id);

  function fillAbilityChoice() {
    const select = field('atk-ability');
    if (!select || select.options.length) return;
    select.innerHTML = Rules.ABILITIES.map((code) => '<option value="' + code + '">' + esc(Rules.abilityLabel(code)) + '</option>').join('');
  }

  function openAttackEditor(sheet, index) {
    const doc = sheet.base;
    if (!doc) return;
    if (!Array.isArray(doc.attacks)) doc.attacks = [];
    const record = index === null ? Rules.newAttack() : doc.attacks[index];
    if (!record) return;
    editing = { index };
    fillAbilityChoice();
    const v = Rules.formValues(record);
    field('atk-modal-title').textContent = index === null ? 'Новая атака' : 'Атака';
    field('atk-name').value = v.name;
    field('atk-ability').value = v.ability;
    field('atk-dice').value = v.damage_dice;
    field('atk-type').value = v.damage_type;
    field('atk-range').value = v.range;
    field('atk-bonus').value = v.attack_bonus_misc;
    field('atk-dmg-bonus').value = v.damage_bonus_misc;
    field('atk-props').value = v.properties;
    field('atk-prof').checked = v.proficient;
    field('atk-dmg-ability').checked = v.damage_uses_ability;
    field('atk-notes').value = v.notes;
    field('atk-modal-del').hidden = index === null;
    // What the form shows of a stored attack: a save writes only the fields changed from it.
    editing.shown = index === null ? null : readForm();
    // A stored value the editor would refuse is named at once, before the player saves.
    showError(index === null ? null : Rules.storedAttackError(record));
    sheet.openModal('atk-modal');
    setTimeout(() => field('atk-name').focus(), 0);
  }

  function readForm() {
    return {
      name: field('atk-name').value,
      ability: field('atk-ability').value,
      damage_dice: field('atk-dice').value,
      damage_type: field('atk-type').value,
      range: field('atk-range').value,
      attack_bonus_misc: field('atk-bonus').value,
      damage_bonus_misc: field('atk-dmg-bonus').value,
      properties: field('atk-props').value,
      proficient: field('atk-prof').checked,
      damage_uses_ability: field('atk-dmg-ability').checked,
      notes: field('atk-notes').value,
    };
  }

  function showError(message) {
    const line = field('atk-error');
    line.textContent = message || '';
    line.hidden = !message;
  }

  const afterChange = (sheet, closeEditor) => {
    sheet.queueSave();
    sheet.redraw();
    if (closeEditor) sheet.closeModal('atk-modal');
  };

  // The document is read again here: the autosave replaces it after every write.
  function save(sheet) {
    if (!editing) return;
    const doc = sheet.base;
    if (!Array.isArray(doc.attacks)) doc.attacks = [];
    const { index } = editing;
    const form = readForm();
    const previous = index === null ? null : doc.attacks[index] || null;
    const error = Rules.attackFormError(form);
    showError(error);
    if (error) return;
    if (index === null) doc.attacks.push(Rules.buildAttack(null, form));
    else if (previous) doc.attacks[index] = Rules.buildAttack(previous, form, editing.shown);
    editing = null;
    afterChange(sheet, true);
  }

  async function remove(sheet) {
    if (!editing || editing.index === null) return;
    const { index } = editing;
    const yes = await root.NymraModal.confirm({
      title: 'Удалить атаку?', message: 'Действие нельзя отменить.', okLabel: 'Удалить', danger: true,
    });
    if (!yes) return;
    const doc = sheet.base;
    if (!Array.isArray(doc.attacks) || !doc.attacks[index]) return;
    doc.attacks.splice(index, 1);
    editing = null;
    afterChange(sheet, true);
  }

  // The reason a row's roll is refused, or null.
  function refusalOf(row, which) {
    const shown = root.NymraCombatDice.computedRow(row);
    return shown ? shown[which === 'dmg' ? 'damageRefusal' : 'hitRefusal'] : null;
  }

  function wire(sheet) {
    const add = field('atk-add-btn');
    if (add) add.addEventListener('click', () => openAttackEditor(sheet, null));
    const body = field('attacks-tbody');
    if (body) {
      body.addEventListener('click', (event) => {
        const row = event.target.closest('.atk-row');
        if (!row) return;
        if (event.target.closest('.atk-edit') && row.dataset.kind === 'attack') {
          openAttackEditor(sheet, Number(row.dataset.index));
          return;
        }
        const cell = event.target.closest('.atk-roll');
        if (!cell) return;
        const which = cell.dataset.roll === 'dmg' ? 'dmg' : 'hit';
        const refused = refusalOf(row, which);
        if (refused) root.NymraSheetDom.sayRefused(refused);
        else root.NymraCombatDice.pushAttackRoll(row, which);
      });
    }
    field('atk-modal-save').addEventListener('click', () => save(sheet));
    field('atk-modal-del').addEventListener('click', () => remove(sheet));
  }

  const NymraSheetAttacks = { draw, wire, openAttackEditor };
  root.NymraSheetAttacks = NymraSheetAttacks;
  (root.NymraSheetBlocks = root.NymraSheetBlocks || []).push({ name: 'attacks', draw, drawsFrom, wire });
})(window);
