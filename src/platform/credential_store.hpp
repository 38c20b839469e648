#pragma once
// A credential store of text secrets, one entry per (service, user). "Missing" is an outcome
// of its own, told apart from failures. Tests use an in-memory implementation.
#include <memory>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace nymra {

struct SecretRead {
  enum Kind { found, missing, failed } kind;
  std::string value;  // the secret when found, the error text when failed
};

struct SecretDelete {
  enum Kind { deleted, missing, failed } kind;
  std::string error;
};

class CredentialEntry {
 public:
  virtual ~CredentialEntry() = default;
  virtual SecretRead get_password() = 0;
  virtual Status set_password(std::string_view secret) = 0;
  virtual SecretDelete delete_credential() = 0;
};

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  virtual Result<std::unique_ptr<CredentialEntry>> open_entry(std::string_view service, std::string_view user) = 0;
};

// The process-wide store over the user's keyring.
CredentialStore& default_credential_store();

}  // namespace nymra
