/*
 * Wraps an event callback so that chunk lengths are summed and passed on at intervals, while any
 * other event first flushes the sum.
 */
#include "commands/update_progress.hpp"

#include <cstdint>
#include <memory>
#include <optional>

namespace nymra {

UpdateProgress coalesced_progress(UpdateProgress send, SteadyNow now) {
  struct Held {
    std::uint64_t bytes = 0;
    std::optional<std::chrono::steady_clock::time_point> last_sent;
  };
  // Shared, because copies of the returned function must add to the same sum.
  auto held = std::make_shared<Held>();
  return [send = std::move(send), now = std::move(now), held](const nlohmann::json& event) {
    const bool piece = event.value("event", "") == "Progress";
    if (piece) {
      held->bytes += event.value("data", nlohmann::json::object()).value("chunkLength", std::uint64_t{0});
      const auto at = now();
      // With pieces at 0, 40 and 110 ms, the first goes out alone and the third carries the
      // second's bytes too.
      if (held->last_sent && at - *held->last_sent < kProgressInterval) return;
      held->last_sent = at;
    }
    if (held->bytes) {
      send({{"event", "Progress"}, {"data", {{"chunkLength", held->bytes}}}});
      held->bytes = 0;
    }
    if (!piece) send(event);
  };
}

}  // namespace nymra
