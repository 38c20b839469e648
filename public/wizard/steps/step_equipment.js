// Step "Снаряжение": one option of every class equipment group; category items are picked
// in the item picker.
(function (root) {
  'use strict';
  const W = root.NymraWizard;
  const { Rules: R, SRD, Main } = W;
  const { el } = Main.ui;

  const extractQty = R.itemQty;
  const filterByCategory = R.filterByCategory;

  function row(id) { try { return R.resolveEquipmentId(id); } catch (e) { return null; } }
  function byIndex(equipment, index) { return equipment.find((e) => e && e.index === index) || null; }

  function itemLabel(id, equipment) {
    const r = row(id);
    if (!r) return R.fallbackItemName(id);
    if (r.type === 'category') return R.dict('EQUIPMENT_CATEGORIES_RU', id) + ' (выбор)';
    const entry = byIndex(equipment, r.index);
    const name = (entry && (entry.name_ru || entry.name)) || R.fallbackItemName(id);
    return name + (r.qty > 1 ? ' ×' + r.qty : '');
  }

  // Cost, weight, damage, armour class and properties, in Russian ("75 зм", "колющий").
  function itemDetails(entry) {
    if (!entry) return '';
    const parts = [];
    if (entry.cost && entry.cost.quantity !== undefined) parts.push(entry.cost.quantity + ' ' + R.dict('COST_UNIT_RU', entry.cost.unit || '', entry.cost.unit || ''));
    if (typeof entry.weight === 'number') parts.push(entry.weight + ' ф');
    if (entry.damage && entry.damage.damage_dice) {
      const type = entry.damage.damage_type || {};
      parts.push('урон ' + entry.damage.damage_dice + ' ' + R.dict('DAMAGE_TYPES_RU', type.index, type.name || ''));
    }
    if (entry.armor_class && entry.armor_class.base !== undefined) parts.push('КД ' + entry.armor_class.base + (entry.armor_class.dex_bonus ? '+Лов' : ''));
    if (Array.isArray(entry.properties) && entry.properties.length) {
      parts.push(entry.properties.filter(Boolean).map((p) => R.dict('WEAPON_PROPS_RU', p.index || String(p.name || '').toLowerCase().replace(/ /g, '-'), p.name)).filter(Boolean).join(', '));
    }
    return parts.join(' · ');
  }

  function optionText(option, equipment) {
    return (Array.isArray(option) ? option : []).map((it) => extractQty(it) + '× ' + itemLabel(it.id, equipment)).join(' + ');
  }
  function optionTip(option, equipment) {
    return (Array.isArray(option) ? option : []).map((it) => {
      const r = row(it.id);
      return r && r.type === 'item' ? itemDetails(byIndex(equipment, r.index)) : '';
    }).filter(Boolean).join(' · ');
  }

  // The stored choices when they fit the groups; a pick carried over from another class is
  // kept only where the new option has a category item at that place that admits it.
  function choicesFor(d, groups, equipment) {
    const stored = Array.isArray(d.equipmentChoices) ? d.equipmentChoices : [];
    if (stored.length !== groups.length) return groups.map(() => ({ optionIdx: 0, resolved: [] }));
    let changed = false;
    const fitted = stored.map((c, gi) => {
      const option = c && groups[gi] && Array.isArray(groups[gi].options) ? groups[gi].options[c.optionIdx] : null;
      const resolved = Array.isArray(c && c.resolved) ? c.resolved : [];
      const kept = resolved.map((index, p) => {
        const r = option && option[p] ? row(option[p].id) : null;
        const entry = index ? byIndex(equipment, index) : null;
        return r && r.type === 'category' && entry && R.matchesFilter(entry, r.filter) ? index : null;
      });
      if (kept.some((v, p) => v !== (resolved[p] === undefined ? null : resolved[p]))) changed = true;
      return changed ? { optionIdx: c.optionIdx, resolved: kept } : c;
    });
    return changed ? fitted : stored;
  }

  // Category places of the taken options that still have no item: "Группа 1: Воинское оружие".
  function missingPicks(d, cls) {
    const groups = cls && Array.isArray(cls.equipment_choices) ? cls.equipment_choices : [];
    const out = [];
    (Array.isArray(d.equipmentChoices) ? d.equipmentChoices : []).forEach((c, gi) => {
      const option = c && groups[gi] && Array.isArray(groups[gi].options) ? groups[gi].options[c.optionIdx] : null;
      (Array.isArray(option) ? option : []).forEach((it, p) => {
        const r = it && row(it.id);
        if (r && r.type === 'category' && !(Array.isArray(c.resolved) && c.resolved[p])) out.push('группа ' + (gi + 1) + ': ' + R.dict('EQUIPMENT_CATEGORIES_RU', it.id));
      });
    });
    return out;
  }

  async function render(draft, ctx) {
    const d = draft.data || {};
    const { content } = ctx;
    const [cls, bg, equipment] = await Promise.all([d.class ? SRD.getClass(d.class) : null, d.background ? SRD.getBackground(d.background) : null, SRD.getEquipment()]);
    content.appendChild(el('h2', { text: 'Снаряжение' }));
    const groups = cls && Array.isArray(cls.equipment_choices) ? cls.equipment_choices : [];
    if (!cls || !groups.length) {
      content.appendChild(el('p', { text: 'У класса нет стартовых наборов.' }));
    } else {
      let choices = choicesFor(d, groups, equipment);
      if (choices !== d.equipmentChoices) Main.updateData({ equipmentChoices: choices });
      content.appendChild(el('p', { text: 'Выбери стартовое снаряжение от класса ' + (cls.name_ru || cls.name || cls.id) + '.' }));
      groups.forEach((group, gi) => {
        const choice = choices[gi] || { optionIdx: 0, resolved: [] };
        const box = el('fieldset', { class: 'wz-equip-group', dataset: { group: String(gi) } }, el('legend', { text: 'Группа ' + (gi + 1) + ': выбери ' + (group.choose === undefined ? 1 : group.choose) }));
        (Array.isArray(group.options) ? group.options : []).forEach((option, oi) => {
          const radio = el('input', { type: 'radio', name: 'wz-equip-' + gi, value: String(oi) });
          radio.checked = choice.optionIdx === oi;
          radio.addEventListener('change', () => {
            if (!radio.checked) return;
            choices = choices.map((c, i) => (i === gi ? { optionIdx: oi, resolved: [] } : c));
            Main.updateData({ equipmentChoices: choices });
            Main.renderStep();
          });
          const tip = optionTip(option, equipment);
          box.appendChild(el('label', { class: 'wz-equip-option', 'data-tip': tip || null, title: null }, radio, ' ', optionText(option, equipment)));
        });
        const option = Array.isArray(group.options) ? group.options[choice.optionIdx] : null;
        (Array.isArray(option) ? option : []).forEach((it, p) => {
          const r = row(it.id);
          if (!r) { box.appendChild(el('div', { class: 'wz-warn', text: 'Неизвестный id: ' + it.id })); return; }
          if (r.type !== 'category') return;
          const category = R.dict('EQUIPMENT_CATEGORIES_RU', it.id);
          const chosen = Array.isArray(choice.resolved) ? choice.resolved[p] : null;
          const entry = chosen ? byIndex(equipment, chosen) : null;
          const button = el('button', { type: 'button', class: 'btn wz-pick-item', dataset: { group: String(gi), pos: String(p) },
            text: entry ? (entry.name_ru || entry.name || entry.index) : (chosen || 'Выбрать предмет') });
          button.addEventListener('click', async () => {
            const taken = [];
            choices.forEach((c, g) => {
              const opt = groups[g] && Array.isArray(groups[g].options) ? groups[g].options[c.optionIdx] : null;
              (Array.isArray(c.resolved) ? c.resolved : []).forEach((idx, pos) => {
                if (!idx || (g === gi && pos === p)) return;
                const r2 = opt && opt[pos] ? row(opt[pos].id) : null;
                if (r2 && r2.type === 'category') taken.push(idx);
              });
            });
            if (!root.NymraItemPicker) return;
            const picked = await root.NymraItemPicker.open({ title: 'Выбор для «' + category + '»', items: filterByCategory(equipment, r.filter), takenIndexes: taken });
            if (!picked) return;
            choices = choices.map((c, i) => {
              if (i !== gi) return c;
              const resolved = Array.isArray(c.resolved) ? c.resolved.slice() : [];
              resolved[p] = picked;
              return { optionIdx: c.optionIdx, resolved };
            });
            Main.updateData({ equipmentChoices: choices });
            Main.renderStep();
          });
          box.appendChild(el('div', { class: 'wz-category-pick' }, 'Выбор для «' + category + '»: ', button));
        });
        content.appendChild(box);
      });
    }
    if (bg && Array.isArray(bg.equipment) && bg.equipment.length) {
      // Coins read as money ("15 зм"), items as a count and a name.
      const items = bg.equipment.filter(Boolean).map((it) => (R.coinOf(it.id) ? R.kitItemText(it, null)
        : extractQty(it) + '× ' + (itemLabel(it.id, equipment) || it.id))).join(', ');
      content.appendChild(el('div', { class: 'wz-preview wz-bg-equipment' }, el('b', { text: 'От предыстории (' + (bg.name_ru || bg.name || bg.id) + '):' }), ' ' + items));
    }
  }

  function validateMessage(draft) {
    const d = (draft && draft.data) || {};
    const cls = d.class ? R.asList(SRD.cached('classes')).find((c) => c.id === d.class) : null;
    if (!cls || !Array.isArray(cls.equipment_choices) || !cls.equipment_choices.length) return null;
    return Array.isArray(d.equipmentChoices) && d.equipmentChoices.length ? null : 'Выбери один из стартовых наборов снаряжения, чтобы продолжить.';
  }

  W.Steps = W.Steps || {};
  W.Steps.step_equipment = { title: 'Снаряжение', render, validate: (d) => validateMessage(d) === null, validateMessage, extractQty, filterByCategory, itemLabel, itemDetails, missingPicks };
})(typeof window !== 'undefined' ? window : globalThis);
