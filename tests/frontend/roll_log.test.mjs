import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPublic } from '../support/load_public.mjs';

const NymraDice = loadPublic('nymra_dice.js');
const Log = loadPublic('roll_log.js');

function memoryStorage() {
  const data = new Map();
  return {
    getItem: (k) => (data.has(k) ? data.get(k) : null),
    setItem: (k, v) => { data.set(k, String(v)); },
    data,
  };
}

test('records: cap of 30, clustering by the first record of each cluster', () => {
  assert.deepEqual(Log.appendEntry([1, 2, 3], 4, 3), [2, 3, 4]);
  assert.deepEqual(Log.appendEntry([1, 2], 3, 'x'), [3]);
  const input = [1, 2];
  Log.appendEntry(input, 3, 10);
  assert.deepEqual(input, [1, 2]);

  const at = (s) => ({ ts: s * 1000 });
  const heads = (clusters) => clusters.map((c) => c.entries.map((e) => (e.ts == null ? null : e.ts / 1000)));
  assert.deepEqual(heads(Log.clusterByTime([at(0), at(5), at(10), at(11)])), [[0, 5, 10], [11]]);
  assert.deepEqual(heads(Log.clusterByTime([at(0), {}, at(1)], 10000)), [[0], [null], [1]]);
  assert.deepEqual(heads(Log.clusterByTime([at(0), at(3)], 2000)), [[0], [3]]);
  assert.equal(Log.clusterByTime([at(0), {}])[1].head_ts, null);
});

test('the stored log keeps 30 records and survives a storage that throws', () => {
  const storage = memoryStorage();
  const log = Log._createRollLog(() => storage);
  const seen = [];
  log.subscribe((r) => seen.push(r));
  const stop = log.subscribe(() => { throw new Error('bad subscriber'); });
  for (let i = 1; i <= 31; i++) log.add({ ts: i, label: 'r' + i });
  assert.equal(log.getAll().length, 30);
  assert.equal(log.getAll()[0].label, 'r2');
  assert.equal(log.getLast().label, 'r31');
  assert.equal(seen.length, 31);
  stop();
  const stamped = log.add({ label: 'без времени' });
  assert.equal(typeof stamped.ts, 'number');
  log.clear();
  assert.deepEqual(log.getAll(), []);
  assert.equal(seen.at(-1), null);

  storage.setItem(Log.STORAGE_KEY, '{"not":"a list"}');
  assert.deepEqual(log.getAll(), []);
  storage.setItem(Log.STORAGE_KEY, 'not json');
  assert.equal(log.getLast(), null);

  const throwing = { getItem() { throw new Error('denied'); }, setItem() { throw new Error('quota'); } };
  for (const broken of [() => throwing, () => { throw new Error('no session storage'); }]) {
    const l = Log._createRollLog(broken);
    const calls = [];
    l.subscribe((r) => calls.push(r));
    assert.doesNotThrow(() => l.add({ ts: 1, label: 'x' }));
    assert.deepEqual(calls, [{ ts: 1, label: 'x' }]);
    assert.deepEqual(l.getAll(), []);
    assert.equal(l.getLast(), null);
    assert.doesNotThrow(() => l.clear());
  }
});

test('a result becomes a record with faces, naturals, crit, fumble and advantage', () => {
  const die = (sides, value, kept = true) => ({ sides, value, kept });
  const adv = Log.recordFromResult({ total: 23, parts: ['2d20kh1', '3'], label: 'Атлетика', dice: [die(20, 20), die(20, 4, false)] }, 5);
  assert.deepEqual(adv, {
    ts: 5, label: 'Атлетика', formula: '2d20kh1+3', result: 23, dice: [20, 4],
    rolls: [{ d: 20, value: 20, natural: 'max' }, { d: 20, value: 4, dropped: true }],
    crit: true, advantage: 'adv',
  });
  const dropOne = Log._inferRollMeta({ parts: ['2d20kh1'], dice: [die(20, 1, false), die(20, 20)] });
  assert.deepEqual(dropOne, { crit: true, advantage: 'adv' });
  assert.deepEqual(Log._inferRollMeta({ parts: ['1d4', '2d20kl1', '2d20kh1'], dice: [] }), { advantage: 'dis' });
  assert.deepEqual(Log._inferRollMeta({ parts: ['2d20'], dice: [die(20, 1), die(20, 20)] }), { fumble: true, crit: true });
  assert.deepEqual(Log._inferRollMeta({ parts: ['2d6'], dice: [die(6, 6), die(6, 1)] }), {});
  assert.deepEqual(Log._inferRollMeta(undefined), {});
  const sub = Log.recordFromResult({ total: 3, parts: ['1d8', '-2'], label: '', dice: [die(8, 5)] }, 1);
  assert.equal(sub.formula, '1d8+-2');
  assert.equal(sub.label, '');
  // Nothing thrown, nothing recorded.
  assert.equal(Log.recordFromResult({ total: 0, dice: [], parts: [], label: '' }), null);
  assert.equal(Log.recordFromResult(null), null);
});

