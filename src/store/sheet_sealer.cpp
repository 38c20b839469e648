#include "store/sheet_sealer.hpp"

#include "base/json_text.hpp"
#include "base/utf8.hpp"
#include "store/character_document.hpp"
#include "store/character_id.hpp"
#include "store/file_bytes.hpp"
#include "store/os_error.hpp"
#include "store/protected_json.hpp"

namespace nymra {
namespace fs = std::filesystem;

int run_sheet_sealer(const std::vector<std::string>& args, const EnvReader& env, std::ostream& out,
                     std::ostream& err, DataProtector& protector) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (!is_valid_utf8(args[i])) {
      err << "sheet_sealer: argument " << i << " is not valid UTF-8 text\n";
      return 101;
    }
  }
  if (args.size() < 2) {
    err << "usage: sheet_sealer <plain-json-path> [id]\n";
    return 2;
  }
  const std::string& input = args[1];
  const std::string id = args.size() > 2 ? args[2] : "default";
  // The program lists and opens only ids of its own rule: a file under any other name would
  // be sealed for nothing, and a name such as "../x" would leave the characters folder.
  if (auto valid = validate_character_id(id); !valid) {
    err << "invalid id \"" << id << "\": " << valid.error()
        << "; the program opens only ids of 1 to " << kMaxCharacterIdLength
        << " ASCII letters, digits, \"_\" or \"-\"\n";
    return 1;
  }

  // Bounded before reading (a regular file by its size) or while reading (a pipe, /dev/zero).
  auto content = read_whole_file(input, kMaxCharacterBytes);
  if (!content) {
    err << "read " << input << ": " << content.error() << "\n";
    return 1;
  }
  auto value = parse_json_text(content.value());
  if (!value) {
    err << "parse json: " << value.error() << "\n";
    return 1;
  }
  // The program opens nothing else as a character: it would call the file damaged.
  if (Status document = check_character_document(value.value()); !document) {
    err << "not a character: " << document.error() << "\n";
    return 1;
  }
  auto data_home = xdg_data_home(env);
  if (!data_home) {
    err << data_home.error() << "\n";
    return 1;
  }
  const fs::path folder = data_home.value() / kAppIdentifier / kCharactersFolder;
  if (std::error_code code = create_characters_folder(folder.parent_path())) {
    err << "mkdir " << folder.string() << ": " << os_error_text(code) << "\n";
    return 1;
  }
  const fs::path output = folder / (id + ".json");
  if (Status written = write_encrypted_json(output, value.value(), protector); !written) {
    err << "write_encrypted_json " << output.string() << ": " << written.error() << "\n";
    return 1;
  }
  out << "OK: encrypted character written to " << output.string() << "\n";
  return 0;
}

}  // namespace nymra
