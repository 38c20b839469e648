#include "platform/aes_gcm_blob.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>
#include <memory>
#include <string>

namespace nymra::blob {
namespace {

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherCtx new_ctx() { return CipherCtx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free); }

}  // namespace

Result<Key> random_key() {
  Key key{};
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) {
    return fail("the system random generator failed");
  }
  return key;
}

Result<Bytes> seal(const Key& key, std::span<const std::uint8_t> plain) {
  if (plain.size() > static_cast<std::size_t>(INT32_MAX) - kOverhead) return fail("data too large to seal");
  Bytes out(kOverhead + plain.size());
  out[0] = kFormat;
  std::uint8_t* nonce = out.data() + 1;
  std::uint8_t* cipher = nonce + kNonceSize;
  std::uint8_t* tag = cipher + plain.size();
  if (RAND_bytes(nonce, static_cast<int>(kNonceSize)) != 1) return fail("the system random generator failed");

  CipherCtx ctx = new_ctx();
  int len = 0;
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) != 1 ||
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) != 1 ||
      EVP_EncryptUpdate(ctx.get(), cipher, &len, plain.data(), static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), cipher + len, &len) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag) != 1) {
    return fail("AES-256-GCM encryption failed");
  }
  return out;
}

Status check_shape(std::span<const std::uint8_t> blob) {
  if (blob.empty()) return fail("the blob is empty");
  if (blob[0] != kFormat) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", blob[0]);
    return fail(std::string("not a protected blob (unknown format byte ") + byte + ")");
  }
  if (blob.size() < kOverhead) {
    return fail("the blob is truncated (" + std::to_string(blob.size()) + " bytes, at least " +
                std::to_string(kOverhead) + " expected)");
  }
  return success();
}

Result<Bytes> open(const Key& key, std::span<const std::uint8_t> blob) {
  if (Status shape = check_shape(blob); !shape) return fail(shape.error());
  const std::uint8_t* nonce = blob.data() + 1;
  const std::uint8_t* cipher = nonce + kNonceSize;
  const std::size_t cipher_size = blob.size() - kOverhead;
  // EVP_CTRL_GCM_SET_TAG takes a non-const pointer but only reads the tag.
  auto* tag = const_cast<std::uint8_t*>(cipher + cipher_size);

  Bytes plain(cipher_size);
  CipherCtx ctx = new_ctx();
  int len = 0;
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) != 1 ||
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) != 1 ||
      EVP_DecryptUpdate(ctx.get(), plain.data(), &len, cipher, static_cast<int>(cipher_size)) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag) != 1) {
    return fail("AES-256-GCM decryption failed");
  }
  if (EVP_DecryptFinal_ex(ctx.get(), plain.data() + len, &len) != 1) {
    return fail(
        "authentication failed: the blob was sealed with another user's key, or it was altered or "
        "truncated");
  }
  return plain;
}

}  // namespace nymra::blob
