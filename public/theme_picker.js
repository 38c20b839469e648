// The sheet's theme picker: the "🎨" button opens a grid of theme cards; each card carries
// its theme's `data-theme`, so its swatches show that theme's own colours.
(function (root) {
  function drawCards(grid) {
    const theme = root.NymraTheme;
    grid.replaceChildren();
    for (const entry of theme.list()) {
      const card = document.createElement('button');
      card.type = 'button';
      card.className = 'theme-card' + (entry.id === theme.current ? ' theme-card--active' : '');
      card.setAttribute('data-theme-id', entry.id);
      card.setAttribute('data-theme', entry.id);
      card.setAttribute('aria-pressed', String(entry.id === theme.current));
      const swatches = document.createElement('span');
      swatches.className = 'theme-card__swatches';
      for (const kind of ['bg', 'accent', 'gold']) {
        const swatch = document.createElement('span');
        swatch.className = 'theme-card__swatch theme-card__swatch--' + kind;
        swatches.append(swatch);
      }
      const name = document.createElement('span');
      name.className = 'theme-card__name';
      name.textContent = entry.name_ru;
      card.append(swatches, name);
      grid.append(card);
    }
  }

  function wire(sheet) {
    const button = document.getElementById('theme-picker-btn');
    const modal = document.getElementById('theme-picker-modal');
    const grid = document.getElementById('theme-picker-grid');
    if (!button || !modal || !grid || !root.NymraTheme) return;
    button.addEventListener('click', () => {
      drawCards(grid);
      sheet.openModal('theme-picker-modal');
    });
    grid.addEventListener('click', (event) => {
      const card = event.target.closest('.theme-card');
      if (!card) return;
      root.NymraTheme.set(card.getAttribute('data-theme-id'));
      drawCards(grid);
    });
  }

  (root.NymraSheetBlocks = root.NymraSheetBlocks || []).push({ name: 'themePicker', wire });
})(window);
