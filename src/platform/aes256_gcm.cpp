/*
 * Runs AES-256-GCM through OpenSSL's EVP interface on raw buffers that the caller has sized. seal
 * and open go through mirrored chains of calls in which the first failure stops the rest and gives
 * false. Each call uses its own context, freed on every return, so no state is shared between
 * calls.
 */
#include "platform/aes256_gcm.hpp"

#include <openssl/evp.h>

#include <climits>
#include <memory>

namespace nymra::aes256gcm {
namespace {

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherCtx new_ctx() { return CipherCtx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free); }

// EVP takes lengths as int; a larger span would be cut by the casts below.
bool fits(std::span<const std::uint8_t> bytes) { return bytes.size() <= static_cast<std::size_t>(INT_MAX); }

}  // namespace

// A nonce must not be used twice with the same key: GCM loses both secrecy and authentication when
// one repeats.
bool seal(const std::uint8_t* key, const std::uint8_t* nonce, std::span<const std::uint8_t> aad,
          std::span<const std::uint8_t> plain, std::uint8_t* cipher, std::uint8_t* tag) {
  if (!fits(aad) || !fits(plain)) return false;
  CipherCtx ctx = new_ctx();
  int len = 0;
  // The cipher is chosen first without a key, so that the nonce length is set before key and nonce
  // go in. A null output pointer marks the bytes as additional data, which must precede the text.
  // The tag can be read only after the final call.
  return ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
         EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
         EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key, nonce) == 1 &&
         (aad.empty() || EVP_EncryptUpdate(ctx.get(), nullptr, &len, aad.data(), static_cast<int>(aad.size())) == 1) &&
         EVP_EncryptUpdate(ctx.get(), cipher, &len, plain.data(), static_cast<int>(plain.size())) == 1 &&
         EVP_EncryptFinal_ex(ctx.get(), cipher + len, &len) == 1 &&
         EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag) == 1;
}

// Plaintext is written before it is authenticated: the tag is compared in the final call, so it
// has to be set before that. The additional data must equal what seal was given, or the comparison
// fails.
bool open(const std::uint8_t* key, const std::uint8_t* nonce, std::span<const std::uint8_t> aad,
          std::span<const std::uint8_t> cipher, const std::uint8_t* tag, std::uint8_t* plain) {
  if (!fits(aad) || !fits(cipher)) return false;
  CipherCtx ctx = new_ctx();
  int len = 0;
  // EVP_CTRL_GCM_SET_TAG takes a non-const pointer but only reads the tag.
  return ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
         EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
         EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key, nonce) == 1 &&
         (aad.empty() || EVP_DecryptUpdate(ctx.get(), nullptr, &len, aad.data(), static_cast<int>(aad.size())) == 1) &&
         EVP_DecryptUpdate(ctx.get(), plain, &len, cipher.data(), static_cast<int>(cipher.size())) == 1 &&
         EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), const_cast<std::uint8_t*>(tag)) == 1 &&
         EVP_DecryptFinal_ex(ctx.get(), plain + len, &len) == 1;
}

}  // namespace nymra::aes256gcm
