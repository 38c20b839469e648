// The sign-in completion that every deep link is handed to. Until desktop sign-in exists,
// links are accepted and dropped without effect.
#include "app/deep_link.hpp"

namespace nymra {

DeepLinkHandler sign_in_completion() {
  return [](const AppHandle&, const std::string&) {};
}

}  // namespace nymra
