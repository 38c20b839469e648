// Before a creation writes over a stored character, the player is asked as the sheet's "new
// character" item asks. The sheet deletes the character once the player agrees there, so a
// wizard opened that way finds none and asks nothing; a wizard opened from the history or a
// bookmark finds the character and asks. Nothing in the address or the storage carries a
// "yes" from one page to the other.
(function (root) {
  'use strict';
  const W = (root.NymraWizard = root.NymraWizard || {});

  // The sheet's question (play.html, the reset dialog) without its "the wizard opens" line.
  const QUESTION = Object.freeze({
    title: 'Создать нового персонажа?',
    message: 'Текущий персонаж будет удалён, копия не сохраняется. Действие нельзя отменить.',
    cancelLabel: 'Отмена',
    okLabel: 'Да, создать нового',
    danger: true,
  });

  // Whether a character is stored now. A missing one (or one the shape check turns away, which
  // the sheet has already kept a copy of) is none; a load that fails otherwise may hide one.
  async function characterStored() {
    const api = root.NymraAPI;
    if (!api) return false;
    try {
      await api.loadCharacter();
      return true;
    } catch (e) {
      return !(e && e.status === 404);
    }
  }

  // Resolves true when the creation may be saved: nothing stored, or the player said yes.
  async function mayReplace() {
    if (!(await characterStored())) return true;
    return root.NymraModal.confirm(QUESTION);
  }

  W.ReplaceQuestion = { QUESTION, mayReplace };
})(typeof window !== 'undefined' ? window : globalThis);
