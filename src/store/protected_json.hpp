#pragma once
// The protected JSON file: the whole file is the protector's blob over the compact JSON text
// of one value. The writer goes through a temporary file ("." + name + ".tmp" beside the
// target) that is flushed to disk before it is renamed over the target, and the folder is
// flushed after the rename, so that a crash leaves either the old file or the new one.
// Errors are StorageError texts ("io: …", "dpapi: …", "json: …").
#include <filesystem>

#include "base/json_text.hpp"
#include "base/result.hpp"
#include "platform/data_protector.hpp"

namespace nymra {

Status write_encrypted_json(const std::filesystem::path& path, const Json& value,
                            DataProtector& protector = default_data_protector());

Result<Json> read_encrypted_json(const std::filesystem::path& path,
                                 DataProtector& protector = default_data_protector());

// The temporary file that the writer uses for a target.
std::filesystem::path temporary_path_for(const std::filesystem::path& target);

}  // namespace nymra
