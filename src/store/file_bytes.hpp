#pragma once
#include <cstddef>
#include <filesystem>
#include <string>

#include "base/result.hpp"

namespace nymra {

// The whole content of a file, or the file-system error's text (os_error_text form). A file
// of more than `max_bytes` is refused with "file too large: more than N bytes": a regular
// file by its size before anything is read, anything else (a pipe, /dev/zero), which has no
// size to ask, once it has given one byte past the bound.
Result<std::string> read_whole_file(const std::filesystem::path& path, std::size_t max_bytes);

// The same for a path that must name a regular file: a FIFO, device or socket there is
// refused at once (reading one could wait or run forever) with "not a regular file".
Result<std::string> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace nymra
