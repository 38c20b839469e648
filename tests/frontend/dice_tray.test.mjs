import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPublic } from '../support/load_public.mjs';

const Dice = loadPublic('dice_tray.js');

// A seeded source that shows the given faces, mapped the way the 3D path maps a thrown face:
// r = (face − 0.5) / sides.
function faces(...list) {
  let i = 0;
  return (sides) => {
    const face = list[i++];
    if (face === undefined) throw new Error('ran out of faces');
    return (face - 0.5) / sides;
  };
}

function quietly(fn) {
  const warn = console.warn;
  const warnings = [];
  console.warn = (...args) => warnings.push(args.join(' '));
  try { return { value: fn(), warnings }; } finally { console.warn = warn; }
}

test('the formula builder renders each kind under the modifiers', () => {
  const d20 = (mod) => ({ formula: '1d20', mod, label: '', kind: 'd20' });
  const cases = [
    [[d20(3)], { advantage: true, disadvantage: true }, '1d20+3', '1d20+3'],
    [[d20(5)], { advantage: true }, '2d20kh1+5', '2d20↑+5'],
    [[d20(5)], { disadvantage: true }, '2d20kl1+5', '2d20↓+5'],
    [[{ formula: '1d4', mod: 0, kind: 'd20' }], { advantage: true }, '2d20kh1', '2d20↑'],
    [[{ formula: '1d8', mod: 3, kind: 'damage' }], { crit: true }, '2d8+3', '2d8+3'],
    [[{ formula: '1d8+1d6', mod: 0, kind: 'damage' }], { crit: true }, '2d8+2d6', '2d8+2d6'],
    [[{ formula: '2d6', mod: 0, kind: 'heal' }], { crit: true }, '2d6', '2d6'],
    [[{ formula: '0', mod: 7, kind: 'flat' }], {}, '7', '7'],
    [[{ formula: '0', mod: 0, kind: 'flat' }], {}, '0', '0'],
    [[{ formula: '5', mod: 2, kind: 'flat' }], {}, '5+2', '5+2'],
    [[{ formula: ' 1d8+-2 ', mod: 4, kind: 'raw' }], { crit: true }, '1d8-2', '1d8-2'],
    [[d20(5), { formula: '1d8', mod: -1, kind: 'damage' }], { advantage: true, crit: true }, '2d20kh1+5+2d8-1', '2d20↑+5+2d8-1'],
    [[{ formula: '1d6', mod: 2, kind: 'mystery' }], { advantage: true, crit: true }, '1d6+2', '1d6+2'],
    [[], { advantage: true }, '', ''],
  ];
  for (const [queue, mods, technical, display] of cases) {
    assert.equal(Dice.buildFormula(queue, mods, { technical: true }), technical, JSON.stringify(queue));
    assert.equal(Dice.buildFormula(queue, mods), display, JSON.stringify(queue));
  }
  assert.equal(Dice.buildFormula(null, {}), '');
  for (const [spec, out] of [['1d8', '2d8'], ['1d8+3', '2d8+3'], ['3', '3'], ['', ''], ['-1d8', '-1d8'],
    ['4d6+2d6', '8d6+4d6'], ['3d4+3+2d4+2', '6d4+3+4d4+2'], ['1d8-1d4+2d6', '2d8-1d4+4d6'], ['2d20kh1+1d6', '2d20kh1+2d6']]) {
    assert.equal(Dice.applyCritDouble(spec), out);
  }
});

