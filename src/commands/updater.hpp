#pragma once
// The updater: checks the update manifest for a newer version of the program, keeps the
// offer it found, downloads that offer's program file into the program's folder while it
// reports progress, checks the file's Minisign signature before anything else, and puts it
// in place of the program. The page never names a URL: it installs the offer that was
// checked, and only while it is still the offer of the last check.
//
// A release is bound to its version: the signature's trusted comment must read exactly
// "nymra <version> linux-x86_64" for the offered version, so that an older release (or any
// other file the key signed) cannot be offered under a newer number. The comment is checked
// with the check, before anything is downloaded. The download is bounded by its announced
// length and by a ceiling, counted while it streams.
#include <filesystem>
#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "base/semver.hpp"
#include "commands/update_manifest.hpp"
#include "platform/http_client.hpp"
#include "store/program_file.hpp"

namespace nymra {

// The largest program file the updater takes.
inline constexpr std::uint64_t kMaxUpdateBytes = 256ull * 1024 * 1024;

struct UpdaterConfig {
  std::string endpoint;                // the manifest's URL
  std::string pubkey;                  // base64 of the Minisign public-key file; empty: updates are off
  SemanticVersion current;             // the running program's version
  std::filesystem::path program;       // the program's file, resolved at start
  HttpSettings http;                   // trust anchors and the program's cancellation flag
  std::uint64_t max_download_bytes = kMaxUpdateBytes;
};

// What the page learns of an offer.
struct UpdateOffer {
  std::string version, current_version, notes, date;
  nlohmann::json to_json() const;
};

// Progress as the page receives it: {"event": "Started", "data": {"contentLength": n}}
// (no length when the server announced none), {"event": "Progress", "data": {"chunkLength": n}},
// {"event": "Finished", "data": {}}.
using UpdateProgress = std::function<void(const nlohmann::json& event)>;

class Updater {
 public:
  explicit Updater(UpdaterConfig config);

  // Refuses when updates are off (no key) or the program cannot be replaced by this user;
  // answers the offer when the manifest names a newer version for this platform, else none.
  // The result replaces the earlier offer (a failed check leaves none), and a download made
  // for another offer is deleted.
  Result<std::optional<UpdateOffer>> check();
  // Downloads and checks the offered file and keeps it for install().
  Status download(const UpdateProgress& progress);
  // Puts the downloaded file in place of the program.
  Status install();
  Status download_and_install(const UpdateProgress& progress);
  // Deletes a downloaded update that was not installed (before the program execs itself,
  // when no destructor runs).
  void drop_download();

 private:
  struct Offer {
    UpdateManifest manifest;
    PlatformRelease release;
    bool same_release(const Offer& other) const;
  };
  struct Downloaded {
    Offer offer;
    ProgramReplacement file;
  };
  Result<MinisignKey> ready() const;
  Result<std::optional<Offer>> find_offer() const;
  Result<Downloaded> fetch(const UpdateProgress& progress);
  // Whether `offer` is the offer of the last check (state_ held).
  Status still_offered(const Offer& offer) const;
  // Puts a downloaded file in place when its offer is still the one on offer.
  Status commit_current(Downloaded downloaded);

  UpdaterConfig config_;
  std::mutex busy_;   // one download or install at a time
  std::mutex state_;  // guards offer_ and downloaded_
  std::optional<Offer> offer_;
  std::optional<Downloaded> downloaded_;
};

}  // namespace nymra
