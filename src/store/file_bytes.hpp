#pragma once
#include <filesystem>
#include <string>

#include "base/result.hpp"

namespace nymra {

// The whole content of a file, or the file-system error's text (os_error_text form).
Result<std::string> read_whole_file(const std::filesystem::path& path);

// The same for a path that must name a regular file: a FIFO, device or socket there is
// refused at once (reading one could wait or run forever) with "not a regular file".
Result<std::string> read_regular_file(const std::filesystem::path& path);

}  // namespace nymra
