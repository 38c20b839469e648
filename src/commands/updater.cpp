#include "commands/updater.hpp"

#include "platform/https_get.hpp"

namespace nymra {
namespace {

constexpr std::size_t kMaxManifestBytes = 1 << 20;

HttpsGetOptions request_options(const std::string& trust_file, const std::atomic<bool>* cancel) {
  HttpsGetOptions options;
  options.trust_file = trust_file;
  options.cancel = cancel;
  return options;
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
  auto text = https_get_text(config_.endpoint, request_options(config_.trust_file, &cancelled_), kMaxManifestBytes);
  if (!text) return fail("update check: " + text.error());
  auto manifest = read_update_manifest(text.value());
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
  HttpsBodySink sink;
  sink.started = [&](std::optional<std::uint64_t> length) {
    nlohmann::json data = nlohmann::json::object();
    if (length) data["contentLength"] = *length;
    if (progress) progress({{"event", "Started"}, {"data", data}});
  };
  sink.piece = [&](std::span<const std::uint8_t> piece) -> Status {
    if (auto written = replacement.value().write(piece); !written) return written;
    prehash.update(piece);
    if (progress) progress({{"event", "Progress"}, {"data", {{"chunkLength", piece.size()}}}});
    return success();
  };
  if (auto got = https_get(offer->release.url, request_options(config_.trust_file, &cancelled_), sink); !got) {
    return fail("download: " + got.error());
  }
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

}  // namespace nymra
