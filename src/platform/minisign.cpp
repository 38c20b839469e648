/*
 * Parses minisign key and signature files and checks signatures over a BLAKE2b-512 digest. The
 * readers split the text into lines, decode the base64 and cut the raw bytes at fixed offsets: two
 * for the algorithm, eight for the key id, the rest for the key or signature. Data that arrives in
 * pieces goes through MinisignPrehash, whose digest is then handed to verify_minisign_prehashed;
 * verify_minisign runs that whole path for data already in memory.
 */
#include "platform/minisign.hpp"

#include "platform/base64.hpp"
#include "platform/sodium_init.hpp"

#include <cstdio>
#include <vector>

namespace nymra {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

// The file's lines; one final line break is allowed, a carriage return before it too.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into the caller's text, which must outlive them.
  std::vector<std::string_view> lines;
  // "a\nb\n" gives two lines, but "a\n\n" also gives two, the second one empty, so an extra blank
  // line at the end breaks the exact line counts the readers ask for.
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Copies as many bytes as the target holds and does not look at the source's length, so callers
// check the decoded size first.
template <std::size_t N>
void copy_bytes(std::array<std::uint8_t, N>& to, std::string_view from) {
  std::copy(from.begin(), from.begin() + N, to.begin());
}

}  // namespace

std::string key_id_text(const MinisignKeyId& id) {
  std::string text;
  // Room for two digits and the terminating zero.
  char digits[3];
  for (auto it = id.rbegin(); it != id.rend(); ++it) {  // minisign shows the id as a little-endian number
    std::snprintf(digits, sizeof digits, "%02X", *it);
    text += digits;
  }
  return text;
}

Result<std::string> decode_base64(std::string_view text) {
  auto bytes = decode_base64_strict(text);
  if (!bytes) return fail("invalid base64");
  return std::move(*bytes);
}

Result<MinisignKey> read_minisign_key(std::string_view file_text) {
  const auto lines = lines_of(file_text);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrusted)) return fail("not a minisign public key file");
  auto bytes = decode_base64(lines[1]);
  if (!bytes) return fail("public key: " + bytes.error());
  const std::string& raw = bytes.value();
  // 2 + 8 + 32 = 42 bytes; this exact check is what makes the fixed offsets 2 and 10 below valid.
  if (raw.size() != 2 + 8 + crypto_sign_PUBLICKEYBYTES) return fail("public key: wrong length");
  if (raw.compare(0, 2, "Ed") != 0) return fail("public key: unknown algorithm");
  MinisignKey key;
  copy_bytes(key.id, std::string_view(raw).substr(2));
  copy_bytes(key.key, std::string_view(raw).substr(10));
  return key;
}

// Two layers of base64: the outer one yields the file's text, whose second line is base64 again.
Result<MinisignKey> read_minisign_key_setting(std::string_view base64_file) {
  auto file = decode_base64(base64_file);
  if (!file) return fail("public key setting: " + file.error());
  return read_minisign_key(file.value());
}

Result<MinisignSignature> read_minisign_signature(std::string_view file_text) {
  const auto lines = lines_of(file_text);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
    return fail("not a minisign signature file");
  }
  auto line = decode_base64(lines[1]);
  if (!line || line.value().size() != 2 + 8 + crypto_sign_BYTES) return fail("signature: malformed signature line");
  auto global = decode_base64(lines[3]);
  if (!global || global.value().size() != crypto_sign_BYTES) return fail("signature: malformed global signature");
  MinisignSignature signature;
  const std::string_view raw = line.value();
  signature.algorithm = std::string(raw.substr(0, 2));
  // Both algorithms parse; the legacy "Ed" is turned down only when a file digest is verified.
  if (signature.algorithm != "ED" && signature.algorithm != "Ed") return fail("signature: unknown algorithm");
  copy_bytes(signature.key_id, raw.substr(2));
  copy_bytes(signature.signature, raw.substr(10));
  // Kept byte for byte after the prefix, because the global signature is computed over exactly
  // this text.
  signature.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  copy_bytes(signature.global_signature, global.value());
  return signature;
}

MinisignPrehash::MinisignPrehash() {
  ensure_sodium();
  // No key, and the full 64-byte output; finish must ask for the same length as is set here.
  crypto_generichash_init(&state_, nullptr, 0, crypto_generichash_BYTES_MAX);
}

void MinisignPrehash::update(std::span<const std::uint8_t> bytes) {
  crypto_generichash_update(&state_, bytes.data(), bytes.size());
}

// Ends the hash state, so one object yields one digest; another file needs a new object.
Blake2b512 MinisignPrehash::finish() {
  Blake2b512 digest{};
  crypto_generichash_final(&state_, digest.data(), digest.size());
  return digest;
}

namespace {

Status check_key_id(const MinisignKey& key, const MinisignSignature& signature) {
  if (signature.key_id == key.id) return success();
  return fail("signature made with another key (key id " + key_id_text(signature.key_id) + ", expected " +
              key_id_text(key.id) + ")");
}

// The global signature covers the file's signature and the trusted comment.
Status verify_global(const MinisignKey& key, const MinisignSignature& signature) {
  // The order matters: the 64 signature bytes first, then the comment without its prefix.
  std::vector<std::uint8_t> covered(signature.signature.begin(), signature.signature.end());
  covered.insert(covered.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), covered.data(), covered.size(),
                                  key.key.data()) != 0) {
    return fail("trusted comment verification failed");
  }
  return success();
}

}  // namespace

// Says nothing about the file itself, and accepts either algorithm.
Status verify_minisign_comment(const MinisignKey& key, const MinisignSignature& signature) {
  ensure_sodium();
  TRY(check_key_id(key, signature));
  return verify_global(key, signature);
}

Status verify_minisign_prehashed(const MinisignKey& key, const MinisignSignature& signature, const Blake2b512& digest) {
  ensure_sodium();
  TRY(check_key_id(key, signature));
  // A legacy signature covers the file's bytes rather than their digest, so it could not match
  // here; refusing it by name gives a clearer error than a failed verification.
  if (signature.algorithm != "ED") return fail("legacy signature refused: the file must be signed prehashed (ED)");
  if (crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(), key.key.data()) != 0) {
    return fail("signature verification failed");
  }
  // The file's signature does not cover the trusted comment, so success also needs the global one.
  return verify_global(key, signature);
}

Status verify_minisign(const MinisignKey& key, std::string_view signature_file, std::span<const std::uint8_t> data) {
  // Parsed before hashing, so a malformed signature fails without reading the data.
  const MinisignSignature signature = TRY(read_minisign_signature(signature_file));
  MinisignPrehash prehash;
  prehash.update(data);
  return verify_minisign_prehashed(key, signature, prehash.finish());
}

}  // namespace nymra
