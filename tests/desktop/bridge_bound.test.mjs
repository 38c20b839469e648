// The bound on the bytes of waiting answers in the real window: a page that posts a burst of
// loads of a large character and fetches none has them refused once their answers hold the
// bound, though every one of them was taken before the first was answered.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { WAIT_MS } from '../support/nymra_process.mjs';
import { desktopSession } from '../support/desktop_page.mjs';

const { start } = desktopSession('nymra-bridge-bound-');
const BOUND = 256 * 1024 * 1024;
const REFUSAL = 'refused: too many calls wait for their answers; try again once they are answered';

test('a burst of large loads nobody fetches stops at the bound of waiting answers', async (t) => {
  const app = start();
  t.after(() => app.stop());
  await app.gotoBlank();
  // About 2 MiB that deflate cannot shrink much: random bytes as base64.
  const outcome = await app.evaluate(`
    const bytes = new Uint8Array(1536 * 1024);
    for (let at = 0; at < bytes.length; at += 65536) crypto.getRandomValues(bytes.subarray(at, at + 65536));
    let text = '';
    for (let at = 0; at < bytes.length; at += 8192) text += String.fromCharCode(...bytes.subarray(at, at + 8192));
    await window.__NYMRA__.invoke('save_character', { id: 'large', data: { notes: btoa(text) } });

    const channel = window.webkit.messageHandlers.nymra;
    const posted = [];
    for (let i = 0; i < 200; i++) posted.push(channel.postMessage('{"cmd":"load_character","args":{"id":"large"}}'));
    const tickets = await Promise.allSettled(posted);
    await window.__NYMRA__.invoke('test_echo', { text: 'after the loads', extra: 1 }).catch(() => null);
    const taken = tickets.filter((s) => s.status === 'fulfilled').length;
    let loaded = 0, refused = 0, other = [], replyBytes = 0;
    for (const s of tickets) {
      if (s.status !== 'fulfilled') continue;
      const response = await fetch('/__bridge__?reply=' + s.value);
      const body = await response.arrayBuffer();
      if (response.headers.get('X-Nymra-Body') === 'deflate') {
        loaded++;
        replyBytes = body.byteLength;
        continue;
      }
      const answer = JSON.parse(new TextDecoder().decode(body));
      if (answer.err === ${JSON.stringify(REFUSAL)}) refused++;
      else other.push(JSON.stringify(answer).slice(0, 200));
    }
    const after = await window.__NYMRA__.invoke('load_character', { id: 'large' });
    await window.__NYMRA__.invoke('delete_character', { id: 'large' });
    return { taken, loaded, refused, other, replyBytes, after: after.notes.length };`, 2 * WAIT_MS);
  assert.equal(outcome.taken, 200, 'each call is taken as it comes: none is answered yet');
  assert.deepEqual(outcome.other, [], 'every fetched answer is a load or the refusal at the bound');
  assert.ok(outcome.replyBytes > 1.5 * 1024 * 1024, `a load's reply has ${outcome.replyBytes} bytes`);
  // The worker runs the loads one after another (and the echo after them: once it is answered
  // they have all run, before any was fetched): the bound stops them, passed by one at most.
  const most = Math.ceil(BOUND / outcome.replyBytes);
  assert.ok(outcome.loaded <= most, `${outcome.loaded} loads of ${outcome.replyBytes} bytes were held; the bound holds ${most}`);
  assert.ok(outcome.loaded >= most - 1, `only ${outcome.loaded} loads were answered before the bound of ${most}`);
  assert.equal(outcome.loaded + outcome.refused, 200, 'every call taken is answered: loaded or refused');
  assert.equal(outcome.after, 4 * 1536 * 1024 / 3, 'once the answers are fetched, a load is answered again');
});
