/*
 * Lets store tests run without a system keyring and steer its failures through public members. The
 * protector seals and opens real blobs with a key it holds itself. The credential store hands out
 * entries that keep a reference to it and consult its maps on each call, so a test may change
 * secrets or errors between calls, but an entry must not outlive its store. The folder helper
 * creates its directory on construction and deletes it at scope end.
 */
#pragma once
// In-memory stand-ins for the keyring: a protector whose key lives in memory (the same blob
// format as the real one) and a credential store over a map, each with failure switches.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/sealed_blob.hpp"
#include "platform/credential_store.hpp"
#include "platform/data_protector.hpp"

namespace nymra::testing {

class InMemoryProtector final : public DataProtector {
 public:
  // Each instance draws its own key, so two protectors act as two users: neither opens what the
  // other sealed.
  InMemoryProtector() : key_(sealed::random_key().value()) {}

  Result<Bytes> protect(std::span<const std::uint8_t> plain) override {
    // Counted before the refusal below, so refused calls count too.
    ++protect_calls;
    if (refuse_protect) return fail("CryptProtectData failed: the keyring is locked");
    auto blob = sealed::seal(sealed::Framing::Tagged, key_, plain);
    if (!blob) return fail("CryptProtectData failed: " + blob.error());
    return blob;
  }

  Result<Bytes> unprotect(std::span<const std::uint8_t> blob) override {
    auto opened = sealed::open(sealed::Framing::Tagged, key_, blob);
    if (!opened) return fail("CryptUnprotectData failed: " + opened.error());
    return opened;
  }

  // Acts on protect() alone; blobs sealed earlier still open while it is set.
  bool refuse_protect = false;
  int protect_calls = 0;

 private:
  sealed::Key key_;
};

class InMemoryCredentials final : public CredentialStore {
 public:
  std::map<std::string, std::string> secrets;  // by user name
  std::optional<std::string> open_error;       // every open_entry fails with it
  // An entry here wins over the stored secret: it is looked up first, and the failing call leaves
  // secrets unchanged.
  std::map<std::string, std::string> read_errors, write_errors, delete_errors;  // by user name

  Result<std::unique_ptr<CredentialEntry>> open_entry(std::string_view service, std::string_view user) override {
    // Checked before the service is recorded, so a refused open leaves no trace in services_seen.
    if (open_error) return fail(*open_error);
    services_seen.emplace(service);
    // The user name is copied because the caller's view may end before the entry does.
    return std::unique_ptr<CredentialEntry>(std::make_unique<Entry>(*this, std::string(user)));
  }

  // The service is only recorded, never part of the key: one user name under two services shares
  // one secret.
  std::set<std::string> services_seen;

 private:
  struct Entry final : CredentialEntry {
    Entry(InMemoryCredentials& owner, std::string user) : owner(owner), user(std::move(user)) {}
    SecretRead get_password() override {
      if (auto e = owner.read_errors.find(user); e != owner.read_errors.end()) return {SecretRead::failed, e->second};
      auto it = owner.secrets.find(user);
      if (it == owner.secrets.end()) return {SecretRead::missing, {}};
      return {SecretRead::found, it->second};
    }
    Status set_password(std::string_view secret) override {
      if (auto e = owner.write_errors.find(user); e != owner.write_errors.end()) return fail(e->second);
      owner.secrets[user] = std::string(secret);
      return success();
    }
    SecretDelete delete_credential() override {
      if (auto e = owner.delete_errors.find(user); e != owner.delete_errors.end()) return {SecretDelete::failed, e->second};
      // erase() returns the number of keys removed, 1 or 0, which tells deleted from missing.
      return {owner.secrets.erase(user) ? SecretDelete::deleted : SecretDelete::missing, {}};
    }
    InMemoryCredentials& owner;
    std::string user;
  };
};

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    // mkdtemp() replaces the six X in place, so the pattern must be a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "nymra-test.XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    // The error_code overload reports a failed removal instead of throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace nymra::testing
