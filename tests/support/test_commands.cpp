#include "test_commands.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "base/json_text.hpp"
#include "base/raw_json.hpp"
#include "store/character_store.hpp"

namespace nymra {
namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// For `ms` milliseconds, posts a probe to the main loop every millisecond and answers the
// longest time a probe waited: how long the main loop was busy at a stretch.
double longest_main_loop_wait(const AppHandle& app, double ms) {
  const auto deadline = Clock::now() + std::chrono::duration<double, std::milli>(ms);
  double longest = 0;
  while (Clock::now() < deadline) {
    auto state = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
    auto ran = std::make_shared<bool>(false);
    const auto posted = Clock::now();
    app.run_on_main([state, ran] {
      std::lock_guard lock(state->first);
      *ran = true;
      state->second.notify_one();
    });
    std::unique_lock lock(state->first);
    if (!state->second.wait_for(lock, std::chrono::seconds(5), [&] { return *ran; })) return -1;  // loop gone
    longest = std::max(longest, ms_since(posted));
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return longest;
}

// The median time of `rounds` runs of `step`.
template <typename Step>
double median_ms(int rounds, Step step) {
  std::vector<double> samples;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    step();
    samples.push_back(ms_since(start));
  }
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

}  // namespace

CommandTable test_commands() {
  CommandTable table;
  // "extra" is read as the store reads a document: nested at most 128 levels deep (a value
  // nested without bound would be copied and written as deep as it goes, and end the program).
  table.push_back({"test_echo", {text("text"), json_text("extra")}, Runs::AtOnce,
                   [](const CommandArgs& args) -> CommandResult {
                     nlohmann::json extra = args.json("extra");
                     if (auto raw = args.raw_text("extra")) extra = TRY(parse_json_text(*raw));
                     return nlohmann::json{{"text", args.text("text")}, {"extra", std::move(extra)}};
                   }});
  table.push_back({"test_echo_task", {text("text")}, Runs::AsTask,
                   [](const AppHandle& app, const CommandArgs& args) -> CommandResult {
                     app.emit("test:echoed", args.text("text"));
                     return nlohmann::json(args.text("text"));
                   }});
  // For the bridge benchmark: the main loop's longest busy stretch while the page works.
  table.push_back({"test_main_loop_watch", {any_json("ms")}, Runs::Waiting,
                   [](const AppHandle& app, const CommandArgs& args) -> CommandResult {
                     return nlohmann::json(longest_main_loop_wait(app, args.json("ms").get<double>()));
                   }});
  // For the bridge benchmark: the store's own save and load of a stored character, median ms.
  table.push_back({"test_store_timing", {text("id")}, Runs::AsTask, [](const CommandArgs& args) -> CommandResult {
                     CharacterStore store;
                     const nlohmann::json document = TRY(store.load_character(args.text("id")));
                     const double save = median_ms(7, [&] { (void)store.save_character(args.text("id"), document); });
                     const double load = median_ms(7, [&] { (void)store.load_character(args.text("id")); });
                     return nlohmann::json{{"save_ms", save}, {"load_ms", load}};
                   }});
  // For the bridge benchmark: the channel alone, the same bytes both ways with no store
  // between. The document handed in is kept as the page wrote it and handed back as it stands
  // (one call at a time on the bridge's worker), as a load's answer is.
  auto kept = std::make_shared<std::string>("null");
  table.push_back({"test_channel_in", {json_text("data")}, Runs::AtOnce, [kept](const CommandArgs& args) -> CommandResult {
                     auto raw = args.raw_text("data");
                     *kept = raw ? std::string(*raw) : args.json("data").dump();
                     return nlohmann::json();
                   }});
  table.push_back({"test_channel_out", {}, Runs::AtOnce,
                   [kept](const CommandArgs&) -> CommandResult { return raw_json(*kept); }});
  return table;
}

}  // namespace nymra
