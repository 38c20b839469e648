#include "commands/update_manifest.hpp"

#include <set>
#include <vector>

#include "base/json_text.hpp"
#include "base/url.hpp"

namespace nymra {
namespace {

// The first key that an object of the text repeats (the JSON reader keeps the last one).
std::optional<std::string> repeated_key(std::string_view text) {
  std::vector<std::set<std::string>> open;
  std::optional<std::string> repeated;
  auto watch = [&](int, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::object_start) open.emplace_back();
    if (event == Json::parse_event_t::object_end && !open.empty()) open.pop_back();
    if (event == Json::parse_event_t::key && !open.empty() && !repeated) {
      const auto& key = parsed.get_ref<const std::string&>();
      if (!open.back().insert(key).second) repeated = key;
    }
    return true;
  };
  const Json skeleton = Json::parse(text, watch, false);
  (void)skeleton;
  return repeated;
}

Result<std::string> text_member(const Json& object, const std::string& where, const char* key, bool required) {
  auto it = object.find(key);
  if (it == object.end()) {
    if (required) return fail(where + ": missing field `" + key + "`");
    return std::string();
  }
  if (!it->is_string()) return fail(where + "." + key + ": expected a string");
  return it->get<std::string>();
}

Result<PlatformRelease> read_release(const Json& entry, const std::string& where) {
  if (!entry.is_object()) return fail(where + ": expected an object");
  auto url = text_member(entry, where, "url", true);
  if (!url) return fail(url.error());
  auto parsed = Url::parse(url.value());
  if (!parsed || parsed.value().scheme() != "https" || parsed.value().host().empty()) {
    return fail(where + ".url: not an https URL");
  }
  auto signature_base64 = text_member(entry, where, "signature", true);
  if (!signature_base64) return fail(signature_base64.error());
  auto signature_file = decode_base64(signature_base64.value());
  if (!signature_file) return fail(where + ".signature: " + signature_file.error());
  auto signature = read_minisign_signature(signature_file.value());
  if (!signature) return fail(where + ".signature: " + signature.error());
  return PlatformRelease{url.value(), signature.value()};
}

}  // namespace

Result<UpdateManifest> read_update_manifest(std::string_view text) {
  auto parsed = parse_json_text(text);
  if (!parsed) return fail("manifest: " + parsed.error());
  if (auto key = repeated_key(text)) return fail("manifest: duplicate field `" + *key + "`");
  const Json& root = parsed.value();
  if (!root.is_object()) return fail("manifest: expected an object");

  UpdateManifest manifest;
  auto version = text_member(root, "manifest", "version", true);
  if (!version) return fail(version.error());
  auto semver = parse_semver(version.value());
  if (!semver) return fail("manifest: version \"" + version.value() + "\" is not a semantic version");
  manifest.version = *semver;
  manifest.version_text = version.value();
  auto notes = text_member(root, "manifest", "notes", false);
  if (!notes) return fail(notes.error());
  manifest.notes = notes.value();
  auto date = text_member(root, "manifest", "date", false);
  if (!date) return fail(date.error());
  manifest.date = date.value();

  auto platforms = root.find("platforms");
  if (platforms == root.end()) return fail("manifest: missing field `platforms`");
  if (!platforms->is_object()) return fail("manifest.platforms: expected an object");
  if (auto entry = platforms->find(std::string(kUpdatePlatform)); entry != platforms->end()) {
    auto release = read_release(*entry, "manifest.platforms." + std::string(kUpdatePlatform));
    if (!release) return fail(release.error());
    manifest.release = release.value();
  }
  return manifest;
}

}  // namespace nymra
