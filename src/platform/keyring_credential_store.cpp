/*
 * Keeps one secret per service and user pair in the keyring. The store hands out an entry only
 * once a connection attempt has succeeded. The entry itself holds just the search attributes and
 * the label, and each operation makes its own keyring call, so a keyring that goes away later
 * shows up as that operation's failure.
 */
#include "platform/keyring_credential_store.hpp"

#include "base/utf8.hpp"
#include "platform/secret_service.hpp"

namespace nymra {
namespace {

class KeyringEntry final : public CredentialEntry {
 public:
  // Service "mail" and user "bob" give the label "bob.mail"; lookups go by the attributes, not by
  // the label.
  KeyringEntry(std::string service, std::string user)
      : attributes_{{"service", service}, {"user", user}}, label_(user + "." + service) {}

  SecretRead get_password() override {
    keyring::Lookup lookup = keyring::lookup(keyring::Schema::credential, attributes_);
    switch (lookup.kind) {
      case keyring::Lookup::found:
        if (!is_valid_utf8(lookup.value)) return {SecretRead::failed, "the stored secret is not UTF-8 text"};
        return {SecretRead::found, std::move(lookup.value)};
      case keyring::Lookup::missing:
        return {SecretRead::missing, {}};
      case keyring::Lookup::failed:
        break;
    }
    // After a failed lookup, value carries the error text instead of a secret.
    return {SecretRead::failed, std::move(lookup.value)};
  }

  Status set_password(std::string_view secret) override {
    return keyring::store(keyring::Schema::credential, attributes_, label_, secret, "text/plain");
  }

  SecretDelete delete_credential() override {
    auto removed = keyring::remove(keyring::Schema::credential, attributes_);
    if (!removed) return {SecretDelete::failed, removed.error()};
    // A removal that found no item is reported as missing, not as a failure.
    return {removed.value() ? SecretDelete::deleted : SecretDelete::missing, {}};
  }

 private:
  keyring::Attributes attributes_;
  std::string label_;
};

}  // namespace

Result<std::unique_ptr<CredentialEntry>> KeyringCredentialStore::open_entry(std::string_view service,
                                                                           std::string_view user) {
  if (service.empty() || user.empty()) return fail("service and user must not be empty");
  TRY(keyring::connect());
  return std::unique_ptr<CredentialEntry>(std::make_unique<KeyringEntry>(std::string(service), std::string(user)));
}

CredentialStore& default_credential_store() {
  static KeyringCredentialStore store;
  return store;
}

}  // namespace nymra
