// What the player must see about saving, where they see it: a failed save shows a bar at the
// top of the window until a save succeeds, and a character changed in another browser tab
// stops this tab's autosave and offers a reload (the status line at the foot of the journal
// is below the fold of the window).
(function (root) {
  'use strict';

  const BAR_ID = 'save-alert';

  function bar() {
    let node = root.document.getElementById(BAR_ID);
    if (!node) {
      node = root.document.createElement('div');
      node.id = BAR_ID;
      node.className = 'save-alert';
      node.setAttribute('role', 'alert');
      node.hidden = true;
      root.document.body.prepend(node);
    }
    return node;
  }

  function show(text, withReload) {
    const node = bar();
    const message = root.document.createElement('span');
    message.textContent = text;
    node.replaceChildren(message);
    if (withReload) {
      const button = root.document.createElement('button');
      button.type = 'button';
      button.className = 'btn btn--small';
      button.textContent = 'Перезагрузить';
      button.addEventListener('click', () => root.location.reload());
      node.append(button);
    }
    node.hidden = false;
  }

  let elsewhere = false;

  function failed(text) {
    if (!elsewhere) show('⚠ Лист не сохранился: ' + text + '. Правки пока только на экране.', false);
  }

  function saved() {
    if (elsewhere) return;
    const node = root.document.getElementById(BAR_ID);
    if (node) node.hidden = true;
  }

  // Browser mode keeps one character under one key; a write from another tab makes this
  // tab's copy stale, and its next save would silently undo that tab's edits.
  function watchOtherTabs(key, stop, setStatus) {
    root.addEventListener('storage', (event) => {
      if (elsewhere || (event.key !== key && event.key !== null)) return;
      elsewhere = true;
      stop();
      setStatus('error', '⚠ Персонаж изменён в другой вкладке — здесь больше не сохраняется');
      show('⚠ Персонаж изменён в другой вкладке. Эта вкладка больше не сохраняет правки — перезагрузи её.', true);
    });
  }

  root.NymraSaveGuard = { failed, saved, watchOtherTabs };
})(window);
