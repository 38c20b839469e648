#pragma once
// The folder of installed theme packs and the writing of one pack's file in it. The folder
// and its parent `dlc` must be real folders of this user (a link is never followed), and a
// pack's file is written into a new temporary file that is then renamed over the old name,
// so a link, a pipe or another file already standing under that name is replaced, never
// written through or waited on.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "store/durable_file.hpp"

namespace nymra {

// Opens `base`/dlc/themes (which must exist) without following links: "themes folder
// refused: <path> is a link or not this user's own folder", or "mkdir dlc: {}" when it
// cannot be opened.
Result<FileDescriptor> open_themes_folder(const std::filesystem::path& base);

// Puts `bytes` under `name` in the open folder: "write css: {}" on failure, after which no
// temporary file is left.
Status replace_theme_file(int folder, const std::string& name, std::string_view bytes);

}  // namespace nymra
