// Minisign signatures made in node, for the stand-in's update artefacts: the prehashed
// algorithm "ED" (Ed25519 over the file's BLAKE2b-512) and the global signature over the
// signature and the trusted comment, from an unencrypted minisign secret-key file.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const MINISIGN_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', 'fixtures', 'minisign');
const PKCS8_ED25519_PREFIX = Buffer.from('302e020100300506032b657004220420', 'hex');

// The key file's second line: algorithm, KDF (none), checksum algorithm, salt, limits, then
// the key id, the 64-byte secret key (seed and public key) and a checksum.
export function readSecretKey(file = path.join(MINISIGN_DIR, 'test.key')) {
  const raw = Buffer.from(fs.readFileSync(file, 'utf8').split('\n')[1], 'base64');
  if (raw.subarray(0, 2).toString() !== 'Ed' || raw.readUInt16BE(2) !== 0) throw new Error('not an unencrypted minisign key');
  const keyNum = raw.subarray(54);
  const keyId = keyNum.subarray(0, 8);
  const seed = keyNum.subarray(8, 40);
  const privateKey = crypto.createPrivateKey({ key: Buffer.concat([PKCS8_ED25519_PREFIX, seed]), format: 'der', type: 'pkcs8' });
  return { keyId, privateKey };
}

// The base64 of the whole public-key file: the form of the program's update-key setting.
export function publicKeySetting(file = path.join(MINISIGN_DIR, 'test.pub')) {
  return fs.readFileSync(file).toString('base64');
}

// The text of a .minisig file for `bytes`.
export function minisignSign(bytes, { key = readSecretKey(), trustedComment = 'nymra update' } = {}) {
  const prehash = crypto.createHash('blake2b512').update(bytes).digest();
  const signature = crypto.sign(null, prehash, key.privateKey);
  const global = crypto.sign(null, Buffer.concat([signature, Buffer.from(trustedComment, 'utf8')]), key.privateKey);
  return [
    'untrusted comment: signature from minisign secret key',
    Buffer.concat([Buffer.from('ED'), key.keyId, signature]).toString('base64'),
    `trusted comment: ${trustedComment}`,
    global.toString('base64'),
    '',
  ].join('\n');
}
