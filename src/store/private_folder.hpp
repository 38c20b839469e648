#pragma once
// The program's folders hold the user's characters and the web view's storage (the wizard's
// draft is plain text there): they are made for the user alone (mode 0700).
#include <filesystem>
#include <system_error>

namespace nymra {

// Creates the folder and every missing ancestor with mode 0700; folders that exist are left
// as they are. An empty error code on success.
std::error_code create_private_folders(const std::filesystem::path& folder);

// create_private_folders once per folder and process: a folder made or found before is
// taken as it is, without touching the file system. A caller that finds it gone after all
// calls forget_private_folder and creates it again.
std::error_code create_private_folders_once(const std::filesystem::path& folder);
void forget_private_folder(const std::filesystem::path& folder);
// True when the folder was made or found before in this process.
bool is_known_private_folder(const std::filesystem::path& folder);
void remember_private_folder(const std::filesystem::path& folder);

// create_private_folders, then takes the group's and others' rights away from the folder
// itself when it is the user's own (a folder made before this rule, or by another tool).
std::error_code make_private_folder(const std::filesystem::path& folder);

}  // namespace nymra