test('the evaluator follows the grammar with a seeded source', () => {
  const die = (sides, value, kept = true) => ({ sides, value, kept });
  const cases = [
    ['2d20kh1+5', [20, 4], 25, [die(20, 20), die(20, 4, false)], ['2d20kh1', '5']],
    ['2d20kl1', [20, 4], 4, [die(20, 20, false), die(20, 4)], ['2d20kl1']],
    // Ties: "kh" keeps the later of two equal dice, "kl" the earlier.
    ['2d20kh1', [7, 7], 7, [die(20, 7, false), die(20, 7)], ['2d20kh1']],
    ['2d20kl1', [7, 7], 7, [die(20, 7), die(20, 7, false)], ['2d20kl1']],
    ['4d6kh3', [1, 5, 5, 2], 12, [die(6, 1, false), die(6, 5), die(6, 5), die(6, 2)], ['4d6kh3']],
    ['2d20kh0', [9, 3], 0, [die(20, 9, false), die(20, 3, false)], ['2d20kh0']],
    ['2d6kh5', [2, 3], 5, [die(6, 2), die(6, 3)], ['2d6kh5']],
    ['1d0+2', [], 2, [die(0, 0)], ['1d0', '2']],
    ['1d8-2', [5], 3, [die(8, 5)], ['1d8', '-2']],
    ['-1d4+10', [3], 7, [die(4, 3)], ['-1d4', '10']],
    ['1d8--2', [5], 5, [die(8, 5)], ['1d8', '--2']], // "--2" is outside the grammar
    ['  ', [], 0, [], []],
    ['7', [], 7, [], ['7']],
  ];
  for (const [formula, shown, total, dice, parts] of cases) {
    const { value } = quietly(() => Dice.evaluateFormula(formula, faces(...shown)));
    assert.deepEqual(value, { total, dice, parts }, formula);
  }
});

test('tokens outside the grammar count nothing and are named in a warning', () => {
  for (const token of ['d20', '1D8', '2d6!', '1 d8', '- 3', '2d6kh', '1d20kx1']) {
    const { value, warnings } = quietly(() => Dice.evaluateFormula(token + '+4', faces(6, 6)));
    assert.equal(value.total, 4, token);
    assert.deepEqual(value.dice, [], token);
    assert.ok(warnings.some((w) => w.includes('evaluateFormula: unknown token') && w.includes(token.trim())), token);
  }
  // A source that strays out of [0, 1) still gives faces within the die.
  assert.deepEqual(Dice.evaluateFormula('1d6+1d6', (() => { const r = [1.5, -0.2]; let i = 0; return () => r[i++]; })()).dice,
    [{ sides: 6, value: 6, kept: true }, { sides: 6, value: 1, kept: true }]);
});

test('the kit throws at most the dice cap; the dice past it roll as text and count; the kit is fed exactly its dice', () => {
  const cap = Dice.MAX_DICE;
  const { value, warnings } = quietly(() => Dice.evaluateFormula(`${cap}d6+1d6+3`, () => 0));
  assert.equal(value.dice.length, cap + 1);
  assert.equal(value.total, cap + 1 + 3);
  assert.deepEqual(warnings, []);
  assert.deepEqual(Dice._extractDiceGroups(`${cap}d6+1d6+3`), [`${cap}d6`]);
  // A die past the cap takes no thrown face: the faces stay with the dice the kit threw.
  assert.deepEqual(Dice._extractDiceGroups(`1d6+${cap}d6+1d6`), ['1d6', '1d6']);
  const thrown = Dice.evaluateFormula(`1d6+${cap}d6+1d6`, Dice._faceSource([{ sides: 6, value: 6 }, { sides: 6, value: 5 }], () => 0));
  assert.deepEqual([thrown.dice[0].value, thrown.dice.at(-1).value, thrown.total], [6, 5, 6 + cap + 5]);
  assert.ok(quietly(() => Dice.evaluateFormula('10001d6', () => 0)).warnings.some((w) => w.includes('too many dice')));
  assert.deepEqual(Dice._extractDiceGroups('2d20kh1+5+-1d4'), ['2d20', '1d4']);
  // Tokens the evaluator refuses, dice without sides and sides the kit cannot show feed nothing.
  assert.deepEqual(Dice._extractDiceGroups('1 d8+2d6!+1d0+0d6+1d3+1d100+1d8'), ['1d100', '1d8']);
  assert.deepEqual(quietly(() => Dice.evaluateFormula('1000000d6', () => 0)).value.dice, []);
});

