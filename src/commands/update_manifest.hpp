#pragma once
// The update manifest that the web service serves at "/api/update/manifest.json":
//
//   {"version": "0.4.0", "notes": "…", "date": "2026-12-17T08:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://…", "signature": "<base64 of the .minisig file>"}}}
//
// Read strictly (the strict JSON and record readers): objects only, a listed key given twice
// refuses the manifest, the listed keys with their types ("notes" and "date" may be absent),
// a semantic version and an https URL. Keys it does not list are ignored, so the service can
// add more.
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "base/semver.hpp"
#include "platform/minisign.hpp"

namespace nymra {

inline constexpr std::string_view kUpdatePlatform = "linux-x86_64";

struct PlatformRelease {
  std::string url;
  MinisignSignature signature;
  bool operator==(const PlatformRelease&) const = default;
};

// The trusted comment that a release of `version` for this platform is signed with:
// "nymra <version> linux-x86_64", the version exactly as the manifest writes it.
std::string release_comment(std::string_view version_text);

struct UpdateManifest {
  SemanticVersion version;
  std::string version_text;
  std::string notes;
  std::string date;
  std::optional<PlatformRelease> release;  // none when nothing is built for this platform
};

Result<UpdateManifest> read_update_manifest(std::string_view text);

}  // namespace nymra
