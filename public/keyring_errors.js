// The keyring failures that the desktop program names (in English, inside its error texts), as
// a player reads them. The program keeps the key that seals the characters in the session's
// keyring; when that is locked, has no default keyring or does not answer at all, saving and
// loading fail, and the sheet and the wizard show these texts instead of the program's.
(function (root) {
  const KNOWN = [
    ['the keyring is locked',
      'связка ключей заблокирована. Разблокируйте её (например, в программе «Пароли и ключи» или войдя в систему заново) и попробуйте ещё раз'],
    ['the keyring has no default collection',
      'в связке ключей нет связки по умолчанию. Создайте связку с паролем (например, в программе «Пароли и ключи»), сделайте её связкой по умолчанию и попробуйте ещё раз'],
    ['the keyring is unreachable',
      'связка ключей недоступна: в этом сеансе не работает служба паролей (например, gnome-keyring). Войдите в сеанс, где она запущена, и попробуйте ещё раз'],
  ];

  // The player's text for a known keyring failure in `text`, else null.
  function playerText(text) {
    if (typeof text !== 'string') return null;
    for (const [phrase, russian] of KNOWN) {
      if (text.includes(phrase)) return russian;
    }
    return null;
  }

  const NymraKeyringErrors = { playerText };
  root.NymraKeyringErrors = NymraKeyringErrors;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraKeyringErrors;
})(typeof window !== 'undefined' ? window : globalThis);