test('thrown faces drive the total, also around dice the kit never threw', () => {
  const pairs = Dice._facePairs([
    { sides: 20, value: 20 }, { sides: 20, value: 4 },
    { rolls: [{ sides: 4, value: 3 }] }, { qty: 1 },
  ]);
  assert.deepEqual(pairs, [{ sides: 20, value: 20 }, { sides: 20, value: 4 }, { sides: 4, value: 3 }]);
  // 1d3 is not thrown by the kit: it takes the fallback and leaves the d4 face for the d4.
  const result = Dice.evaluateFormula('2d20kh1+1d3+1d4', Dice._faceSource(pairs, () => 0));
  assert.deepEqual(result.dice.map((d) => d.value), [20, 4, 1, 3]);
  assert.equal(result.total, 24);
  // Too few faces: the rest take fresh numbers.
  const short = Dice.evaluateFormula('3d6', Dice._faceSource([{ sides: 6, value: 6 }], () => 0.99));
  assert.deepEqual(short.dice.map((d) => d.value), [6, 6, 6]);
});

test('pure helpers: theme, two-step clear, kit configuration', () => {
  assert.equal(Dice.resolveTheme({ dice: { theme: '  smooth ' } }), 'smooth');
  for (const s of [undefined, {}, { dice: { theme: '' } }, { dice: { theme: 3 } }, { dice: { theme: '../../x' } }]) {
    assert.equal(Dice.resolveTheme(s), 'default');
  }
  const steps = [
    [{ phase: 'idle' }, 'click', { phase: 'confirm' }],
    [{}, 'click', { phase: 'confirm' }],
    [{ phase: 'confirm' }, 'click', { phase: 'idle', effect: 'clear' }],
    [{ phase: 'confirm' }, 'timeout', { phase: 'idle' }],
    [{ phase: 'confirm' }, 'escape', { phase: 'idle' }],
    [{ phase: 'idle' }, 'escape', { phase: 'idle' }],
    [{ phase: 'confirm' }, 'hover', { phase: 'confirm' }],
  ];
  for (const [prev, type, next] of steps) assert.deepEqual(Dice.sweepState(prev, { type }), next);
  assert.deepEqual(Dice._buildDiceBoxConfig({}), {
    container: '#dice-box', assetPath: '/vendor/dice-box/assets/', theme: 'default',
    scale: 5, throwForce: 9, spinForce: 10, gravity: 1, lightIntensity: 0.9, offscreen: false,
  });
  const custom = Dice._buildDiceBoxConfig({ mountEl: '#x', assetPath: '/a/', theme: 't', scale: 3, gravity: NaN, spinForce: '7' });
  assert.deepEqual([custom.container, custom.assetPath, custom.theme, custom.scale, custom.gravity, custom.spinForce], ['#x', '/a/', 't', 3, 1, 10]);
});

// A stand-in for the dice-box kit: each roll answers with fixed faces, or hangs until released.
function standInKit({ faces: shown = [], fail = false, hold = false } = {}) {
  const calls = { rolls: [], clears: 0, config: null };
  let release = null;
  class Box {
    constructor(config) { calls.config = config; }
    async init() { return this; }
    roll(groups) {
      calls.rolls.push(groups);
      if (fail) return Promise.reject(new Error('kit broke'));
      const answer = shown.map(([sides, value]) => ({ sides, value }));
      if (!hold) return Promise.resolve(answer);
      return new Promise((ok) => { release = () => ok(answer); });
    }
    clear() { calls.clears++; }
  }
  return { module: { default: Box }, calls, release: () => release() };
}

async function trayWith(kit, extra = {}) {
  const tray = Dice._createTray({ hasWebGL: () => !!kit, importKit: async () => kit && kit.module, rollLog: () => null, ...extra });
  if (kit) await tray.init({});
  return tray;
}

