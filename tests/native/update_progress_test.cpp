// The page's download progress: pieces added up and sent at most once per interval, on a
// fake clock; "Started" and "Finished" pass at once, after the pieces still held.
#include <gtest/gtest.h>

#include <vector>

#include "commands/update_progress.hpp"

using namespace nymra;
using Json = nlohmann::json;

namespace {

Json piece(std::uint64_t bytes) { return {{"event", "Progress"}, {"data", {{"chunkLength", bytes}}}}; }
const Json kStarted = {{"event", "Started"}, {"data", {{"contentLength", 100}}}};
const Json kFinished = {{"event", "Finished"}, {"data", Json::object()}};

struct Recorder {
  std::vector<Json> sent;
  std::chrono::steady_clock::time_point clock{};
  UpdateProgress progress = coalesced_progress([this](const Json& event) { sent.push_back(event); },
                                               [this] { return clock; });
};

}  // namespace

TEST(UpdateProgress, PiecesWithinAnIntervalGoAsOneEventWithTheirSum) {
  Recorder r;
  r.progress(kStarted);
  r.progress(piece(10));  // the first piece goes at once
  for (int i = 0; i < 1000; ++i) r.progress(piece(1));  // the same instant: all held
  r.clock += kProgressInterval - std::chrono::milliseconds(1);
  r.progress(piece(5));
  EXPECT_EQ(r.sent, (std::vector<Json>{kStarted, piece(10)})) << "pieces within the interval are held";
  r.clock += std::chrono::milliseconds(1);
  r.progress(piece(4));
  EXPECT_EQ(r.sent, (std::vector<Json>{kStarted, piece(10), piece(1009)})) << "the interval over: their sum goes";
}

TEST(UpdateProgress, FinishedComesAfterThePiecesStillHeldAndNothingIsLost) {
  Recorder r;
  r.progress(kStarted);
  std::uint64_t total = 0;
  for (std::uint64_t i = 1; i <= 300; ++i) {
    r.progress(piece(i));
    total += i;
    if (i % 7 == 0) r.clock += std::chrono::milliseconds(30);
  }
  r.progress(kFinished);
  ASSERT_GE(r.sent.size(), 3u);
  EXPECT_EQ(r.sent.front(), kStarted);
  EXPECT_EQ(r.sent.back(), kFinished);
  std::uint64_t received = 0;
  for (std::size_t i = 1; i + 1 < r.sent.size(); ++i) {
    EXPECT_EQ(r.sent[i]["event"], "Progress");
    received += r.sent[i]["data"]["chunkLength"].get<std::uint64_t>();
  }
  EXPECT_EQ(received, total) << "every byte is counted once";
  EXPECT_LT(r.sent.size(), 300u / 7u) << "at most one event per interval";
}
