// The real program in a session whose keyring was never set up (the Secret Service runs but
// holds no keyring, so none is the default): a save fails, and the player reads why in
// Russian, through the pages' own storage facade.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { startNymra, NYMRA_TEST_PROGRAM } from '../support/nymra_process.mjs';

const app = startNymra([NYMRA_TEST_PROGRAM], {
  bin: fileURLToPath(new URL('../support/with-keyring.sh', import.meta.url)),
  // A fresh private session whose daemon starts locked: with no keyring files, it has none.
  env: { NYMRA_KEYRING_SANDBOX: '', NYMRA_KEYRING_LOCKED: '1' },
});
// The program ends itself, so that its private session ends with it and takes the keyring
// daemon along; a program that cannot be asked is told to end (the wrapper ends the session).
after(async () => {
  await app.evaluate(`window.__NYMRA__.process.exit(0); return null`).catch(() => app.stop());
  await app.exited;
});

test('a save without a default keyring tells the player in Russian what to do', async () => {
  await app.waitForLoad();
  await app.gotoBlank();
  const failure = await app.evaluate(`
    for (const src of ['/mode.js', '/keyring_errors.js', '/api.js']) {
      await new Promise((resolve, reject) => {
        const script = Object.assign(document.createElement('script'), { src, onload: resolve, onerror: reject });
        document.head.appendChild(script);
      });
    }
    return [NymraAPI.backend, await NymraAPI.saveCharacter({ combat: {} }).then(() => 'saved', (e) => e),
      await window.__NYMRA__.invoke('list_characters', {})];`);
  assert.deepEqual(failure, ['desktop',
    'в связке ключей нет связки по умолчанию. Создайте связку с паролем (например, в программе «Пароли и ключи»), ' +
    'сделайте её связкой по умолчанию и попробуйте ещё раз',
    []], 'the save fails, says why in Russian, and writes nothing');
});
