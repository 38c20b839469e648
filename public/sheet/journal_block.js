// The journal "Записи": notes sent piece by piece to the journal operations, kept on this
// device per character so they survive a restart; checkpoints, the end of a session, the
// world map placeholder and the archive tabs.
(function (root) {
  'use strict';

  const J = root.NymraJournalRules;
  const Text = root.NymraText;
  const byId = (id) => root.document.getElementById(id);
  const SEND_DELAY_MS = 1000;

  function wireTabs() {
    root.NymraSheetDom.delegate('journal-tabs', '[data-tab]', (tab) => {
      const name = tab.getAttribute('data-tab');
      root.document.querySelectorAll('#journal-section [data-tab]').forEach((t) => {
        const on = t === tab;
        t.classList.toggle('tab--active', on);
        t.setAttribute('aria-selected', String(on));
      });
      root.document.querySelectorAll('#journal-section [data-pane]').forEach((p) => {
        p.classList.toggle('tab-pane--active', p.getAttribute('data-pane') === name);
      });
    });
  }

  function storage() {
    try { return root.localStorage; } catch (_) { return null; }
  }

  function wireJournal(sheet) {
    const area = byId('journal-text');
    if (!area) return;
    const key = J.notesKey(root.NymraDocumentId.of(sheet.base));
    const kept = J.readNotes(storage(), key);
    area.value = kept.text;
    let sent = kept.sent; // the text the journal operations already have
    let timer = null;
    let inFlight = null;
    let again = false;

    const status = (kind, text) => sheet.setSaveStatus(kind, text);
    const keepLocally = () => J.writeNotes(storage(), key, { text: area.value, sent });
    const pulse = () => {
      area.classList.add('saved-pulse');
      setTimeout(() => area.classList.remove('saved-pulse'), 320);
    };
    const localStatus = (ok) => (ok
      ? status('saved', '✓ Заметки сохранены на этом устройстве в ' + Text.clockText(new Date()))
      : status('error', '⚠ Заметки не сохранились: хранилище недоступно'));

    // One append at a time; a send asked for meanwhile runs after it.
    function send() {
      if (inFlight) {
        again = true;
        return inFlight;
      }
      inFlight = sendOnce().finally(() => {
        inFlight = null;
        if (again) {
          again = false;
          return send();
        }
        return undefined;
      });
      return inFlight;
    }

    async function sendOnce() {
      const text = area.value;
      const { piece, edited } = J.pieceToSend(text, sent);
      if (edited) {
        sent = text;
        keepLocally();
        status('error', '⚠ Правка уже отправленного текста в журнал не попала (заметки на этом устройстве сохранены)');
        return;
      }
      if (!piece) {
        localStatus(keepLocally());
        return;
      }
      try {
        const answer = await sheet.api.appendJournal(piece);
        if (J.isPersisted(answer)) {
          sent = text;
          const ok = keepLocally();
          status('saved', '✓ Журнал сохранён в ' + Text.clockText(new Date()));
          if (ok) pulse();
        } else {
          const ok = keepLocally();
          localStatus(ok);
          if (ok) pulse();
        }
      } catch (error) {
        keepLocally();
        status('error', '⚠ Не сохранилось: ' + Text.errorText(error));
      }
    }

    function sendPendingNow() {
      if (timer !== null) { clearTimeout(timer); timer = null; }
      return send();
    }

    area.addEventListener('input', () => {
      keepLocally();
      status('saving', '… сохраняем журнал');
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(() => { timer = null; send(); }, SEND_DELAY_MS);
    });

    const checkpointButton = byId('checkpoint-btn');
    if (checkpointButton) {
      checkpointButton.addEventListener('click', async () => {
        await sendPendingNow();
        try {
          const answer = await sheet.api.checkpoint();
          area.value += J.checkpointMark(Text.clockText(new Date()));
          if (J.isPersisted(answer)) sent = area.value;
          keepLocally();
          area.focus();
          area.scrollTop = area.scrollHeight;
          status('saved', J.isPersisted(answer) ? '✓ Чекпоинт сохранён' : '✓ Чекпоинт отмечен на этом устройстве');
        } catch (error) {
          status('error', '⚠ ' + Text.errorText(error));
        }
      });
    }

    const mapButton = byId('map-btn');
    if (mapButton) mapButton.addEventListener('click', () => sheet.openModal('map-modal'));

    const endButton = byId('end-session-btn');
    if (endButton) {
      let busy = false;
      endButton.addEventListener('click', async () => {
        if (busy) return;
        busy = true;
        try {
          await endSession();
        } finally {
          busy = false;
        }
      });
    }

    async function endSession() {
      const modal = root.NymraModal;
      const yes = await modal.confirm({
        title: 'Завершить сессию?',
        message: 'Текущие заметки будут заархивированы и попадут в inbox.md для скилла /dnd.',
        okLabel: 'Завершить',
      });
      if (!yes) return;
      let answer;
      try {
        root.NymraSheetDom.commitOpenEditors();
        await sheet.saveNow();
        await sendPendingNow();
        answer = await sheet.api.endSession();
      } catch (error) {
        await modal.alert({ title: 'Ошибка', message: Text.errorText(error) });
        return;
      }
      if (!J.isPersisted(answer)) {
        // Nothing archived the notes here: they stay, on the page and on this device.
        await modal.alert({
          title: 'Сессия не заархивирована',
          message: 'Архив сессий здесь не ведётся, поэтому заметки остались на месте и сохранены на этом устройстве.',
        });
        return;
      }
      const ended = answer && answer.ended_session !== undefined ? answer.ended_session : '';
      const next = answer && answer.next_session !== undefined ? answer.next_session : '';
      await modal.alert({
        title: 'Сессия ' + ended + ' завершена',
        message: 'Сейчас сессия ' + next + '. Разбери заархивированные заметки командой /dnd в инструменте заметок.',
      });
      area.value = '';
      sent = '';
      keepLocally();
      root.location.reload();
    }
  }

  (root.NymraSheetBlocks = root.NymraSheetBlocks || []).push(
    { name: 'journalTabs', wire: wireTabs },
    { name: 'journal', wire: wireJournal },
  );
})(window);
