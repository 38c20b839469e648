/*
 * Turns the manifest's text into an UpdateManifest, layer by layer: strict JSON, the top object,
 * the platform map, then this platform's release. The first failure ends the read, and
 * read_update_manifest puts its place in front of the text. The signature is only decoded here,
 * not verified against a key.
 */
#include "commands/update_manifest.hpp"

#include "base/json_record.hpp"
#include "base/strict_json.hpp"
#include "base/url.hpp"

namespace nymra {
namespace {

// The reader's fields are taken by position, so f[0] to f[3] below depend on this order; false
// marks a key that may be absent, which then gives a null pointer.
const RecordSpec kManifest{"struct UpdateManifest",
                           {{"version", FieldKind::String},
                            {"notes", FieldKind::String, false},
                            {"date", FieldKind::String, false},
                            {"platforms", FieldKind::Any}}};
const RecordSpec kPlatforms{"a map of platforms", {{kUpdatePlatform, FieldKind::Any, false}}};
const RecordSpec kRelease{"struct PlatformRelease", {{"url", FieldKind::String}, {"signature", FieldKind::String}}};

// The record reader also takes a record written as an array; a manifest is an object only.
Result<std::vector<const JsonNode*>> read_object(const JsonNode& node, const RecordSpec& spec) {
  if (node.kind != JsonNode::Kind::Object) return invalid_type(node, spec.name);
  return read_record(node, spec);
}

Result<PlatformRelease> read_release(const JsonNode& node) {
  const auto fields = TRY(read_object(node, kRelease));
  const std::string& url = fields[0]->text;
  if (!is_https_url(url)) return fail("url: not an https URL");
  // The manifest carries the whole signature file as base64, so it is unwrapped first and parsed
  // second.
  auto signature_file = decode_base64(fields[1]->text);
  if (!signature_file) return fail("signature: " + signature_file.error());
  auto signature = read_minisign_signature(signature_file.value());
  if (!signature) return fail("signature: " + signature.error());
  return PlatformRelease{url, signature.value()};
}

}  // namespace

std::string release_comment(std::string_view version_text) {
  return "nymra " + std::string(version_text) + " " + std::string(kUpdatePlatform);
}

Result<UpdateManifest> read_update_manifest(std::string_view text) {
  auto root = parse_strict_json(text);
  if (!root) return fail("manifest: " + root.error());
  auto fields = read_object(root.value(), kManifest);
  if (!fields) return fail("manifest: " + fields.error());
  const auto& f = fields.value();

  UpdateManifest manifest;
  // The text is kept beside the parsed version because release_comment needs the manifest's exact
  // spelling.
  manifest.version_text = f[0]->text;
  auto version = parse_semver(manifest.version_text);
  if (!version) return fail("manifest: version \"" + manifest.version_text + "\" is not a semantic version");
  manifest.version = *version;
  if (f[1]) manifest.notes = f[1]->text;
  if (f[2]) manifest.date = f[2]->text;

  auto platforms = read_object(*f[3], kPlatforms);
  if (!platforms) return fail("manifest.platforms: " + platforms.error());
  // Without an entry for this platform, release stays empty and the read succeeds; a faulty entry
  // refuses the whole manifest, for example as "manifest.platforms.linux-x86_64: url: not an https
  // URL".
  if (const JsonNode* entry = platforms.value()[0]) {
    auto release = read_release(*entry);
    if (!release) return fail("manifest.platforms." + std::string(kUpdatePlatform) + ": " + release.error());
    manifest.release = release.value();
  }
  return manifest;
}

}  // namespace nymra
