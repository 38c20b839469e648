#include "commands/updater.hpp"

#include "base/url.hpp"

namespace nymra {
namespace {

constexpr std::size_t kMaxManifestBytes = 1 << 20;

// Updates come over TLS only: the manifest's address and, through redirects, the download's.
bool is_https(const std::string& url) {
  auto parsed = Url::parse(url);
  return parsed && parsed.value().scheme() == "https";
}

// The answer's failure as one text; none for a complete answer.
std::optional<std::string> failure_of(const HttpAnswer& answer) {
  switch (answer.outcome) {
    case HttpAnswer::Outcome::Done: return std::nullopt;
    case HttpAnswer::Outcome::Status: return "status " + std::to_string(answer.status);
    case HttpAnswer::Outcome::NotSent:
    case HttpAnswer::Outcome::BodyFailed: return answer.error;
  }
  return answer.error;
}

}  // namespace

nlohmann::json UpdateOffer::to_json() const {
  return {{"version", version}, {"currentVersion", current_version}, {"notes", notes}, {"date", date}};
}

Updater::Updater(UpdaterConfig config) : config_(std::move(config)) {}

Result<MinisignKey> Updater::ready() const {
  if (config_.pubkey.empty()) return fail("updates are off in this build: it carries no update key");
  auto key = read_minisign_key_setting(config_.pubkey);
  if (!key) return fail("update key: " + key.error());
  if (config_.program.empty()) return fail("the program's own path is unknown");
  if (auto replaceable = check_replaceable(config_.program); !replaceable) return fail(replaceable.error());
  return key;
}

Result<std::optional<UpdateOffer>> Updater::check() {
  if (auto key = ready(); !key) return fail(key.error());
  if (!is_https(config_.endpoint)) return fail("update check: the manifest's address is not https");
  HttpClient client(config_.http);
  bool too_large = false;
  std::string text;
  HttpRequest request{"GET", config_.endpoint, {}, {}, nullptr, [&](std::string_view piece) {
                        too_large = text.size() + piece.size() > kMaxManifestBytes;
                        if (!too_large) text.append(piece);
                        return !too_large;
                      }};
  const HttpAnswer answer = client.send(request);
  if (too_large) return fail("update check: the manifest is larger than " + std::to_string(kMaxManifestBytes) + " bytes");
  if (auto failure = failure_of(answer)) return fail("update check: " + *failure);
  auto manifest = read_update_manifest(text);
  if (!manifest) return fail("update check: " + manifest.error());

  std::lock_guard lock(state_);
  if (!manifest.value().release || !is_newer(manifest.value().version, config_.current)) {
    offer_.reset();
    return std::optional<UpdateOffer>();
  }
  offer_ = Offer{manifest.value(), *manifest.value().release};
  const UpdateManifest& m = offer_->manifest;
  return std::optional<UpdateOffer>(UpdateOffer{m.version_text, config_.current.text(), m.notes, m.date});
}

Result<ProgramReplacement> Updater::fetch(const UpdateProgress& progress) {
  auto key = ready();
  if (!key) return fail(key.error());
  std::optional<Offer> offer;
  {
    std::lock_guard lock(state_);
    offer = offer_;
  }
  if (!offer) return fail("no update on offer: check for one first");

  auto replacement = ProgramReplacement::begin(config_.program);
  if (!replacement) return fail(replacement.error());
  MinisignPrehash prehash;
  std::string write_failure;
  HttpRequest request{"GET", offer->release.url, {}, {}, [&](std::optional<std::uint64_t> length) {
                        nlohmann::json data = nlohmann::json::object();
                        if (length) data["contentLength"] = *length;
                        if (progress) progress({{"event", "Started"}, {"data", data}});
                      },
                      [&](std::string_view piece) {
                        const std::span bytes(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size());
                        if (auto written = replacement.value().write(bytes); !written) {
                          write_failure = written.error();
                          return false;
                        }
                        prehash.update(bytes);
                        if (progress) progress({{"event", "Progress"}, {"data", {{"chunkLength", piece.size()}}}});
                        return true;
                      }};
  HttpClient client(config_.http);
  const HttpAnswer answer = client.send(request);
  if (!write_failure.empty()) return fail("download: " + write_failure);
  if (auto failure = failure_of(answer)) return fail("download: " + *failure);
  if (progress) progress({{"event", "Finished"}, {"data", nlohmann::json::object()}});
  // The signature first: nothing else happens to a file that does not carry it.
  if (auto verified = verify_minisign_prehashed(key.value(), offer->release.signature, prehash.finish()); !verified) {
    return fail("update signature: " + verified.error());
  }
  return std::move(replacement.value());
}

Status Updater::download(const UpdateProgress& progress) {
  std::unique_lock busy(busy_, std::try_to_lock);
  if (!busy) return fail("an update is already being downloaded or installed");
  auto file = fetch(progress);
  if (!file) return fail(file.error());
  std::lock_guard lock(state_);
  downloaded_ = std::move(file.value());
  return success();
}

Status Updater::install() {
  std::unique_lock busy(busy_, std::try_to_lock);
  if (!busy) return fail("an update is already being downloaded or installed");
  std::optional<ProgramReplacement> file;
  {
    std::lock_guard lock(state_);
    file.swap(downloaded_);
  }
  if (!file) return fail("no downloaded update: download it first");
  return file->commit();
}

Status Updater::download_and_install(const UpdateProgress& progress) {
  std::unique_lock busy(busy_, std::try_to_lock);
  if (!busy) return fail("an update is already being downloaded or installed");
  auto file = fetch(progress);
  if (!file) return fail(file.error());
  return file.value().commit();
}

void Updater::drop_download() {
  std::lock_guard lock(state_);
  downloaded_.reset();
}

}  // namespace nymra
