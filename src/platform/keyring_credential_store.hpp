#pragma once
// Credentials as Secret Service items: attributes service and user, label "<user>.<service>",
// the secret as UTF-8 text.
#include "platform/credential_store.hpp"

namespace nymra {

class KeyringCredentialStore final : public CredentialStore {
 public:
  Result<std::unique_ptr<CredentialEntry>> open_entry(std::string_view service, std::string_view user) override;
};

}  // namespace nymra
