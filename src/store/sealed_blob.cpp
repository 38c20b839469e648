#include "store/sealed_blob.hpp"

#include <openssl/evp.h>

#include <memory>

namespace nymra {
namespace {

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherCtx new_ctx() { return CipherCtx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free); }

// The one fixed text of a failed opening: the cause (wrong key, altered bytes) is not told.
constexpr const char* kAuthFailure = "aead authentication failed";

}  // namespace

Result<std::string> decrypt_blob(std::span<const unsigned char> blob, const BlobKey& key) {
  if (blob.size() < kBlobMinSize) {
    return fail("blob too short: " + std::to_string(blob.size()) + " bytes (need ≥" +
                std::to_string(kBlobMinSize) + ")");
  }
  const auto nonce = blob.first(kBlobNonceSize);
  const auto body = blob.subspan(kBlobNonceSize, blob.size() - kBlobMinSize);
  const auto tag = blob.last(kBlobTagSize);

  CipherCtx ctx = new_ctx();
  std::string plain(body.size(), '\0');
  int len = 0;
  bool ok = ctx &&
            EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kBlobNonceSize, nullptr) == 1 &&
            EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce.data()) == 1 &&
            EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len,
                              body.data(), static_cast<int>(body.size())) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kBlobTagSize,
                                const_cast<unsigned char*>(tag.data())) == 1;
  int tail = 0;
  ok = ok && EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len,
                                 &tail) == 1;
  if (!ok) return fail(std::string("decrypt failed: ") + kAuthFailure);
  plain.resize(static_cast<std::size_t>(len + tail));
  return plain;
}

Result<std::string> seal_blob(std::span<const unsigned char> plaintext, const BlobKey& key,
                              const BlobNonce& nonce) {
  CipherCtx ctx = new_ctx();
  std::string out(kBlobNonceSize + plaintext.size() + kBlobTagSize, '\0');
  auto* bytes = reinterpret_cast<unsigned char*>(out.data());
  std::copy(nonce.begin(), nonce.end(), bytes);
  int len = 0;
  int tail = 0;
  const bool ok =
      ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kBlobNonceSize, nullptr) == 1 &&
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce.data()) == 1 &&
      EVP_EncryptUpdate(ctx.get(), bytes + kBlobNonceSize, &len, plaintext.data(),
                        static_cast<int>(plaintext.size())) == 1 &&
      EVP_EncryptFinal_ex(ctx.get(), bytes + kBlobNonceSize + len, &tail) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kBlobTagSize,
                          bytes + kBlobNonceSize + plaintext.size()) == 1;
  if (!ok) return fail("seal failed");
  return out;
}

}  // namespace nymra
