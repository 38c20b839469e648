// Level-up step "Обзор": what this level-up is about, with the character's current numbers.
(function (root) {
  'use strict';
  const W = root.NymraWizard;
  const { Rules: R, Main, SRD } = W;
  const { el } = Main.ui;

  async function render(draft, ctx) {
    const { content } = ctx;
    const anchor = Main.getAnchorCharacter() || {};
    const entry = root.NymraCharacterMath.firstClass(anchor) || {};
    const target = Main.getAddressTarget();
    if (target > 1 && target >= draft.toLevel) {
      content.appendChild(el('div', { class: 'wz-banner wz-chain-note' }, 'Повышение ', el('b', { text: String(draft.toLevel - 1) }), ' из ',
        el('b', { text: String(target - 1) }), ' (цель — уровень ', el('b', { text: String(target) }), '). После применения визард продолжит автоматически.'));
    }
    content.appendChild(el('h2', { text: 'Повышение уровня' }));
    const names = R.classNames(SRD.cached('classes'), SRD.cached('class_progression'), entry.name || draft.forClassId, entry.subclass || null);
    content.appendChild(el('p', {}, el('b', { text: names.cls + (names.sub ? ' · ' + names.sub : '') }),
      ' — уровень ', el('b', { text: String(draft.fromLevel) }), ' → ', el('b', { text: String(draft.toLevel) }), '.'));
    const before = R.profBonus(draft.fromLevel); const after = R.profBonus(draft.toLevel);
    // The stored numbers as the sheet reads them, within its bounds.
    const was = W.Finalize.storedVitals(anchor.combat);
    const hd = anchor.combat && typeof anchor.combat.hit_dice === 'object' && anchor.combat.hit_dice ? anchor.combat.hit_dice : {};
    const list = el('dl', { class: 'wz-pairs' });
    const pair = (k, v) => { list.appendChild(el('dt', { text: k })); list.appendChild(el('dd', { text: v })); };
    pair('Бонус мастерства', R.signed(before) + ' → ' + R.signed(after) + (before === after ? ' (без изменений)' : ''));
    const xp = anchor.identity && typeof anchor.identity === 'object' ? anchor.identity.xp : undefined;
    if (xp !== undefined && xp !== null) pair('Опыт', String(W.Finalize.storedXp(anchor, SRD.cached('xp_to_level'))));
    pair('Хиты сейчас', was.hp.cur + ' / ' + was.hp.max);
    pair('Кости здоровья', (was.hitDice.total - was.hitDice.used) + ' / ' + was.hitDice.total + ' ' + (typeof hd.type === 'string' ? hd.type : ''));
    content.appendChild(list);
    content.appendChild(el('p', { class: 'wz-hint', text: 'На следующих шагах: хиты, увеличение характеристик (если уровень даёт), архетип (если первый раз), список новых умений, итоговое применение.' }));
  }

  W.Steps = W.Steps || {};
  W.Steps.step_confirm = { title: 'Обзор', render, validate: () => true };
})(typeof window !== 'undefined' ? window : globalThis);
