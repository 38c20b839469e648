// The update banner of the play page. At each load it asks the program's updater whether a
// newer version is on offer, shows it in a banner along the bottom edge, and on "Обновить
// сейчас" downloads and installs it with a progress read-out, then restarts the program.
// "Позже" puts the update off: the next load of the play page installs it without asking.
// An installed update whose restart fails says so, offers the restart again, and runs at
// the program's next start anyway (the installed file is the new one).
// In the browser (no updater in the bridge) it does nothing.
(function (root) {
  const DEFER_KEY = 'nymra.update.defer';
  const BANNER_ID = 'nymra-update-banner';
  const TEXT = {
    available: 'Доступно обновление ',
    updateNow: 'Обновить сейчас',
    later: 'Позже',
    laterTitle: 'Обновить автоматически при следующем запуске',
    loading: 'Загрузка…',
    loadingPercent: (percent) => 'Загрузка ' + percent + '%',
    installing: 'Установка…',
    retry: 'Повторить',
    restart: 'Перезапустить',
    installed: 'Установлено обновление ',
    restartFailed: 'Программа не перезапустилась. Нажмите «Перезапустить» или закройте программу и откройте ' +
      'снова: запустится новая версия.',
  };
  // Why an update failed, in Russian, from the updater's English error texts (matched by their
  // stable parts; the first match wins). Anything unknown keeps the updater's own text.
  const FAILURE_CAUSES = [
    [/signature|trusted comment|minisign/i, 'подпись файла обновления не подтвердилась, файл не установлен'],
    [/larger than|too large|too big|exceeds|size limit/i, 'файл обновления больше допустимого размера, он не установлен'],
    [/No space left/i, 'на диске не хватает места для обновления'],
    [/not writable|update file|replace \/|Permission denied|Read-only file system|program's folder/i,
      'папка программы недоступна для записи, обновление не установлено'],
    [/^network busy: /, 'программа уже ждёт ответа на другие сетевые запросы, попробуйте ещё раз позже'],
    [/timed out: /, 'сервер обновлений не ответил вовремя, попробуйте позже'],
    [/error sending request|error reading response body|could not resolve|timed out|connection/i,
      'нет связи с сервером обновлений, проверьте подключение к сети'],
    [/\bstatus \d{3}/, 'сервер обновлений ответил ошибкой'],
    [/already being downloaded/, 'обновление уже загружается'],
    [/no update on offer|no downloaded update|no longer the one on offer/, 'предложение обновления устарело, перезапустите программу'],
  ];
  // The updater's own text of an error, kept as a tooltip.
  const ownText = (error) => (error && error.message !== undefined ? String(error.message) : String(error));
  function failureText(error) {
    const text = error && error.message !== undefined ? String(error.message) : String(error === undefined || error === null ? '' : error);
    const known = FAILURE_CAUSES.find(([pattern]) => pattern.test(text));
    if (known) return 'Обновление не установлено: ' + known[1] + '.';
    return 'Обновление не установлено: непредвиденная ошибка (' + (text || 'без описания') + ').';
  }

  const BANNER_STYLE = [
    'position: fixed', 'left: 0', 'right: 0', 'bottom: 0', 'z-index: 9999',
    'display: flex', 'flex-direction: row', 'gap: 12px', 'align-items: center', 'justify-content: center',
    'padding: 10px 16px', 'background: var(--surface-2, #2a1a2e)', 'color: var(--text, #f4e9d8)',
    'border-top: 1px solid var(--border, #5a3a5e)', 'font: inherit',
  ].join('; ');

  // env: {bridge, storage, document, console}; storage failures read as no value.
  function create(env) {
    const e = env || {};
    const bridge = e.bridge || null;
    const storage = e.storage || null;
    const doc = e.document || null;
    const log = e.console || { warn() {}, error() {} };

    const available = () => !!(bridge && bridge.updater && typeof bridge.updater.check === 'function');

    function readDefer() {
      try { return storage ? storage.getItem(DEFER_KEY) : null; } catch (_) { return null; }
    }
    function writeDefer(version) {
      try { if (storage) storage.setItem(DEFER_KEY, String(version)); } catch (_) { /* ignored */ }
    }
    function clearDefer() {
      try { if (storage) storage.removeItem(DEFER_KEY); } catch (_) { /* ignored */ }
    }

    function relaunch() {
      return Promise.resolve().then(() => bridge.process.relaunch());
    }

    // The progress callback: the label follows the received share of the announced total.
    function progressLabeller(setLabel) {
      let total = 0;
      let received = 0;
      return function onEvent(progress) {
        const kind = progress && progress.event;
        const data = (progress && progress.data) || {};
        if (kind === 'Started') {
          total = Number(data.contentLength) > 0 ? Number(data.contentLength) : 0;
        } else if (kind === 'Progress') {
          received += Number(data.chunkLength) || 0;
          if (total > 0) setLabel(TEXT.loadingPercent(Math.round((received / total) * 100)));
        } else if (kind === 'Finished') {
          setLabel(TEXT.installing);
        }
      };
    }

    // The sheet's own button faces: readable on the banner in every theme.
    function button(label, className) {
      const b = doc.createElement('button');
      b.type = 'button';
      b.className = className;
      b.textContent = label;
      return b;
    }

    // `failure`: the error of an install that failed before the banner was shown;
    // `restartFailure`: the error of a restart that failed after an install.
    function showBanner(offer, failure, restartFailure) {
      if (!doc || !doc.body || doc.getElementById(BANNER_ID)) return null;
      const banner = doc.createElement('div');
      banner.id = BANNER_ID;
      banner.setAttribute('role', 'status');
      banner.style.cssText = BANNER_STYLE;

      const message = doc.createElement('span');
      message.textContent = TEXT.available + String(offer.version);
      if (typeof offer.notes === 'string' && offer.notes) message.title = offer.notes;
      const now = button(TEXT.updateNow, 'btn btn--primary');
      const later = button(TEXT.later, 'btn');
      later.title = TEXT.laterTitle;
      // Why the last try failed; the updater's own text stays at hand as the tooltip.
      const reason = doc.createElement('span');
      reason.className = 'update-banner__reason';
      reason.setAttribute('role', 'alert');
      reason.hidden = true;
      function showFailure(error) {
        reason.textContent = failureText(error);
        reason.title = ownText(error);
        reason.hidden = false;
      }
      if (failure !== undefined) showFailure(failure);
      // Installed, the update waits only for the restart: the button asks for that alone.
      let installed = false;
      function showRestartFailure(error) {
        log.error('restart after the update failed', error);
        installed = true;
        later.hidden = true;
        now.disabled = false;
        now.textContent = TEXT.restart;
        message.textContent = TEXT.installed + String(offer.version);
        reason.textContent = TEXT.restartFailed;
        reason.title = ownText(error);
        reason.hidden = false;
      }
      if (restartFailure !== undefined) showRestartFailure(restartFailure);

      now.addEventListener('click', () => {
        now.disabled = true;
        later.disabled = true;
        reason.hidden = true;
        if (installed) {
          relaunch().catch(showRestartFailure);
          return;
        }
        now.textContent = TEXT.loading;
        const onEvent = progressLabeller((label) => { now.textContent = label; });
        let download;
        try { download = Promise.resolve(offer.downloadAndInstall(onEvent)); } catch (error) { download = Promise.reject(error); }
        download
          .then(() => {
            clearDefer();
            relaunch().catch(showRestartFailure);
          }, (error) => {
            log.error('update install failed', error);
            now.disabled = false;
            later.disabled = false;
            now.textContent = TEXT.retry;
            showFailure(error);
          });
      });
      later.addEventListener('click', () => {
        writeDefer(offer.version);
        banner.remove();
      });

      banner.appendChild(message);
      banner.appendChild(now);
      banner.appendChild(later);
      banner.appendChild(reason);
      doc.body.appendChild(banner);
      return banner;
    }

    // One check: nothing on failure, the deferral dropped when nothing is on offer, a silent
    // install when the user put an update off before, else the banner.
    async function check() {
      let offer;
      try {
        offer = await bridge.updater.check();
      } catch (error) {
        log.warn('updater check failed', error);
        return 'failed';
      }
      if (!offer) {
        clearDefer();
        return 'none';
      }
      let failure;
      if (readDefer()) {
        try {
          await offer.downloadAndInstall();
        } catch (error) {
          log.error('silent update install failed', error);
          failure = error;
        }
        clearDefer();  // installed, or broken: a broken update is not retried without asking
        if (failure === undefined) {
          try {
            await relaunch();
            return 'installed';
          } catch (error) {
            showBanner(offer, undefined, error);
            return 'not restarted';
          }
        }
      }
      showBanner(offer, failure);
      return 'offered';
    }

    // At load: the check runs once the document has been parsed.
    function start() {
      if (!available()) return Promise.resolve('unavailable');
      if (doc && doc.readyState === 'loading') {
        return new Promise((resolve) => {
          doc.addEventListener('DOMContentLoaded', () => resolve(check()), { once: true });
        });
      }
      return check();
    }

    return { start, check, showBanner, DEFER_KEY, BANNER_ID };
  }

  if (typeof window !== 'undefined' && window.document) {
    let storage = null;
    try { storage = window.localStorage; } catch (_) { storage = null; }
    root.NymraUpdater = create({ bridge: window.__NYMRA__, storage, document: window.document, console: window.console });
    root.NymraUpdater.start();
  }
  if (typeof module !== 'undefined' && module.exports) module.exports = { create, failureText, DEFER_KEY, BANNER_ID, TEXT };
})(typeof window !== 'undefined' ? window : globalThis);
