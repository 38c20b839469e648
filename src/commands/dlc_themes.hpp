#pragma once
// Theme packs: download with the user's token (one refresh and resend after a 401), check
// against the manifest's SHA-256, read the style sheet out of the pack, install it under the
// data folder and hand its text to the page; list the installed packs.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_text.hpp"
#include "base/result.hpp"
#include "commands/account_env.hpp"
#include "commands/account_records.hpp"

namespace nymra {

// Page command "load_dlc_theme": the style sheet as a JSON string, or an error text.
Result<Json> load_dlc_theme(const AccountEnv& env, const std::string& pack_id);

// Page command "list_installed_dlc_themes": the ids of the installed packs.
Result<Json> list_installed_dlc_themes(const AccountEnv& env);

// A pack id names a path segment of the download URL and a file: only the characters that
// stand for themselves in both (A-Z a-z 0-9 - . _ ~), and never "." or "..". A slash, a
// colon, "?", "#", "%", a blank or any byte beyond ASCII is refused.
bool is_plain_pack_id(std::string_view id);

const DlcPackInfo* find_pack(const std::vector<DlcPackInfo>& packs, std::string_view id);
Status check_pack_sha256(std::string_view content, std::string_view expected);
Result<std::string> map_pack_utf8_error(std::string_view content);
Result<std::string> extract_theme_css(std::string_view text, std::string_view pack_id);
// The themes folder, created when missing and refused when it (or `dlc`) is a link or not the
// user's own folder.
Result<std::filesystem::path> dlc_themes_dir(const AccountEnv& env);
// Writes the pack's file through a temporary file renamed over `<id>.css`.
Status install_theme_css(const AccountEnv& env, std::string_view pack_id, std::string_view css);

}  // namespace nymra
