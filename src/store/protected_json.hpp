#pragma once
// The protected JSON file: the whole file is the protector's blob over the compact JSON text
// of one value. The writer goes through a temporary file of its own beside the target
// ("." + name + "." + random letters or digits + ".tmp", created exclusively and locked
// while it is written, store/temporary_files) that is flushed to disk before it is renamed
// over the target, and the folder is flushed after the rename, so that a crash leaves
// either the old file or the new one, and of writers that overlap the last rename wins
// whole. After its rename a writer removes what dead writers of the same target left
// behind. The reader refuses anything but a regular file, and a file past
// kMaxCharacterFileBytes before reading it; the writer refuses a text past kMaxCharacterBytes.
// Errors are StorageError texts ("io: …", "dpapi: …", "json: …").
//
// The text forms take and give the compact text itself, so that a caller that has text
// (the page's message, the page's reply) neither builds a JSON value nor writes one.
// Folders are checked once per process (create_private_folders_once).
#include <filesystem>
#include <string>
#include <string_view>

#include "base/json_text.hpp"
#include "base/result.hpp"
#include "platform/data_protector.hpp"
#include "store/temporary_files.hpp"

namespace nymra {

Status write_encrypted_json(const std::filesystem::path& path, const Json& value,
                            DataProtector& protector = default_data_protector());

Result<Json> read_encrypted_json(const std::filesystem::path& path,
                                 DataProtector& protector = default_data_protector());

// The writer for any JSON text: it is brought into the stored form first, and fails as
// write_encrypted_json of its value would (a malformed text with the reader's error).
Status write_encrypted_json_text(const std::filesystem::path& path, std::string_view json_text,
                                 DataProtector& protector = default_data_protector());

// The reader that answers text: the stored form of the file's value, which is the file's text
// as it stands for every file this writer made.
Result<std::string> read_encrypted_json_text(const std::filesystem::path& path,
                                             DataProtector& protector = default_data_protector());

}  // namespace nymra
