// The purse at the top of the inventory: the four counters and the one-line editor whose
// "+" (or Enter) adds and "−" takes away the amount typed in words.
(function (root) {
  'use strict';

  const Coins = root.NymraCoins;
  const CLEAR_AFTER_MS = 2500;
  let uses = 0; // a success message is cleared only while it is still the latest one

  // Large sums are shown in groups of three digits; a stored count the purse cannot hold is
  // counted at its bound and marked, with the reason as the tooltip.
  function draw(sheet) {
    const purse = Coins.readStoredPurse(sheet.base && sheet.base.inventory && sheet.base.inventory.coins);
    for (const key of Coins.COIN_KEYS) {
      const el = document.getElementById('coin-' + key);
      if (!el) continue;
      el.textContent = root.NymraInput.grouped(purse[key]);
      root.NymraSheetDom.markStored(el, purse.warnings[key]);
    }
  }

  function setStatus(kind, message) {
    const status = document.getElementById('coins-status');
    if (!status) return;
    status.className = kind ? 'coins-status ' + kind : 'coins-status';
    status.textContent = message;
  }

  // The document is read again here: the autosave replaces it after every write.
  function apply(sheet, sign) {
    const input = document.getElementById('coins-input');
    const use = ++uses;
    const parsed = Coins.parseCoinExpression(input.value);
    if (!parsed || parsed.error) {
      setStatus('error', '⚠ ' + (parsed ? parsed.error : 'пусто'));
      return;
    }
    const doc = sheet.base;
    const full = Coins.overflowingCoin(doc.inventory && doc.inventory.coins, parsed.coins, sign);
    if (full) {
      setStatus('error', '⚠ столько ' + Coins.COIN_SHORT[full] + ' в кошельке не сосчитать');
      return;
    }
    if (!doc.inventory || typeof doc.inventory !== 'object' || Array.isArray(doc.inventory)) doc.inventory = {};
    doc.inventory.coins = Coins.applyCoinDelta(doc.inventory.coins, parsed.coins, sign);
    draw(sheet);
    sheet.queueSave();
    const message = Coins.successText(parsed.coins, sign);
    setStatus('ok', message);
    input.value = '';
    setTimeout(() => {
      const status = document.getElementById('coins-status');
      if (use === uses && status && status.textContent.startsWith('✓')) setStatus('', '');
    }, CLEAR_AFTER_MS);
  }

  function wire(sheet) {
    const input = document.getElementById('coins-input');
    if (!input) return;
    document.getElementById('coins-add').addEventListener('click', () => apply(sheet, 1));
    document.getElementById('coins-sub').addEventListener('click', () => apply(sheet, -1));
    input.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter') return;
      event.preventDefault();
      apply(sheet, 1);
    });
  }

  const NymraSheetCoins = { draw, wire };
  root.NymraSheetCoins = NymraSheetCoins;
  // The stored purse, as a text: the purse's own edits change it in place.
  const drawsFrom = (sheet) => [JSON.stringify(sheet.base && sheet.base.inventory && sheet.base.inventory.coins)];

  (root.NymraSheetBlocks = root.NymraSheetBlocks || []).push({ name: 'coins', draw, drawsFrom, wire });
})(window);
