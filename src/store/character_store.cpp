#include "store/character_store.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "store/app_paths.hpp"
#include "store/character_document.hpp"
#include "store/character_id.hpp"
#include "store/os_error.hpp"
#include "store/protected_json.hpp"
#include "store/storage_error.hpp"
#include "store/temporary_files.hpp"

namespace nymra {
namespace fs = std::filesystem;

namespace {

// Follows links, as a load or delete of a linked character file should.
bool exists_following_links(const fs::path& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// The text after the last "." when the name has one that is not its first character.
struct NameParts {
  std::string_view stem;
  std::string_view extension;
  bool has_extension;
};

NameParts split_name(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {name, {}, false};
  return {name.substr(0, dot), name.substr(dot + 1), true};
}

// A document the store does not take, as the writer's other refusals of a document read.
Status refused_document(const Status& checked) {
  if (checked) return success();
  return fail(StorageError::json(checked.error()).to_string());
}

}  // namespace

CharacterStore::CharacterStore()
    : CharacterStore([] { return resolve_app_data_dir(); }, default_data_protector()) {}

CharacterStore::CharacterStore(AppDataResolver app_data_dir, DataProtector& protector)
    : app_data_dir_(std::move(app_data_dir)), protector_(protector) {}

Result<fs::path> CharacterStore::characters_dir() {
  auto base = app_data_dir_();
  if (!base) return fail("app_data_dir failed: " + base.error());
  fs::path dir = base.value() / kCharactersFolder;
  if (std::error_code code = create_characters_folder_once(base.value())) {
    return fail("create_dir_all " + dir.string() + ": " + os_error_text(code));
  }
  return dir;
}

Result<fs::path> CharacterStore::character_path(std::string_view id) {
  return TRY(characters_dir()) / (std::string(id) + ".json");
}

Status CharacterStore::save_character(std::string_view id, const Json& data) {
  const std::string valid = TRY(validate_character_id(id));
  TRY(refused_document(check_character_document(data)));
  const fs::path path = TRY(character_path(valid));
  return write_encrypted_json(path, data, protector_);
}

Status CharacterStore::save_character_text(std::string_view id, std::string_view json_text) {
  const std::string valid = TRY(validate_character_id(id));
  TRY(refused_document(check_character_document_text(json_text)));
  const fs::path path = TRY(character_path(valid));
  return write_encrypted_json_text(path, json_text, protector_);
}

Result<fs::path> CharacterStore::existing_character_path(std::string_view id) {
  const std::string valid = TRY(validate_character_id(id));
  fs::path path = TRY(character_path(valid));
  if (!exists_following_links(path)) return fail("character " + valid + " not found");
  return path;
}

Result<Json> CharacterStore::load_character(std::string_view id) {
  return read_encrypted_json(TRY(existing_character_path(id)), protector_);
}

Result<std::string> CharacterStore::load_character_text(std::string_view id) {
  return read_encrypted_json_text(TRY(existing_character_path(id)), protector_);
}

Result<std::vector<std::string>> CharacterStore::list_characters() {
  const fs::path dir = TRY(characters_dir());

  std::error_code code;
  fs::directory_iterator entries(dir, code);
  if (code) return fail(os_error_text(code));

  std::vector<std::string> ids;
  for (fs::directory_iterator end; entries != end; entries.increment(code)) {
    if (code) return fail(os_error_text(code));
    // Only what load and delete can act on: a regular file, or a link to one. A dangling
    // link or a folder named "<id>.json" is no character.
    std::error_code kind_code;
    if (!entries->is_regular_file(kind_code)) continue;
    const std::string name = entries->path().filename().string();
    NameParts parts = split_name(name);
    if (!parts.has_extension || parts.extension != "json") continue;
    if (validate_character_id(parts.stem)) ids.emplace_back(parts.stem);
  }
  if (code) return fail(os_error_text(code));
  std::sort(ids.begin(), ids.end());
  return ids;
}

Status CharacterStore::delete_character(std::string_view id) {
  const std::string valid = TRY(validate_character_id(id));
  const fs::path path = TRY(character_path(valid));
  // A writer of this character killed before its rename may have left its temporary file.
  remove_stale_temporaries(path);
  if (!exists_following_links(path)) return success();
  if (::unlink(path.c_str()) != 0) return fail(os_error_text(errno));
  return success();
}

void CharacterStore::remove_leftovers() {
  auto base = app_data_dir_();
  if (!base) return;
  const fs::path dir = base.value() / kCharactersFolder;
  struct stat info;
  if (::stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;  // nothing written yet
  remove_stale_temporaries_in(dir);
}

}  // namespace nymra
