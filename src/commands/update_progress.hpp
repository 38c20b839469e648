#pragma once
// The download's progress as the page receives it. A program file comes in thousands of
// pieces, and every event is a script run in the page through the main loop: one event per
// piece floods both on a slow machine and holds up what comes after the download (the
// answer, the restart and the page's close handlers). The pieces are added up and sent at
// most once per interval; "Started" and "Finished" pass at once, after what is still held.
#include <chrono>
#include <functional>

#include "commands/updater.hpp"

namespace nymra {

inline constexpr std::chrono::milliseconds kProgressInterval{100};

using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

// Wraps `send` (which gets the same events, fewer "Progress" ones with the pieces' sum).
UpdateProgress coalesced_progress(UpdateProgress send, SteadyNow now = std::chrono::steady_clock::now);

}  // namespace nymra
