#pragma once
// Character documents as protected JSON files, one "<id>.json" per id in the folder
// "characters" of the application data folder. The store keeps no state of its own: every
// call resolves the folders anew, and the folders are checked once per process. Documents
// are opaque JSON; the text calls take and give it as JSON text (the page's own form).
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_text.hpp"
#include "base/result.hpp"
#include "platform/data_protector.hpp"

namespace nymra {

class CharacterStore {
 public:
  using AppDataResolver = std::function<Result<std::filesystem::path>()>;

  // The real store: the user's application data folder and keyring protection.
  CharacterStore();
  CharacterStore(AppDataResolver app_data_dir, DataProtector& protector);

  Status save_character(std::string_view id, const Json& data);
  Result<Json> load_character(std::string_view id);
  // The same with the document as JSON text: any JSON text in, the stored form out (keys in
  // byte order, a repeated key keeping its last value).
  Status save_character_text(std::string_view id, std::string_view json_text);
  Result<std::string> load_character_text(std::string_view id);
  Result<std::vector<std::string>> list_characters();
  Status delete_character(std::string_view id);
  // At the program's start: removes what writers killed before their rename left in the
  // characters folder (files no live writer holds; see store/temporary_files). Creates
  // nothing.
  void remove_leftovers();

  // The characters folder, created with its missing ancestors (checked once per process).
  Result<std::filesystem::path> characters_dir();
  Result<std::filesystem::path> character_path(std::string_view id);

 private:
  AppDataResolver app_data_dir_;
  DataProtector& protector_;

  // The file of a valid id whose file exists, or the error text.
  Result<std::filesystem::path> existing_character_path(std::string_view id);
};

}  // namespace nymra
