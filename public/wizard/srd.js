// Reference-data loader for the wizard: one parsed value per area, kept for the life of the page.
(function (root) {
  'use strict';
  const W = (root.NymraWizard = root.NymraWizard || {});
  const cache = new Map();
  const inflight = new Map();

  function loadFile(name) {
    if (cache.has(name)) return Promise.resolve(cache.get(name));
    if (inflight.has(name)) return inflight.get(name);
    const api = root.NymraAPI;
    if (!api || typeof api.loadSRD !== 'function') {
      return Promise.reject(new Error('NymraAPI не загружен — добавь /api.js в wizard.html ПОСЛЕ /mode.js'));
    }
    const p = Promise.resolve().then(() => api.loadSRD(name)).then((value) => {
      cache.set(name, value);
      inflight.delete(name);
      return value;
    }, (err) => { inflight.delete(name); throw err; });
    inflight.set(name, p);
    return p;
  }

  function preload(...names) { return Promise.all(names.map(loadFile)); }

  const list = (area) => () => loadFile(area).then((v) => W.Rules.asList(v));
  const getRaces = list('races');
  const getClasses = list('classes');
  const getBackgrounds = list('backgrounds');
  const getSkills = list('skills');
  const getEquipment = list('srd_equipment');
  function getClassProgression() {
    return loadFile('class_progression').then((v) => (v && typeof v === 'object' && !Array.isArray(v) ? v : {}));
  }
  const byId = (getter) => (id) => getter().then((items) => items.find((e) => e && e.id === id));
  const getRace = byId(getRaces);
  const getClass = byId(getClasses);
  const getBackground = byId(getBackgrounds);

  // Synchronous view of an area already loaded (for gates and breadcrumbs), else null.
  function cached(name) { return cache.has(name) ? cache.get(name) : null; }
  function resetCache() { cache.clear(); inflight.clear(); }

  W.SRD = {
    loadFile, preload, getRaces, getClasses, getBackgrounds, getSkills, getEquipment, getClassProgression,
    getRace, getClass, getBackground, cached, resetCache,
  };
  if (typeof module !== 'undefined' && module.exports) module.exports = W.SRD;
})(typeof window !== 'undefined' ? window : globalThis);
