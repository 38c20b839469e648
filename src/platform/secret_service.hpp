#pragma once
// A synchronous layer over the Secret Service (libsecret). Items are found by a schema and
// attributes; nothing here prompts: a locked keyring is reported, never unlocked.
#include <map>
#include <string>
#include <string_view>

#include "base/app_identifier.hpp"
#include "base/result.hpp"

namespace nymra::keyring {

inline constexpr const char* kService = kAppIdentifier;

// Item schemas of the program: sign-in credentials (attributes "service", "user") and the
// per-user data-protection key (attributes "service", "purpose").
enum class Schema { credential, data_protection_key };

using Attributes = std::map<std::string, std::string>;

struct Lookup {
  enum Kind { found, missing, failed } kind;
  std::string value;  // the secret when found, the error text when failed
};

// Answers an error text when the Secret Service cannot be reached.
Status connect();

Lookup lookup(Schema schema, const Attributes& attributes);

// Creates or replaces the item in the default collection.
Status store(Schema schema, const Attributes& attributes, const std::string& label,
             std::string_view secret, const char* content_type);

// Deletes every matching item. Answers true when something was deleted, false when none
// matched.
Result<bool> remove(Schema schema, const Attributes& attributes);

}  // namespace nymra::keyring
