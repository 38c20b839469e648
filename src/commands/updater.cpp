/*
 * Finds, downloads and installs program updates. check() reads the manifest and sets offer_;
 * download() streams that offer's file into a replacement while hashing it, verifies the signature
 * and parks the result in downloaded_; install() commits it, and download_and_install() does both
 * without parking. busy_ is held for a whole download or install and is only tried, so a second
 * one fails at once. state_ guards offer_ and downloaded_ and is not held during transfers. Where
 * both are needed, busy_ comes first.
 */
#include "commands/updater.hpp"

#include "base/url.hpp"

namespace nymra {
namespace {

// The answer's failure as one text; none for a complete answer.
std::optional<std::string> failure_of(const HttpAnswer& answer) {
  switch (answer.outcome) {
    case HttpAnswer::Outcome::Done: return std::nullopt;
    case HttpAnswer::Outcome::Status: return "status " + std::to_string(answer.status);
    case HttpAnswer::Outcome::NotSent:
    case HttpAnswer::Outcome::BodyFailed:
    case HttpAnswer::Outcome::TooLarge: return answer.error;
  }
  // Reached only by a value outside the enumerators above.
  return answer.error;
}

// The release's signature must come from our key and name this very version and platform.
Status check_release_comment(const MinisignKey& key, const UpdateManifest& manifest) {
  const MinisignSignature& signature = manifest.release->signature;
  if (auto signed_comment = verify_minisign_comment(key, signature); !signed_comment) {
    return fail("update signature: " + signed_comment.error());
  }
  const std::string expected = release_comment(manifest.version_text);
  // A genuine signature made for another version fails here: offering 0.4.0 requires exactly
  // "nymra 0.4.0 linux-x86_64".
  if (signature.trusted_comment != expected) {
    return fail("update signature: signed as \"" + signature.trusted_comment + "\", offered as \"" + expected + "\"");
  }
  return success();
}

}  // namespace

nlohmann::json UpdateOffer::to_json() const {
  return {{"version", version}, {"currentVersion", current_version}, {"notes", notes}, {"date", date}};
}

// Notes and date are left out, so a manifest that changes only those keeps the downloaded file.
bool Updater::Offer::same_release(const Offer& other) const {
  return manifest.version_text == other.manifest.version_text && release == other.release;
}

Updater::Updater(UpdaterConfig config) : config_(std::move(config)) {}

// find_offer and fetch call this first, so a build without a usable key, or a program that cannot
// be replaced, fails before any request is sent.
Result<MinisignKey> Updater::ready() const {
  if (config_.pubkey.empty()) return fail("updates are off in this build: it carries no update key");
  auto key = read_minisign_key_setting(config_.pubkey);
  if (!key) return fail("update key: " + key.error());
  if (config_.program.empty()) return fail("the program's own path is unknown");
  TRY(check_replaceable(config_.program));
  return key;
}

Result<std::optional<Updater::Offer>> Updater::find_offer() const {
  const MinisignKey key = TRY(ready());
  // Updates come over TLS only: the manifest's address and, through redirects, the download's.
  if (!is_https_url(config_.endpoint)) return fail("update check: the manifest's address is not https");
  HttpClient client(config_.http);
  HttpRequest request{"GET", config_.endpoint, {}, {}};
  request.follow_other_origins = true;  // no secret goes along
  const HttpAnswer answer = client.send(request);
  if (answer.outcome == HttpAnswer::Outcome::TooLarge) {
    return fail("update check: the manifest is larger than " + std::to_string(request.max_body) + " bytes");
  }
  if (auto failure = failure_of(answer)) return fail("update check: " + *failure);
  auto manifest = read_update_manifest(answer.body);
  if (!manifest) return fail("update check: " + manifest.error());
  // No build for this platform, or no newer version, is a success with an empty offer and not an
  // error. The release test must precede check_release_comment, which dereferences it.
  if (!manifest.value().release || !is_newer(manifest.value().version, config_.current)) return std::optional<Offer>();
  TRY(check_release_comment(key, manifest.value()));
  return std::optional<Offer>(Offer{manifest.value(), *manifest.value().release});
}

Result<std::optional<UpdateOffer>> Updater::check() {
  // The request runs before the lock is taken, so a slow server does not hold up other users of
  // state_.
  auto found = find_offer();
  std::lock_guard lock(state_);
  // Whatever this check found (a failure finds nothing) is the offer from now on, and a file
  // downloaded for another offer is never installed: it goes now.
  offer_ = found ? found.value() : std::nullopt;
  if (downloaded_ && !still_offered(downloaded_->offer)) downloaded_.reset();
  if (!found) return fail(found.error());
  if (!offer_) return std::optional<UpdateOffer>();
  const UpdateManifest& m = offer_->manifest;
  return std::optional<UpdateOffer>(UpdateOffer{m.version_text, config_.current.text(), m.notes, m.date});
}

Result<Updater::Downloaded> Updater::fetch(const UpdateProgress& progress) {
  const MinisignKey key = TRY(ready());
  std::optional<Offer> offer;
  {
    // Copied, so that the transfer runs without state_; a check() on another thread may replace
    // offer_ meanwhile.
    std::lock_guard lock(state_);
    offer = offer_;
  }
  if (!offer) return fail("no update on offer: check for one first");

  ProgramReplacement replacement = TRY(ProgramReplacement::begin(config_.program));
  MinisignPrehash prehash;
  // Keeps the error of a failed write, which is reported ahead of whatever outcome the client
  // gives for the transfer cut short.
  std::string write_failure;
  HttpRequest request{"GET", offer->release.url, {}, {}, [&](std::optional<std::uint64_t> length) {
                        nlohmann::json data = nlohmann::json::object();
                        // Without an announced length the key is left out, so "Started" carries an
                        // empty data object.
                        if (length) data["contentLength"] = *length;
                        if (progress) progress({{"event", "Started"}, {"data", data}});
                      },
                      [&](std::string_view piece) {
                        const std::span bytes(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size());
                        if (auto written = replacement.write(bytes); !written) {
                          write_failure = written.error();
                          return false;
                        }
                        // Hashed only after the write succeeded, so the hash covers the bytes
                        // handed to the file, in their order.
                        prehash.update(bytes);
                        if (progress) progress({{"event", "Progress"}, {"data", {{"chunkLength", piece.size()}}}});
                        return true;
                      }};
  // The announced length is refused at once when over the ceiling, before a byte is written.
  request.max_body = config_.max_download_bytes;
  request.follow_other_origins = true;  // no secret goes along
  HttpClient client(config_.http);
  const HttpAnswer answer = client.send(request);
  if (!write_failure.empty()) return fail("download: " + write_failure);
  if (answer.outcome == HttpAnswer::Outcome::TooLarge) {
    return fail("download: the update is larger than " + std::to_string(request.max_body) + " bytes");
  }
  if (auto failure = failure_of(answer)) return fail("download: " + *failure);
  // Says only that the transfer is complete: the signature is still unchecked here and may yet
  // fail the call.
  if (progress) progress({{"event", "Finished"}, {"data", nlohmann::json::object()}});
  // The signature first: nothing else happens to a file that does not carry it.
  if (auto verified = verify_minisign_prehashed(key, offer->release.signature, prehash.finish()); !verified) {
    return fail("update signature: " + verified.error());
  }
  return Downloaded{std::move(*offer), std::move(replacement)};
}

// The caller holds state_. An empty offer_, as a failed check leaves it, counts as no longer
// offered.
Status Updater::still_offered(const Offer& offer) const {
  if (offer_ && offer_->same_release(offer)) return success();
  return fail("the downloaded update " + offer.manifest.version_text +
              " is no longer the one on offer: check and download again");
}

// Takes the download by value, so it is used up whether or not the commit succeeds. The offer is
// tested under state_, and the lock is released before the program is replaced.
Status Updater::commit_current(Downloaded downloaded) {
  {
    std::lock_guard lock(state_);
    TRY(still_offered(downloaded.offer));
  }
  return downloaded.file.commit();
}

Status Updater::download(const UpdateProgress& progress) {
  std::unique_lock busy(busy_, std::try_to_lock);
  if (!busy) return fail("an update is already being downloaded or installed");
  Downloaded file = TRY(fetch(progress));
  // Held until the file is stored, so no check() can change offer_ between the test and the
  // assignment.
  std::lock_guard lock(state_);
  // A check may have found another offer while this one downloaded.
  TRY(still_offered(file.offer));
  downloaded_ = std::move(file);
  return success();
}

Status Updater::install() {
  std::unique_lock busy(busy_, std::try_to_lock);
  if (!busy) return fail("an update is already being downloaded or installed");
  std::optional<Downloaded> file;
  {
    std::lock_guard lock(state_);
    // The swap empties downloaded_, so after a failed install the update must be downloaded again.
    file.swap(downloaded_);
  }
  if (!file) return fail("no downloaded update: download it first");
  return commit_current(std::move(*file));
}

Status Updater::download_and_install(const UpdateProgress& progress) {
  std::unique_lock busy(busy_, std::try_to_lock);
  if (!busy) return fail("an update is already being downloaded or installed");
  // The fetched file goes straight to the commit without touching downloaded_; one already parked
  // there stays.
  return commit_current(TRY(fetch(progress)));
}

// Does not take busy_: a download still running is not stopped and can store its file afterwards.
void Updater::drop_download() {
  std::lock_guard lock(state_);
  downloaded_.reset();
}

}  // namespace nymra
