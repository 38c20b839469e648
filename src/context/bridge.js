// The page bridge: injected into every page of the desktop window before the page's own
// scripts (src/context/bridge_script.hpp; embedded into the program at build time, never
// served as a file). It defines window.__NYMRA__ and the page-side bridges of the platform
// facilities.
//
// invoke() posts {cmd, args} (or {cmd, bytes: true} for a raw byte payload) as JSON text to
// the script message handler "nymra", which answers a ticket (a number), and fetches the
// answer as the body of a GET of /__bridge__?reply=<ticket>: every command goes this one way,
// loads too. The answer is {"ok": value} or {"err": text}; an error text rejects the promise
// as the plain string, and so does the handler's refusal of a call. Events arrive through
// window.__NYMRA_EMIT__, which the program calls; listeners receive {event, id, payload}. The
// program awaits window.__NYMRA_BEFORE_CLOSE__() before it closes the window.
(function () {
  'use strict';
  if (window.__NYMRA__ || !window.webkit || !window.webkit.messageHandlers ||
      !window.webkit.messageHandlers.nymra) return;
  const channel = window.webkit.messageHandlers.nymra;

  function fetchReply(query) {
    return fetch('/__bridge__?' + query, { cache: 'no-store' }).then(function (response) {
      // A large reply comes deflated: WebKit hands a response over in small costly chunks.
      if (response.headers.get('X-Nymra-Body') !== 'deflate') return response.text();
      return new Response(response.body.pipeThrough(new DecompressionStream('deflate'))).text();
    });
  }
  // The program answers a posted message with a ticket, never with the answer's text
  // (src/app/parked_replies.hpp says why), or refuses the call at once with a text.
  function send(message) {
    return channel.postMessage(message).then(function (ticket) { return fetchReply('reply=' + ticket); },
      function (refusal) { throw String(refusal && refusal.message !== undefined ? refusal.message : refusal); });
  }

  function invoke(command, args) {
    let message;
    try {
      if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
        message = JSON.stringify({ cmd: String(command), bytes: true });
      } else {
        message = JSON.stringify({ cmd: String(command), args: args === undefined ? {} : args });
      }
    } catch (e) {
      return Promise.reject(String(e && e.message || e));
    }
    return send(message).then(function (reply) {
      const answer = JSON.parse(reply);
      if (Object.prototype.hasOwnProperty.call(answer, 'err')) throw answer.err;
      return answer.ok === undefined ? null : answer.ok;
    });
  }

  const listeners = new Map();
  let nextListenerId = 1;
  function listen(event, handler) {
    if (typeof handler !== 'function') return Promise.reject('listen: handler must be a function');
    const name = String(event);
    const id = nextListenerId++;
    if (!listeners.has(name)) listeners.set(name, new Map());
    listeners.get(name).set(id, handler);
    return Promise.resolve(function unlisten() {
      const forEvent = listeners.get(name);
      if (forEvent) forEvent.delete(id);
    });
  }
  function emitToPage(event, payload) {
    const forEvent = listeners.get(event);
    if (!forEvent) return;
    for (const [id, handler] of Array.from(forEvent)) {
      try { handler({ event: event, id: id, payload: payload }); } catch (e) { console.error(e); }
    }
  }

  // Handlers the program awaits before it closes the window (each may return a promise).
  const closeHandlers = new Set();
  function onCloseRequested(handler) {
    if (typeof handler !== 'function') return function () {};
    closeHandlers.add(handler);
    return function () { closeHandlers.delete(handler); };
  }
  function runCloseHandlers() {
    return Promise.allSettled(Array.from(closeHandlers, function (handler) {
      try { return handler(); } catch (e) { return Promise.reject(e); }
    })).then(function () { return true; });
  }

  // The updater's commands run off the main loop on the program's side. A download with a
  // progress callback listens on a channel of its own for the duration of the call.
  let nextProgressChannel = 1;
  function withProgress(command, onEvent) {
    if (typeof onEvent !== 'function') return invoke(command, {});
    const channel = 'updater://progress/' + (nextProgressChannel++);
    return listen(channel, function (message) { onEvent(message.payload); }).then(function (unlisten) {
      return invoke(command, { channel: channel }).then(
        function (value) { unlisten(); return value; },
        function (error) { unlisten(); throw error; });
    });
  }
  const updater = Object.freeze({
    // Resolves with the offer ({version, currentVersion, notes, date} and its operations),
    // or null when the running version is the newest. The offer installs what was checked.
    check: function () {
      return invoke('plugin:updater|check', {}).then(function (offer) {
        if (!offer) return null;
        return Object.freeze(Object.assign({}, offer, {
          download: function (onEvent) { return withProgress('plugin:updater|download', onEvent); },
          install: function () { return invoke('plugin:updater|install', {}); },
          downloadAndInstall: function (onEvent) { return withProgress('plugin:updater|download_and_install', onEvent); },
        }));
      });
    },
  });

  const bridge = Object.freeze({
    invoke: invoke,
    listen: listen,
    onCloseRequested: onCloseRequested,
    deepLink: Object.freeze({ getCurrent: function () { return invoke('plugin:deep-link|get_current', {}); } }),
    process: Object.freeze({
      exit: function (code) { return invoke('plugin:process|exit', { code: code === undefined ? 0 : code }); },
      relaunch: function () { return invoke('plugin:process|restart', {}); },
    }),
    opener: Object.freeze({ openUrl: function (url) { return invoke('plugin:opener|open_url', { url: url }); } }),
    updater: updater,
  });
  // A page the window comes back to (the history's back or forward) is read afresh: one kept
  // in WebKit's page cache would show the document it had when it was left, though the
  // character may have changed since, and its calls in flight would fail though they ran.
  // The window keeps no page there (window_host_gtk); this guards a page that comes back all
  // the same.
  window.addEventListener('pageshow', function (event) { if (event.persisted) window.location.reload(); });

  Object.defineProperty(window, '__NYMRA__', { value: bridge, writable: false, configurable: false, enumerable: false });
  Object.defineProperty(window, '__NYMRA_BEFORE_CLOSE__', { value: runCloseHandlers, writable: false, configurable: false, enumerable: false });
  Object.defineProperty(window, '__NYMRA_EMIT__', { value: emitToPage, writable: false, configurable: false, enumerable: false });
})();