test('one item: label, formula, badge, escaped tooltip with struck and outlined dice', () => {
  const record = {
    ts: 1, label: 'Атлетика', formula: '2d20kh1+3', result: 23, dice: [20, 4],
    rolls: [{ d: 20, value: 20, natural: 'max' }, { d: 20, value: 4, dropped: true }],
    crit: true, advantage: 'adv',
  };
  const html = Log.renderEntry(record);
  assert.match(html, /^<li class="roll-log__item"><span class="roll-log__label">Атлетика<\/span>/);
  assert.match(html, /2d20kh1\+3 <span class="roll-log__badge roll-log__badge--crit">★ Крит<\/span>/);
  assert.match(html, /<span class="roll-log__result">23<\/span><\/li>$/);
  const tip = /data-tip-html="([^"]*)"/.exec(html)[1]
    .replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&#39;/g, "'").replace(/&amp;/g, '&');
  assert.ok(tip.includes('roll-tip__die roll-tip__die--max">' + NymraDice.renderDie('d20', 18) + '<b>20</b>'));
  assert.ok(tip.includes('roll-tip__die roll-tip__die--dropped"'));
  assert.ok(tip.endsWith('<div class="roll-tip__status">преим. · ★ Крит</div></div>'));

  assert.match(Log.renderEntry({ formula: '2d20', result: 1, crit: true, fumble: true }), /↓ Провал<\/span><\/span>/);
  assert.doesNotMatch(Log.renderEntry({ formula: '2d20', result: 1, crit: true, fumble: true }), /★ Крит/);
  assert.match(Log.renderEntry({ formula: '1d6', result: 2 }), /roll-log__label">—</);
  assert.doesNotMatch(Log.renderEntry({ formula: '1d6', result: 2, rolls: [] }), /data-tip-html/);
  assert.equal(Log.renderEntry(null), '');

  // Stored records come back from session storage: nothing in them reaches markup unescaped.
  const hostile = Log.renderEntry({
    label: '<img src=x onerror=alert(1)>', formula: '"><b>', result: '<i>',
    rolls: [{ d: '"><script>', value: '<svg onload=alert(1)>', natural: 'max' }],
  });
  assert.ok(!/<img|<script|<svg onload|<i>|"><b>/.test(hostile), hostile);
  const innerTip = /data-tip-html="([^"]*)"/.exec(hostile)[1].replace(/&lt;/g, '<').replace(/&gt;/g, '>')
    .replace(/&quot;/g, '"').replace(/&#39;/g, "'").replace(/&amp;/g, '&');
  assert.ok(!/<svg onload|<script/.test(innerTip), innerTip);
  assert.ok(innerTip.includes(NymraDice.renderDie('d20', 18)), 'a record without usable sides shows a d20');

  // A die of a type without a silhouette shows its face alone; one without sides is a d20.
  const dieTips = (rolls) => /data-tip-html="([^"]*)"/.exec(Log.renderEntry({ formula: 'x', result: 0, rolls }))[1]
    .replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&amp;/g, '&')
    .match(/<span class="roll-tip__die[^"]*">.*?<\/b><\/span>/g);
  const [d0, d3, bare] = dieTips([{ d: 0, value: 0 }, { d: 3, value: 2 }, { value: 7 }]);
  assert.ok(d0.endsWith('"><b>0</b></span>') && !d0.includes('<svg'), d0);
  assert.ok(d3.endsWith('"><b>2</b></span>') && !d3.includes('<svg'), d3);
  assert.ok(bare.includes(NymraDice.renderDie('d20', 18) + '<b>7</b>'), bare);
});

test('the list: clusters newest first under their age, and the empty state', () => {
  assert.equal(Log.renderList([], 0), '<li class="roll-log__empty">Пока пусто</li>');
  const html = Log.renderList([
    { ts: 1000, label: 'a', formula: '1d20', result: 3 },
    { ts: 9000, label: 'b', formula: '1d20', result: 4 },
    { ts: 21000, label: 'c', formula: '1d20', result: 5 },
  ], 66000);
  const order = [...html.matchAll(/cluster-head">([^<]*)<|roll-log__label">([^<]*)</g)].map((m) => m[1] || m[2]);
  assert.deepEqual(order, ['только что', 'c', '1 мин назад', 'b', 'a']);
  for (const [ms, text] of [[0, 'только что'], [-5, 'только что'], [59999, 'только что'], [60000, '1 мин назад'],
    [3599999, '59 мин назад'], [3600000, '1 ч назад'], [86400000, '1 дн назад'], [3 * 86400000 + 5, '3 дн назад']]) {
    assert.equal(Log.relTimeRu(ms), text, String(ms));
  }
  assert.doesNotMatch(Log.renderList([{ label: 'no time', result: 1 }], 5), /cluster-head/);
});

test('die silhouettes', () => {
  assert.equal(NymraDice.renderDie('d7', 20), '');
  assert.equal(NymraDice.renderDie('__proto__', 20), '');
  assert.match(NymraDice.renderDie('d20', 0), /width="56" height="56" viewBox="0 0 56 56" aria-hidden="true"/);
  assert.match(NymraDice.renderDie('d100', 18), /width="18"[^]*>%<\/text><\/svg>$/);
  const outlines = NymraDice.TYPES.map((t) => /ndice__face" points="([^"]*)"/.exec(NymraDice.renderDie(t))[1]);
  assert.equal(new Set(outlines).size, 7);
  assert.deepEqual(NymraDice._polygonCentroid('0,0 4,0 4,4 0,4'), { x: 2, y: 2 });
  assert.deepEqual(NymraDice._polygonCentroid('0,0 2,2 4,4'), { x: 2, y: 2 });
  assert.deepEqual(NymraDice._polygonCentroid('a,b'), { x: 0, y: 0 });
  assert.match(NymraDice.renderDie('d4'), /x="28\.00" y="34\.00"/);
});
