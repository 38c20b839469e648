/*
 * Downloads a theme pack, installs its CSS in the themes folder and lists what is installed there.
 * load_dlc_theme runs the whole path: plain id, manifest entry, download, hash, UTF-8, JSON, CSS,
 * file. Each step works on the result of the one before, and the file is written last, so an
 * earlier failure leaves the installed theme as it was.
 */
#include "commands/dlc_themes.hpp"

#include <system_error>

#include "base/json_record.hpp"
#include "base/strict_json.hpp"
#include "base/utf8.hpp"
#include "commands/dlc_manifest.hpp"
#include "commands/service_exchanges.hpp"
#include "commands/session_refresh.hpp"
#include "commands/theme_folder.hpp"
#include "platform/digest.hpp"
#include "platform/http_client.hpp"
#include "store/os_error.hpp"
#include "store/private_folder.hpp"

namespace nymra {
namespace fs = std::filesystem;

// The id becomes both a file name and part of the download request, so only ASCII letters, digits
// and "-._~" pass: "dark-2" does, "a/b" and ".." do not.
bool is_plain_pack_id(std::string_view id) {
  if (id.empty() || id == "." || id == "..") return false;
  for (unsigned char c : id) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    if (!unreserved) return false;
  }
  return true;
}

// The result points into `packs`, which must outlive it and stay unmodified; with repeated ids the
// first wins.
const DlcPackInfo* find_pack(const std::vector<DlcPackInfo>& packs, std::string_view id) {
  for (const auto& pack : packs) {
    if (pack.id == id) return &pack;
  }
  return nullptr;
}

Status check_pack_sha256(std::string_view content, std::string_view expected) {
  // Compared as text with lower-case hex, so a manifest hash in upper case counts as a mismatch.
  const std::string actual = hex_lower(sha256(content));
  if (actual != expected) return fail("sha256 mismatch: " + actual + " != " + std::string(expected));
  return success();
}

Result<std::string> map_pack_utf8_error(std::string_view content) {
  for (std::size_t at = 0; at < content.size();) {
    const std::size_t length = utf8_sequence_length(content.substr(at));
    // The index is the byte offset of the first ill-formed sequence: for the bytes 61 62 FF it is
    // 2.
    if (length == 0) return fail("pack utf8: invalid utf-8 sequence from index " + std::to_string(at));
    at += length;
  }
  return std::string(content);
}

Result<std::string> extract_theme_css(std::string_view text, std::string_view pack_id) {
  auto root = parse_strict_json(text);
  if (!root) return fail("pack json invalid: " + root.error());
  auto pairs = read_string_map(root.value());
  if (!pairs) return fail("pack json invalid: " + pairs.error());
  // A pack is a JSON object of strings; for the id "dark" the stylesheet is under the key
  // "dark.css".
  const std::string* css = last_value(pairs.value(), std::string(pack_id) + ".css");
  if (!css) return fail("no css in pack " + std::string(pack_id));
  return *css;
}

namespace {

// The themes folder, created when missing, opened and checked; its path goes to `path`.
Result<FileDescriptor> open_dlc_themes(const AccountEnv& env, fs::path& path) {
  const fs::path base = TRY(env.app_data_dir());
  path = base / "dlc" / "themes";
  // Like every folder of the program's: the user's alone.
  if (std::error_code code = create_private_folders(path)) return fail("mkdir dlc: " + os_error_text(code));
  return open_themes_folder(base);
}

}  // namespace

Result<fs::path> dlc_themes_dir(const AccountEnv& env) {
  fs::path path;
  // Only the path is wanted here; the opened descriptor is dropped at once.
  TRY(open_dlc_themes(env, path));
  return path;
}

Status install_theme_css(const AccountEnv& env, std::string_view pack_id, std::string_view css) {
  fs::path path;
  // Written through the folder as it was checked, not through its path again.
  const FileDescriptor folder = TRY(open_dlc_themes(env, path));
  return replace_theme_file(folder.get(), std::string(pack_id) + ".css", css);
}

Result<Json> load_dlc_theme(const AccountEnv& env, const std::string& pack_id) {
  // An id that could leave the themes folder or bend the request is refused before any request.
  if (!is_plain_pack_id(pack_id)) return fail("pack id is not a plain file name: " + Json(pack_id).dump());
  const Manifest manifest = TRY(fetch_manifest(env));
  // Points into `manifest`, which therefore has to stay in scope until the hash check below.
  const DlcPackInfo* pack = find_pack(manifest.packs, pack_id);
  if (!pack) return fail("pack " + pack_id + " not in manifest");
  // fetch_manifest keeps the session it loaded to itself, so the token for the download is read
  // again.
  const SessionTokens session = TRY(require_session(env));

  HttpClient client(env.http);
  HttpAnswer answer = send_pack_download(client, env, pack_id, session.access);
  if (answer.outcome == HttpAnswer::Outcome::Status && answer.status == 401) {
    // One refresh and one resend on the same client; a failed refresh leaves the first answer.
    auto renewed = refresh_access_token(env, session.access);
    // Two tests: the refresh must have succeeded and must also have yielded a token.
    if (renewed && renewed.value()) answer = send_pack_download(client, env, pack_id, *renewed.value());
  }
  const std::string content = TRY(pack_download_bytes(std::move(answer)));

  // The hash covers the raw bytes, so it is checked before they are decoded or parsed.
  TRY(check_pack_sha256(content, pack->sha256));
  const auto text = TRY(map_pack_utf8_error(content));
  const std::string css = TRY(extract_theme_css(text, pack_id));
  TRY(install_theme_css(env, pack_id, css));
  return Json(css);
}

Result<Json> list_installed_dlc_themes(const AccountEnv& env) {
  const fs::path dir = TRY(dlc_themes_dir(env));
  Json ids = Json::array();
  std::error_code code;
  fs::directory_iterator entries(dir, code);
  if (code) return ids;  // a folder that cannot be listed lists nothing
  for (auto it = fs::begin(entries); it != fs::end(entries); it.increment(code)) {
    // An error midway ends the listing but keeps the names found so far.
    if (code) break;
    const std::string name = it->path().filename().string();
    if (!is_valid_utf8(name) || !name.ends_with(".css")) continue;
    // Drops the four characters of ".css": "dark.css" is listed as "dark".
    ids.push_back(name.substr(0, name.size() - 4));
  }
  return ids;
}

}  // namespace nymra