test('text mode: roll, results, crit reset, queue and repeat', async () => {
  const tray = await trayWith(null);
  const results = [];
  const modes = [];
  const pools = [];
  tray.onResult((r) => results.push(r));
  tray.onResult(() => { throw new Error('a bad subscriber'); });
  tray.onResult((r) => results.push(r.total));
  tray.onModeChange((m) => modes.push(m));
  tray.onPoolChange((q) => pools.push(q.length));
  assert.equal(typeof tray.onPoolChange('nope'), 'function');

  tray.add({ formula: '1d20', mod: 5, label: 'Скрытность' });
  tray.add({ formula: '1d8', mod: NaN, label: 'Меч — урон', kind: 'damage' });
  assert.deepEqual(tray.getState().queue[1], { formula: '1d8', mod: 0, label: 'Меч — урон', kind: 'damage' });
  tray.setMode({ crit: true, advantage: 1 });
  assert.deepEqual(tray.getMode(), { advantage: true, disadvantage: false, crit: true });
  tray._setRng(faces(20, 4, 6, 2));
  const r = await tray.roll();
  assert.deepEqual(r, {
    total: 33, parts: ['2d20kh1', '5', '2d8'], label: 'Скрытность / Меч — урон',
    dice: [{ sides: 20, value: 20, kept: true }, { sides: 20, value: 4, kept: false }, { sides: 8, value: 6, kept: true }, { sides: 8, value: 2, kept: true }],
  });
  assert.deepEqual(results, [r, 33]);
  assert.deepEqual(modes, [{ advantage: true, disadvantage: false, crit: false }]);
  assert.equal(tray.getState().mode, 'text');
  assert.deepEqual(tray.getState().queue, []);
  assert.deepEqual(pools, [1, 2, 0]);

  // The repeat throws the same entries under the flags of the moment and leaves the queue.
  tray.setMode({ advantage: false, disadvantage: true });
  tray._setRng(faces(3, 9, 8));
  const again = await tray.reroll();
  assert.deepEqual(again.parts, ['2d20kl1', '5', '1d8']);
  assert.equal(again.total, 3 + 5 + 8);

  // An empty queue reports a result without parts and keeps the last queue.
  const empty = await tray.roll();
  assert.deepEqual(empty, { total: 0, dice: [], parts: [], label: '' });
  tray._setRng(faces(10, 1, 1));
  assert.equal((await tray.reroll()).parts[0], '2d20kl1');
  tray.clear();
  assert.deepEqual(await tray.reroll(), { total: 0, dice: [], parts: [], label: '' });
});

test('the dice picker stacks plain dice and keeps every d20 apart', () => {
  const tray = Dice._createTray({ hasWebGL: () => false });
  for (const s of [6, 6, 6, 20, 20, 0, -4, '6', NaN, 6.7]) tray.pushDie(s);
  tray.add({ formula: '1d6', label: 'Кость', kind: 'damage' });
  tray.pushDie(6);
  tray.add({ formula: '1d6', mod: 2, kind: 'damage' });
  tray.pushDie(6);
  tray.add({ formula: '1d6', kind: 'heal' });
  tray.pushDie(6);
  tray.pushDie(8);
  assert.deepEqual(tray.getState().queue.map((e) => e.formula + ':' + e.kind), [
    '3d6:damage', '1d20:d20', '1d20:d20', '1d6:damage', '1d6:damage', '1d6:damage', '1d6:damage',
    '1d6:damage', '1d6:heal', '1d6:damage', '1d8:damage',
  ]);
});

test('a repeat after a reload rolls the newest log formula as it stands', async () => {
  const log = { RollLog: { getLast: () => ({ formula: '1d8+-2', label: 'Кинжал — урон' }) } };
  const tray = Dice._createTray({ hasWebGL: () => false, rollLog: () => log });
  tray.setMode({ crit: true });
  tray._setRng(faces(6));
  const r = await tray.reroll();
  assert.deepEqual([r.total, r.parts, r.label], [4, ['1d8', '-2'], 'Кинжал — урон']);
  const broken = Dice._createTray({ hasWebGL: () => false, rollLog: () => ({ RollLog: { getLast() { throw new Error('x'); } } }) });
  assert.deepEqual((await broken.reroll()).parts, []);
});

