#pragma once
// The program's identifier: it names the per-user data folder, the keyring service of the
// stored secrets, the single-instance lock and socket folder and the web view's storage.
namespace nymra {

inline constexpr const char* kAppIdentifier = "nymra-desktop";

}  // namespace nymra
