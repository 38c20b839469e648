#pragma once
// The per-user application data folder: the XDG data home ($XDG_DATA_HOME when it is an
// absolute path, else $HOME/.local/share) joined with the application identifier. The
// desktop program and the console tool both use this rule, so they find the same folders.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include "base/app_identifier.hpp"
#include "base/result.hpp"

namespace nymra {

inline constexpr const char* kCharactersFolder = "characters";

// Reads one environment variable; nullopt when it is not set.
using EnvReader = std::function<std::optional<std::string>(const char* name)>;

EnvReader process_environment();

// The XDG data home, or an error text naming the variables that were read.
Result<std::filesystem::path> xdg_data_home(const EnvReader& env);

// The application data folder (not created).
Result<std::filesystem::path> resolve_app_data_dir(const EnvReader& env = process_environment());

// Creates the folder "characters" in the application data folder, both for the user alone
// (the application data folder is made private when it exists already). An empty error
// code on success.
std::error_code create_characters_folder(const std::filesystem::path& app_data_dir);
// The same, once per process: later calls find the folder known (create_private_folders_once).
std::error_code create_characters_folder_once(const std::filesystem::path& app_data_dir);

}  // namespace nymra
