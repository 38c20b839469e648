#pragma once
// The protected JSON file: the whole file is the protector's blob over the compact JSON text
// of one value. The writer goes through a temporary file of its own beside the target
// ("." + name + "." + random letters + ".tmp", created exclusively and locked while it is
// written, store/temporary_files) that is flushed to disk before it is renamed over the
// target, and the folder is flushed after the rename, so that a crash leaves either the old
// file or the new one, and of writers that overlap the last rename wins whole. After its
// rename a writer removes what dead writers of the same target left behind. The reader
// refuses anything but a regular file.
// Errors are StorageError texts ("io: …", "dpapi: …", "json: …").
#include <filesystem>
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

}  // namespace nymra