test('3D mode: the total follows the thrown faces; plain numbers skip the kit', async () => {
  const kit = standInKit({ faces: [[20, 3], [20, 17], [4, 2]] });
  const tray = await trayWith(kit);
  assert.equal(tray.getState().mode, 'webgl');
  assert.equal(kit.calls.config.offscreen, false);
  tray.setMode({ advantage: true });
  tray.add({ formula: '1d20', mod: 5, label: 'Атлетика', kind: 'd20' });
  tray.add({ formula: '-1d4', kind: 'raw' });
  const r = await tray.roll();
  assert.deepEqual(kit.calls.rolls, [['2d20', '1d4']]);
  assert.deepEqual(r.dice.map((d) => [d.value, d.kept]), [[3, false], [17, true], [2, true]]);
  assert.equal(r.total, 17 + 5 - 2);

  tray.add({ formula: '7', kind: 'flat' });
  assert.equal((await tray.roll()).total, 7);
  assert.equal(kit.calls.rolls.length, 1);
  tray.clear();
  assert.equal(kit.calls.clears, 1);
});

test('3D mode: a second throw while the dice roll is ignored, and late entries stay queued', async () => {
  const kit = standInKit({ faces: [[20, 11]], hold: true });
  const tray = await trayWith(kit);
  const results = [];
  tray.onResult((r) => results.push(r));
  tray.add({ formula: '1d20', mod: 2, label: 'Атлетика', kind: 'd20' });
  tray.pushDie(6);
  const first = tray.roll();
  await new Promise((r) => setImmediate(r));
  assert.equal(tray.getState().rolling, true);
  assert.equal(await tray.roll(), null);
  assert.equal(await tray.reroll(), null);
  tray.pushDie(6); // must not stack onto the d6 being thrown
  assert.deepEqual(tray.getState().queue.map((e) => e.formula), ['1d20', '1d6', '1d6']);
  tray.clear(); // a reset under the throw empties the queue but leaves the kit's throw alone
  assert.equal(kit.calls.clears, 0);
  tray.add({ formula: '1d20', label: 'Позже', kind: 'd20' });
  kit.release();
  const r = await first;
  assert.equal(tray.getState().mode, 'webgl');
  assert.equal(r.dice[0].value, 11);
  assert.equal(results.length, 1);
  assert.deepEqual(tray.getState().queue.map((e) => e.formula + ':' + e.label), ['1d20:Позже']);
});

test('a failed 3D throw falls back to text and says so; a failed load too', async () => {
  const kit = standInKit({ fail: true });
  const tray = await trayWith(kit);
  tray._setRng(faces(12));
  tray.add({ formula: '1d20', mod: 1, label: 'Проба', kind: 'd20' });
  const { value } = quietly(() => tray.roll());
  const r = await value;
  assert.equal(r.total, 13);
  assert.equal(tray.getState().mode, 'text');
  assert.match(tray.getState().notice, /текстом/);
  assert.deepEqual(tray.getState().queue, []);

  const hung = standInKit({ hold: true });
  const slow = await trayWith(hung, { rollTimeoutMs: 20 });
  slow._setRng(faces(5));
  slow.add({ formula: '1d20', kind: 'd20' });
  const late = await quietly(() => slow.roll()).value;
  assert.equal(late.total, 5);
  assert.equal(slow.getState().mode, 'text');

  for (const module of [{}, { default: class { init() { throw new Error('no'); } } }]) {
    const t = Dice._createTray({ hasWebGL: () => true, importKit: async () => module });
    const box = await quietly(() => t.init({})).value;
    assert.equal(box, null);
    assert.equal(t.getState().mode, 'text');
    assert.match(t.getState().notice, /не загрузились/);
  }
  const noGl = Dice._createTray({ hasWebGL: () => false, importKit: () => { throw new Error('must not import'); } });
  const p = noGl.init({});
  assert.equal(noGl.init({}), p);
  assert.equal(await p, null);
  assert.equal(noGl.getState().mode, 'text');
});
