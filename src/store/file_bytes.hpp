#pragma once
#include <filesystem>
#include <string>

#include "base/result.hpp"

namespace nymra {

// The whole content of a file, or the file-system error's text (os_error_text form).
Result<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace nymra
