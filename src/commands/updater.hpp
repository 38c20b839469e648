#pragma once
// The updater: checks the update manifest for a newer version of the program, keeps the
// offer it found, downloads that offer's program file into the program's folder while it
// reports progress, checks the file's Minisign signature before anything else, and puts it
// in place of the program. The page never names a URL: it installs the offer that was
// checked.
#include <filesystem>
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

struct UpdaterConfig {
  std::string endpoint;                // the manifest's URL
  std::string pubkey;                  // base64 of the Minisign public-key file; empty: updates are off
  SemanticVersion current;             // the running program's version
  std::filesystem::path program;       // the program's file, resolved at start
  HttpSettings http;                   // trust anchors and the program's cancellation flag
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
  };
  Result<MinisignKey> ready() const;
  Result<ProgramReplacement> fetch(const UpdateProgress& progress);

  UpdaterConfig config_;
  std::mutex busy_;   // one download or install at a time
  std::mutex state_;  // guards offer_ and downloaded_
  std::optional<Offer> offer_;
  std::optional<ProgramReplacement> downloaded_;
};

}  // namespace nymra
