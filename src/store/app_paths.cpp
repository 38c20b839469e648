/*
 * Derives the data folder from variables read through a passed-in reader, then creates the private
 * folders in it. Resolving only computes a path; the disk is touched by the create functions
 * alone.
 */
#include "store/app_paths.hpp"

#include <cstdlib>

#include "store/private_folder.hpp"

namespace nymra {

EnvReader process_environment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    // Copied at once, as a later setenv may invalidate the pointer from getenv.
    return std::string(value);
  };
}

Result<std::filesystem::path> xdg_data_home(const EnvReader& env) {
  // The XDG rule: an unset, empty or relative XDG_DATA_HOME is ignored.
  if (auto data_home = env("XDG_DATA_HOME"); data_home && !data_home->empty() && data_home->front() == '/') {
    return std::filesystem::path(*data_home);
  }
  auto home = env("HOME");
  if (!home || home->empty() || home->front() != '/') {
    return fail("XDG_DATA_HOME and HOME env vars not set (an absolute path is needed)");
  }
  // HOME=/home/ann gives /home/ann/.local/share.
  return std::filesystem::path(*home) / ".local" / "share";
}

Result<std::filesystem::path> resolve_app_data_dir(const EnvReader& env) {
  return TRY(xdg_data_home(env)) / kAppIdentifier;
}

std::error_code create_characters_folder(const std::filesystem::path& app_data_dir) {
  // The parent comes first; if it fails, the subfolder is not attempted.
  if (std::error_code own = make_private_folder(app_data_dir)) return own;
  return create_private_folders(app_data_dir / kCharactersFolder);
}

}  // namespace nymra

namespace nymra {

std::error_code create_characters_folder_once(const std::filesystem::path& app_data_dir) {
  const std::filesystem::path characters = app_data_dir / kCharactersFolder;
  if (is_known_private_folder(characters)) return {};
  if (std::error_code created = create_characters_folder(app_data_dir)) return created;
  // Remembered only after success, so a failed creation is tried again on the next call.
  remember_private_folder(characters);
  return {};
}

}  // namespace nymra
