#include "platform/keyring_data_protector.hpp"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "platform/sealed_blob.hpp"
#include "platform/secret_service.hpp"
#include "platform/single_instance.hpp"

namespace nymra {
namespace {

const keyring::Attributes kKeyAttributes = {{"service", keyring::kService}, {"purpose", "data-protection-key"}};
const std::string kKeyLabel = std::string("Nymra data-protection key (") + kAppIdentifier + ")";

// The character files' framing: the format byte first.
constexpr sealed::Framing kFiles = sealed::Framing::Tagged;

// Holds key bytes and wipes them when it goes out of scope.
struct KeyHolder {
  sealed::Key key{};
  ~KeyHolder() { OPENSSL_cleanse(key.data(), key.size()); }
};

struct WipedString {
  std::string text;
  ~WipedString() { OPENSSL_cleanse(text.data(), text.size()); }
};

enum class KeyState { present, missing };

template <typename Outcome>
Outcome with_prefix(const char* prefix, Outcome result) {
  if (!result) return fail(prefix + result.error());
  return result;
}

// Storing a key replaces one stored under the same attributes. Without this lock, two of the
// user's programs using the keyring for the first time at once (the desktop program and the
// console tool) could each store a key, the later one replacing the key with which the
// earlier one has already sealed a file. The lock lives in the user's private runtime
// folder; when that folder is unusable, or another holder keeps the lock for seconds, the
// creation goes on without it.
class KeyCreationLock {
 public:
  KeyCreationLock() {
    auto folder = SingleInstance::runtime_folder(keyring::kService);
    if (!folder) return;
    fd_ = ::open((folder.value() / "data-protection-key.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                 0600);
    if (fd_ < 0) return;
    for (int attempt = 0; attempt < 100; ++attempt) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
      if (errno != EWOULDBLOCK && errno != EINTR) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::close(fd_);
    fd_ = -1;
  }
  ~KeyCreationLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  KeyCreationLock(const KeyCreationLock&) = delete;
  KeyCreationLock& operator=(const KeyCreationLock&) = delete;

 private:
  int fd_ = -1;
};

Result<KeyState> read_key(KeyHolder& holder) {
  keyring::Lookup lookup = keyring::lookup(keyring::Schema::data_protection_key, kKeyAttributes);
  WipedString secret{std::move(lookup.value)};
  if (lookup.kind == keyring::Lookup::failed) return fail(secret.text);
  if (lookup.kind == keyring::Lookup::missing) return KeyState::missing;
  if (secret.text.size() != sealed::kKeySize) {
    return fail("the data-protection key in the keyring is damaged (" + std::to_string(secret.text.size()) +
                " bytes instead of " + std::to_string(sealed::kKeySize) + ")");
  }
  std::copy(secret.text.begin(), secret.text.end(), holder.key.begin());
  return KeyState::present;
}

// Finds the user's key, creating it on first use (under the creation lock), and reads it
// back after creating it.
Status obtain_key(KeyHolder& holder) {
  if (TRY(read_key(holder)) == KeyState::present) return success();

  // Under the lock, look again: another program may have created the key meanwhile.
  KeyCreationLock lock;
  if (TRY(read_key(holder)) == KeyState::present) return success();

  auto fresh = sealed::random_key();  // not TRY: its copy of the key would escape the wipe below
  if (!fresh) return fail(fresh.error());
  KeyHolder created{fresh.value()};
  OPENSSL_cleanse(fresh.value().data(), fresh.value().size());
  std::string_view bytes(reinterpret_cast<const char*>(created.key.data()), created.key.size());
  if (Status stored = keyring::store(keyring::Schema::data_protection_key, kKeyAttributes, kKeyLabel, bytes,
                                     "application/octet-stream");
      !stored) {
    return fail("the data-protection key could not be created: " + stored.error());
  }
  if (TRY(read_key(holder)) == KeyState::missing) return fail("the data-protection key vanished from the keyring");
  return success();
}

}  // namespace

Result<Bytes> KeyringDataProtector::protect(std::span<const std::uint8_t> plain) {
  Bytes blob;
  TRY(protect_into(plain, blob));
  return blob;
}

Status KeyringDataProtector::protect_into(std::span<const std::uint8_t> plain, Bytes& blob) {
  if (!key_.holds()) {
    KeyHolder holder;
    if (Status key = obtain_key(holder); !key) return fail("CryptProtectData failed: " + key.error());
    key_.keep(holder.key);
    if (!key_.holds()) return with_prefix("CryptProtectData failed: ", sealed::seal_into(kFiles, holder.key, plain, blob));
  }
  Status sealed = fail("no key");
  key_.use([&](const sealed::Key& key) { sealed = sealed::seal_into(kFiles, key, plain, blob); });
  return with_prefix("CryptProtectData failed: ", std::move(sealed));
}

Result<Bytes> KeyringDataProtector::unprotect(std::span<const std::uint8_t> blob_bytes) {
  if (Status shape = sealed::check_shape(kFiles, blob_bytes); !shape) return fail("CryptUnprotectData failed: " + shape.error());
  Result<Bytes> opened = fail("no key");
  if (key_.use([&](const sealed::Key& key) { opened = sealed::open(kFiles, key, blob_bytes); }) && opened) return opened;

  // No key kept yet, or the blob does not open under it: ask the keyring (once).
  KeyHolder holder;
  auto state = read_key(holder);
  if (!state) return fail("CryptUnprotectData failed: " + state.error());
  if (state.value() == KeyState::missing) {
    return fail(
        "CryptUnprotectData failed: this user's keyring holds no data-protection key, so the blob was sealed "
        "for another user or another keyring");
  }
  key_.keep(holder.key);
  return with_prefix("CryptUnprotectData failed: ", sealed::open(kFiles, holder.key, blob_bytes));
}

DataProtector& default_data_protector() {
  static KeyringDataProtector protector;
  return protector;
}

Result<Bytes> dpapi_protect(std::span<const std::uint8_t> plain) { return default_data_protector().protect(plain); }

Result<Bytes> dpapi_unprotect(std::span<const std::uint8_t> blob) { return default_data_protector().unprotect(blob); }

}  // namespace nymra
