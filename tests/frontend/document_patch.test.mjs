import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPublic } from '../support/load_public.mjs';

const Patch = loadPublic('document_patch.js');

test('getPath: dotted text or a list of keys; only own members count', () => {
  const doc = { identity: { age: 12 }, personality: { trait: null }, list: [{ a: 1 }] };
  const cases = [
    ['identity.age', 12], [['identity', 'age'], 12], ['personality.trait', null],
    ['child_specifics.treasure', undefined], ['identity.constructor', undefined], ['list.0.a', 1],
    ['identity.age.more', undefined],
  ];
  for (const [path, value] of cases) assert.equal(Patch.getPath(doc, path), value, JSON.stringify(path));
});

test('setPath writes the one path in place; a missing or non-object step becomes an object', () => {
  const doc = { combat: { hp: { current: 5, max: 'abc', note: 'x' } }, personality: 'text', z: 1 };
  Patch.setPath(doc, 'combat.hp.current', 6);
  Patch.setPath(doc, 'child_specifics.treasure', 'монета');
  Patch.setPath(doc, ['personality', 'trait'], 'смел');
  assert.equal(JSON.stringify(doc), JSON.stringify({
    combat: { hp: { current: 6, max: 'abc', note: 'x' } }, personality: { trait: 'смел' }, z: 1,
    child_specifics: { treasure: 'монета' },
  }), 'every other value and the members\' order stay');
  const listed = { proficiencies: ['Лёгкие'], slots: [{ level: 1 }] };
  Patch.setPath(listed, 'proficiencies.armor', ['Щиты']);
  Patch.setPath(listed, 'slots.0.current', 1);
  assert.deepEqual(listed, { proficiencies: { armor: ['Щиты'] }, slots: [{ level: 1, current: 1 }] },
    'an array keeps indices only: a named member needs an object');
});

test('withPath copies the objects along the path only; the input stays', () => {
  const doc = { spells: { slots: [{ level: 1 }], spells_prepared: { a: 1 }, cantrips_known: 5 }, other: { k: [1] } };
  const before = JSON.stringify(doc);
  const next = Patch.withPath(doc, ['spells', 'spells_known'], ['bless']);
  assert.equal(JSON.stringify(doc), before, 'the input is not changed');
  assert.equal(next.other, doc.other, 'a member off the path is the very value');
  assert.equal(next.spells.slots, doc.spells.slots);
  assert.deepEqual(next.spells, { slots: [{ level: 1 }], spells_prepared: { a: 1 }, cantrips_known: 5, spells_known: ['bless'] });
  const row = Patch.withPath(doc, ['spells', 'slots', 0, 'current'], 2);
  assert.ok(Array.isArray(row.spells.slots), 'an array on the path stays an array');
  assert.deepEqual(row.spells.slots, [{ level: 1, current: 2 }]);
  assert.deepEqual(Patch.withPath(null, 'a.b', 1), { a: { b: 1 } });
});

test('same compares data, members in any order', () => {
  const cases = [
    [1, 1, true], [1, '1', false], [null, undefined, false], [[1, 2], [1, 2], true], [[1, 2], [2, 1], false],
    [{ a: 1, b: [2] }, { b: [2], a: 1 }, true], [{ a: 1 }, { a: 1, b: undefined }, false], [[], {}, false],
  ];
  for (const [a, b, expected] of cases) assert.equal(Patch.same(a, b), expected, JSON.stringify([a, b]));
});
