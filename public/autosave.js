// The sheet's debounced autosave: a burst of edits becomes one write of the whole document,
// `delay` ms after the last edit. Writes never overlap: a save asked for during a write runs
// after it. `flush` writes a pending save at once (before the sheet navigates or the page is
// hidden); `suspend` drops a pending save and blocks new ones (before a delete).
(function (root) {
  // options: {delay, build() → document or null, write(document) → promise,
  //           onSaved(document, {baseChanged}), onError(failure), setTimeout, clearTimeout}
  function create(options) {
    const o = options || {};
    const delay = typeof o.delay === 'number' ? o.delay : 800;
    const setTimer = o.setTimeout || ((fn, ms) => setTimeout(fn, ms));
    const clearTimer = o.clearTimeout || ((id) => clearTimeout(id));
    let timer = null;
    let writing = null;
    let again = false;
    let stopped = false;
    // Grows with every queued save and every outside change of the base document, so a
    // finished write can tell whether the base changed while it was in flight.
    let generation = 0;

    async function writeOnce() {
      let doc;
      try {
        doc = o.build();
      } catch (failure) {
        if (o.onError) o.onError(failure);
        return;
      }
      if (!doc) return;
      const startedAt = generation;
      try {
        await o.write(doc);
      } catch (failure) {
        if (o.onError) o.onError(failure);
        return;
      }
      if (o.onSaved) o.onSaved(doc, { baseChanged: generation !== startedAt });
    }

    function drain() {
      if (writing) {
        again = true;
        return writing;
      }
      writing = (async () => {
        do {
          again = false;
          await writeOnce();
        } while (again && !stopped);
      })().finally(() => { writing = null; });
      return writing;
    }

    function fire() {
      timer = null;
      if (!stopped) drain();
    }

    function queue() {
      if (stopped) return;
      generation += 1;
      if (timer !== null) clearTimer(timer);
      timer = setTimer(fire, delay);
    }

    function cancel() {
      if (timer === null) return false;
      clearTimer(timer);
      timer = null;
      return true;
    }

    // Writes a pending save now; resolves once no write is in flight.
    function flush() {
      if (stopped) return writing || Promise.resolve();
      if (cancel()) return drain();
      return writing || Promise.resolve();
    }

    // Drops a pending save and refuses new ones; `idle` resolves when a write in flight ends.
    function suspend() {
      const hadPending = cancel();
      stopped = true;
      return { hadPending, idle: writing || Promise.resolve() };
    }

    function resume(requeue) {
      stopped = false;
      if (requeue) queue();
    }

    return {
      queue, flush, cancel, suspend, resume,
      touch() { generation += 1; },
      isPending: () => timer !== null,
      isWriting: () => writing !== null,
    };
  }

  const NymraAutosave = { create };
  root.NymraAutosave = NymraAutosave;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraAutosave;
})(typeof window !== 'undefined' ? window : globalThis);
