// The sheet's debounced autosave: a burst of edits becomes one write of the whole document,
// `delay` ms after the last edit. Writes never overlap: they run one after another on one
// chain, and a write asked for while another waits on the chain joins that one. `flush`
// writes a pending save at once (before the sheet navigates or the page is hidden),
// `saveNow` writes at once and reports the outcome, `suspend` drops a pending save and
// blocks new ones (before a delete).
(function (root) {
  // options: {delay, build() → document or null, write(document) → promise,
  //           onSaved(document, {baseChanged}), onError(failure), setTimeout, clearTimeout}
  function create(options) {
    const o = options || {};
    const delay = typeof o.delay === 'number' ? o.delay : 800;
    const setTimer = o.setTimeout || ((fn, ms) => setTimeout(fn, ms));
    const clearTimer = o.clearTimeout || ((id) => clearTimeout(id));
    let timer = null;
    let tail = Promise.resolve();
    let waiting = null; // a write on the chain that has not started yet
    let inFlight = 0;
    let chained = 0; // writes on the chain that have not finished
    let stopped = false;
    // Grows with every queued save and every outside change of the base document, so a
    // finished write can tell whether the base changed while it was in flight.
    let generation = 0;

    // Builds and writes the document; rejects with the failure after reporting it.
    async function writeOnce() {
      if (stopped) return;
      inFlight += 1;
      try {
        let doc;
        try {
          doc = o.build();
        } catch (failure) {
          if (o.onError) o.onError(failure);
          throw failure;
        }
        if (!doc) return;
        const startedAt = generation;
        try {
          await o.write(doc);
        } catch (failure) {
          if (o.onError) o.onError(failure);
          throw failure;
        }
        if (o.onSaved) o.onSaved(doc, { baseChanged: generation !== startedAt });
      } finally {
        inFlight -= 1;
      }
    }

    // A write starts at once when the chain is idle (so a save asked for while the page is
    // being hidden begins before it goes), else after the last write on the chain.
    function enqueueWrite() {
      if (waiting) return waiting;
      let run;
      if (chained === 0) {
        run = writeOnce();
      } else {
        run = tail.then(() => {
          waiting = null;
          return writeOnce();
        });
        waiting = run;
      }
      chained += 1;
      tail = run.catch(() => {}).then(() => { chained -= 1; });
      return run;
    }

    function queue() {
      if (stopped) return;
      generation += 1;
      if (timer !== null) clearTimer(timer);
      timer = setTimer(() => {
        timer = null;
        enqueueWrite().catch(() => {});
      }, delay);
    }

    function cancel() {
      if (timer === null) return false;
      clearTimer(timer);
      timer = null;
      return true;
    }

    // Writes a pending save now; resolves (never rejects) once the chain is idle.
    function flush() {
      if (!stopped && cancel()) enqueueWrite().catch(() => {});
      return tail;
    }

    // Writes now, after any write in flight; resolves on success, rejects with the failure.
    function saveNow() {
      if (stopped) return Promise.resolve();
      cancel();
      return enqueueWrite();
    }

    // Drops a pending save and refuses new ones; `idle` resolves when the chain is idle.
    function suspend() {
      const hadPending = cancel();
      stopped = true;
      return { hadPending, idle: tail };
    }

    function resume(requeue) {
      stopped = false;
      if (requeue) queue();
    }

    return {
      queue, flush, saveNow, cancel, suspend, resume,
      touch() { generation += 1; },
      isPending: () => timer !== null,
      isWriting: () => inFlight > 0,
    };
  }

  const NymraAutosave = { create };
  root.NymraAutosave = NymraAutosave;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraAutosave;
})(typeof window !== 'undefined' ? window : globalThis);
