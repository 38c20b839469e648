// The dice tray engine: the queue of pending rolls, the three roll modifiers, the one dice
// grammar of every roll, and the throw itself (3D dice through the dice-box kit, or text).
// Sheet controls only add entries; the player throws the whole queue at once.
(function (root) {
  'use strict';
  const M = root.NymraCharacterMath || require('./character_math.js');

  const KIT_URL = '/vendor/dice-box/dice-box.es.min.js';
  const DEFAULT_ASSETS = '/vendor/dice-box/assets/';
  const DEFAULT_MOUNT = '#dice-box';
  // The 3D kit throws at most this many dice of one formula (more would stall it); the dice
  // past it roll as text and count all the same.
  const MAX_DICE = 100;
  // A token of more dice than this is refused: nobody throws them, and a formula such as
  // 1000000d6 would only hang the page.
  const MAX_TOKEN_DICE = 10000;
  // The dice the kit's default theme can show; other sides are rolled in text and never fed
  // to the kit, so its faces always land on the dice the evaluator counts.
  // (A d100 is thrown as a tens and a units die and answered as one value of 1 to 100.)
  const KIT_SIDES = [4, 6, 8, 10, 12, 20, 100];
  const INIT_TIMEOUT_MS = 30000;
  const ROLL_TIMEOUT_MS = 20000;
  const NOTICE_LOAD_FAILED = '3D-кубики не загрузились — бросаем текстом.';
  const NOTICE_ROLL_FAILED = '3D-бросок не удался — бросаем текстом.';

  const DICE_TOKEN = /^(-?)(\d+)d(\d+)(?:(kh|kl)(\d+))?$/;
  const INT_TOKEN = /^-?\d+$/;

  /* ---------- formulas ---------- */

  // A critical hit rolls every damage die twice: each plain NdM group of the formula doubles
  // (an upcast spell's "4d6+2d6" becomes "8d6+4d6"); kept dice (NdMkhK) and subtracted
  // dice stay as they are.
  function applyCritDouble(spec) {
    const text = spec == null ? '' : String(spec);
    return text.replace(/(^|\+)(\d+)d(\d+)(?=$|[+-])/g, (m, sign, count, faces) => sign + (Number(count) * 2) + 'd' + faces);
  }

  function renderEntry(entry, mods, technical) {
    if (!entry || typeof entry !== 'object') return '';
    const formula = entry.formula == null ? '' : String(entry.formula).trim();
    const tail = M.signed(entry.mod, { zero: '' }); // a zero modifier is left out
    switch (entry.kind) {
      case 'd20': {
        const adv = !!mods.advantage && !mods.disadvantage;
        const dis = !!mods.disadvantage && !mods.advantage;
        if (adv) return (technical ? '2d20kh1' : '2d20↑') + tail;
        if (dis) return (technical ? '2d20kl1' : '2d20↓') + tail;
        return formula + tail;
      }
      case 'damage':
        return (mods.crit ? applyCritDouble(formula) : formula) + tail;
      case 'flat':
        if (/^\d+$/.test(formula) && Number(formula) === 0) {
          const m = Number(entry.mod);
          return Number.isFinite(m) ? String(m) : '0';
        }
        return formula + tail;
      case 'raw':
        return formula;
      default:
        return formula + tail;
    }
  }

  function buildFormula(queue, mods, opts) {
    if (!Array.isArray(queue) || !queue.length) return '';
    const flags = mods || {};
    const technical = !!(opts && opts.technical);
    return queue.map((e) => renderEntry(e, flags, technical)).filter((s) => s !== '')
      .join('+').replace(/\+-/g, '-');
  }

  function splitTokens(formula) {
    const text = formula == null ? '' : String(formula).trim();
    if (!text) return [];
    return text.replace(/([^+-])-/g, '$1+-').split('+').map((s) => s.trim()).filter((s) => s !== '');
  }

  // The tokens of a formula, each read once: dice, integer or unknown. A dice token that
  // would take the kit past MAX_DICE is rolled as text (`textOnly`); a token of more than
  // MAX_TOKEN_DICE dice is refused like an unknown token.
  function planFormula(formula) {
    const parts = splitTokens(formula);
    let kitDice = 0;
    const plan = parts.map((text) => {
      const d = DICE_TOKEN.exec(text);
      if (d) {
        const count = Number(d[2]);
        if (count > MAX_TOKEN_DICE) return { text, type: 'unknown', why: 'too many dice' };
        const textOnly = kitDice + count > MAX_DICE;
        if (!textOnly) kitDice += count;
        return {
          text, type: 'dice', negative: d[1] === '-', count, sides: Number(d[3]), textOnly,
          keep: d[4] || null, keepCount: d[5] === undefined ? null : Number(d[5]),
        };
      }
      if (INT_TOKEN.test(text)) return { text, type: 'int', value: Number(text) };
      return { text, type: 'unknown', why: 'unknown token' };
    });
    return { parts, plan };
  }

  function rollDie(sides, rng) {
    if (!(sides > 0)) return 0; // a die without sides shows 0 and draws nothing
    const r = Number(rng(sides));
    const value = 1 + Math.floor(r * sides);
    if (!Number.isFinite(value)) return 1;
    return Math.min(sides, Math.max(1, value));
  }

  function evaluateFormula(formula, rng) {
    const source = typeof rng === 'function' ? rng : Math.random;
    const { parts, plan } = planFormula(formula);
    let total = 0;
    const dice = [];
    for (const token of plan) {
      if (token.type === 'int') { total += token.value; continue; }
      if (token.type === 'unknown') {
        console.warn('evaluateFormula: ' + token.why, token.text, 'in', String(formula));
        continue;
      }
      // Dice the kit never threw take no thrown face: those stay for the dice after them.
      const tokenSource = token.textOnly && typeof source.textOnly === 'function' ? source.textOnly : source;
      const rolled = [];
      for (let i = 0; i < token.count; i++) rolled.push({ sides: token.sides, value: rollDie(token.sides, tokenSource), kept: true });
      if (token.keep && token.keepCount < token.count) {
        // Stable ascending order: of equal faces, "kh" keeps the later die, "kl" the earlier.
        const order = rolled.map((die, i) => i).sort((a, b) => rolled[a].value - rolled[b].value);
        const keep = token.keep === 'kh' ? order.slice(order.length - token.keepCount) : order.slice(0, token.keepCount);
        const keepSet = new Set(keep);
        rolled.forEach((die, i) => { die.kept = keepSet.has(i); });
      }
      const sum = rolled.reduce((acc, die) => acc + (die.kept ? die.value : 0), 0);
      total += token.negative ? -sum : sum;
      dice.push(...rolled);
    }
    return { total, dice, parts };
  }

  // The groups the kit throws: exactly the dice the evaluator will count, in its order.
  function extractDiceGroups(formula) {
    // Read exactly as the evaluator reads it ("1 d8" is no die there, so none here either).
    return planFormula(formula).plan
      .filter((t) => t.type === 'dice' && !t.textOnly && t.count > 0 && KIT_SIDES.includes(t.sides))
      .map((t) => t.count + 'd' + t.sides);
  }

  // The kit's answer as (sides, value) pairs, die by die.
  function facePairs(items) {
    const pairs = [];
    for (const item of Array.isArray(items) ? items : []) {
      if (!item || typeof item !== 'object') continue;
      if (typeof item.value === 'number' && typeof item.sides === 'number') {
        pairs.push({ sides: item.sides, value: item.value });
      } else if (Array.isArray(item.rolls)) {
        for (const r of item.rolls) {
          if (!r || typeof r.value !== 'number') continue;
          pairs.push({ sides: typeof r.sides === 'number' ? r.sides : 20, value: r.value });
        }
      }
    }
    return pairs;
  }

  // A random source that replays the thrown faces: r = (face − 0.5) / sides, so that
  // 1 + floor(r × sides) is the face. A die the kit did not throw (other sides, or faces run
  // out) takes a fresh random number and leaves the next face for its own die.
  function faceSource(pairs, fallback) {
    let next = 0;
    const source = function (sides) {
      const pair = pairs[next];
      if (pair && (sides === undefined || pair.sides === sides) && pair.sides > 0) {
        next++;
        return (pair.value - 0.5) / pair.sides;
      }
      return fallback(sides);
    };
    source.textOnly = fallback;
    return source;
  }

  /* ---------- small pure helpers ---------- */

  function hasWebGL() {
    try {
      if (typeof document === 'undefined') return false;
      const canvas = document.createElement('canvas');
      const gl = canvas.getContext('webgl') || canvas.getContext('experimental-webgl');
      if (!gl) return false;
      // Give the probe's context back at once: a page may hold only a few at a time.
      const lose = gl.getExtension && gl.getExtension('WEBGL_lose_context');
      if (lose) lose.loseContext();
      return true;
    } catch (_) {
      return false;
    }
  }

  // The theme id becomes part of a fetched path, so only a plain id is taken.
  function resolveTheme(settings) {
    const theme = settings && settings.dice && settings.dice.theme;
    if (typeof theme === 'string' && /^[A-Za-z0-9_-]+$/.test(theme.trim())) return theme.trim();
    return 'default';
  }

  function sweepState(prev, event) {
    const phase = prev && prev.phase === 'confirm' ? 'confirm' : 'idle';
    const type = event && event.type;
    if (phase === 'idle' && type === 'click') return { phase: 'confirm' };
    if (phase === 'confirm' && type === 'click') return { phase: 'idle', effect: 'clear' };
    if (phase === 'confirm' && (type === 'timeout' || type === 'escape')) return { phase: 'idle' };
    return { phase };
  }

  function buildDiceBoxConfig(initOpts) {
    const o = initOpts || {};
    const text = (v, fallback) => (typeof v === 'string' && v !== '' ? v : fallback);
    const numberOr = (v, fallback) => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);
    return {
      container: text(o.mountEl, DEFAULT_MOUNT),
      assetPath: text(o.assetPath, DEFAULT_ASSETS),
      theme: text(o.theme, 'default'),
      scale: numberOr(o.scale, 5),
      throwForce: numberOr(o.throwForce, 9),
      spinForce: numberOr(o.spinForce, 10),
      gravity: numberOr(o.gravity, 1),
      lightIntensity: numberOr(o.lightIntensity, 0.9),
      // The kit's worker canvas finds no WebGL in the desktop window; the page canvas does.
      offscreen: false,
    };
  }

  function makeContainerResizeHandler(getBox) {
    return function () {
      if (!getBox()) return;
      if (typeof window !== 'undefined' && typeof window.dispatchEvent === 'function') {
        window.dispatchEvent(new Event('resize'));
      }
    };
  }

  function withTimeout(promise, ms, what) {
    if (!(ms > 0)) return Promise.resolve(promise);
    let timer;
    const limit = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(what + ' timed out')), ms);
    });
    return Promise.race([Promise.resolve(promise), limit]).finally(() => clearTimeout(timer));
  }

  function callAll(list, value) {
    for (const cb of list.slice()) {
      try { cb(value); } catch (_) { /* one subscriber never stops the others */ }
    }
  }

  function subscribe(list, cb) {
    if (typeof cb !== 'function') return function () {};
    list.push(cb);
    return function () {
      const i = list.indexOf(cb);
      if (i >= 0) list.splice(i, 1);
    };
  }

  const copyEntry = (e) => ({ formula: e.formula, mod: e.mod, label: e.label, kind: e.kind });

  /* ---------- the runtime tray ---------- */

  // deps (for tests): importKit(url), hasWebGL(), rollLog() → NymraRollLog, timeouts.
  function createTray(deps) {
    const env = Object.assign({
      importKit: (url) => import(url),
      hasWebGL,
      rollLog: () => root.NymraRollLog,
      initTimeoutMs: INIT_TIMEOUT_MS,
      rollTimeoutMs: ROLL_TIMEOUT_MS,
    }, deps || {});

    let queue = [];
    const modifiers = { advantage: false, disadvantage: false, crit: false };
    let lastQueue = null;
    let mode = 'init';
    let box = null;
    let loading = null;
    let observer = null;
    let notice = '';
    let inFlight = null; // the entries of a 3D roll that has not landed yet
    let rng = Math.random;
    const resultSubs = [];
    const modeSubs = [];
    const poolSubs = [];

    const flags = () => ({ advantage: modifiers.advantage, disadvantage: modifiers.disadvantage, crit: modifiers.crit });
    const notifyPool = () => callAll(poolSubs, queue.map(copyEntry));
    const emptyResult = () => ({ total: 0, dice: [], parts: [], label: '' });

    function watchContainer(selector) {
      if (typeof ResizeObserver === 'undefined' || typeof document === 'undefined') return;
      const el = document.querySelector(selector);
      if (!el) return;
      if (observer) observer.disconnect();
      observer = new ResizeObserver(makeContainerResizeHandler(() => box));
      observer.observe(el);
    }

    function dropKit(why, error, text) {
      console.warn(why, error);
      if (box) {
        try { box.clear(); } catch (_) { /* the canvas may already be gone */ }
      }
      box = null;
      mode = 'text';
      notice = text;
    }

    function init(opts) {
      if (loading) return loading;
      loading = (async () => {
        if (!env.hasWebGL()) {
          mode = 'text';
          return null;
        }
        try {
          const config = buildDiceBoxConfig(opts);
          const mod = await env.importKit(KIT_URL);
          const Ctor = (mod && mod.default) || (mod && mod.DiceBox) || mod;
          if (typeof Ctor !== 'function') throw new Error('dice-box default export missing');
          const instance = new Ctor(config);
          await withTimeout(instance.init(), env.initTimeoutMs, 'dice-box init');
          box = instance;
          mode = 'webgl';
          notice = '';
          watchContainer(config.container);
          makeContainerResizeHandler(() => box)();
          return instance;
        } catch (error) {
          dropKit('Dice-box load failed, falling back to text mode:', error, NOTICE_LOAD_FAILED);
          return null;
        }
      })();
      return loading;
    }

    function report(result, entries) {
      callAll(resultSubs, result);
      if (modifiers.crit && entries.some((e) => e && e.kind === 'damage')) {
        modifiers.crit = false;
        callAll(modeSubs, flags());
      }
      return result;
    }

    async function throwEntries(entries) {
      const formula = buildFormula(entries, modifiers, { technical: true });
      const label = entries.map((e) => (e && e.label ? String(e.label) : '')).filter(Boolean).join(' / ');
      let outcome;
      if (mode === 'webgl' && box && formula) {
        const groups = extractDiceGroups(formula);
        if (!groups.length) {
          outcome = evaluateFormula(formula, rng);
        } else {
          try {
            const items = await withTimeout(box.roll(groups), env.rollTimeoutMs, 'dice-box roll');
            outcome = evaluateFormula(formula, faceSource(facePairs(items), rng));
          } catch (error) {
            dropKit('Dice-box roll failed, rolling as text:', error, NOTICE_ROLL_FAILED);
            outcome = evaluateFormula(formula, rng);
          }
        }
      } else {
        outcome = evaluateFormula(formula, rng);
        if (mode === 'init') mode = 'text';
      }
      return { total: outcome.total, dice: outcome.dice, parts: outcome.parts, label };
    }

    // One throw at a time: a second press while the dice are still rolling is ignored (null).
    async function guarded(entries, landed) {
      inFlight = entries;
      try {
        const result = await throwEntries(entries);
        if (landed) landed();
        return report(result, entries);
      } finally {
        inFlight = null;
      }
    }

    function roll() {
      if (inFlight) return Promise.resolve(null);
      if (!queue.length) return Promise.resolve(report(emptyResult(), []));
      const rolled = queue.slice();
      lastQueue = rolled.map(copyEntry);
      return guarded(rolled, () => {
        // Only what was thrown leaves the queue; entries added meanwhile wait for the next throw.
        queue = queue.filter((e) => !rolled.includes(e));
        notifyPool();
      });
    }

    function reroll() {
      if (inFlight) return Promise.resolve(null);
      if (lastQueue && lastQueue.length) return guarded(lastQueue.map(copyEntry), null);
      let last = null;
      try {
        const log = env.rollLog();
        last = log && log.RollLog ? log.RollLog.getLast() : null;
      } catch (_) {
        last = null;
      }
      if (last && typeof last.formula === 'string' && last.formula.trim()) {
        const label = last.label == null ? '' : String(last.label);
        return guarded([{ formula: last.formula, mod: 0, label, kind: 'raw' }], null);
      }
      return Promise.resolve(report(emptyResult(), []));
    }

    function add(entry) {
      const e = entry && typeof entry === 'object' ? entry : {};
      const m = e.mod;
      const mod = m === undefined || m === null || m === '' || m === 0 || Number.isNaN(m) ? 0 : m;
      queue.push({
        formula: e.formula == null ? '' : String(e.formula),
        mod,
        label: e.label == null ? '' : String(e.label),
        kind: e.kind === undefined ? 'd20' : e.kind,
      });
      notifyPool();
    }

    function pushDie(sides) {
      if (typeof sides !== 'number' || !Number.isFinite(sides)) return;
      const n = Math.floor(sides);
      if (!(n > 0)) return;
      if (n === 20) {
        queue.push({ formula: '1d20', mod: 0, label: '', kind: 'd20' });
      } else {
        const last = queue[queue.length - 1];
        const stack = last && last.kind === 'damage' && last.mod === 0 && last.label === ''
          && !(inFlight && inFlight.includes(last)) && new RegExp('^(\\d+)d' + n + '$').exec(last.formula);
        if (stack) last.formula = (Number(stack[1]) + 1) + 'd' + n;
        else queue.push({ formula: '1d' + n, mod: 0, label: '', kind: 'damage' });
      }
      notifyPool();
    }

    function setMode(partial) {
      if (!partial || typeof partial !== 'object') return;
      for (const key of ['advantage', 'disadvantage', 'crit']) {
        if (Object.prototype.hasOwnProperty.call(partial, key)) modifiers[key] = !!partial[key];
      }
    }

    function clear() {
      queue = [];
      lastQueue = null;
      // Clearing the kit under a throw would leave that throw unanswered; its dice go when
      // it lands (the kit clears them before the next throw).
      if (box && !inFlight) {
        try { box.clear(); } catch (_) { /* nothing to remove */ }
      }
      notifyPool();
    }

    return {
      init,
      add,
      pushDie,
      setMode,
      getMode: flags,
      roll,
      reroll,
      clear,
      onResult: (cb) => subscribe(resultSubs, cb),
      onModeChange: (cb) => subscribe(modeSubs, cb),
      onPoolChange: (cb) => subscribe(poolSubs, cb),
      getState: () => ({ queue: queue.map(copyEntry), modifiers: flags(), mode, notice, rolling: !!inFlight }),
      _setRng(fn) { if (typeof fn === 'function') rng = fn; },
    };
  }

  const NymraDiceTray = {
    MAX_DICE,
    buildFormula,
    applyCritDouble,
    evaluateFormula,
    hasWebGL,
    resolveTheme,
    sweepState,
    _buildDiceBoxConfig: buildDiceBoxConfig,
    _extractDiceGroups: extractDiceGroups,
    _makeContainerResizeHandler: makeContainerResizeHandler,
    _facePairs: facePairs,
    _faceSource: faceSource,
    _createTray: createTray,
    DiceTray: createTray(),
  };

  root.NymraDiceTray = NymraDiceTray;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraDiceTray;
})(typeof window !== 'undefined' ? window : globalThis);
