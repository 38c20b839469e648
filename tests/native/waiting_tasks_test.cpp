// Commands that wait on a silent service never hold the task pool, and every transfer ends
// when the program stops its waiting tasks.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

#include "app/command_dispatcher.hpp"
#include "app/page_calls.hpp"
#include "app/waiting_tasks.hpp"
#include "standin.hpp"
#include "test_support.hpp"

namespace nymra {
namespace {

using nlohmann::json;

// Six blocked commands meet a pool of two workers: run on the pool, the first two would hold both
// workers and "quick" could not answer until the release, so its wait would time out.
TEST(WaitingTasks, SilentExchangesLeaveThePoolFree) {
  fakes::RecordingHost host;
  auto app = fakes::make_app(host);  // a pool of two workers
  // Declared after the app, so destroyed before it: if an assertion returns early, the dying
  // promise makes the shared state ready (as broken), and handlers blocked in wait() wake before
  // the app goes away.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  const CommandTable table = {
      {"waits", {}, Runs::Waiting, [released](const CommandArgs&) -> CommandResult {
         released.wait();
         return json("late");
       }},
      {"quick", {}, Runs::AsTask, [](const CommandArgs&) -> CommandResult { return json("quick"); }},
  };
  auto send = [&](const std::string& name) {
    // The answer may come after this lambda has returned, so the callback shares ownership of the
    // promise. A command answered twice would make set_value throw.
    auto answer = std::make_shared<std::promise<CommandResult>>();
    auto future = answer->get_future();
    route_page_call(table, app->handle(), CommandCall{name, json::object(), [answer](CommandResult r) {
                                                         answer->set_value(std::move(r));
                                                       }});
    return future;
  };
  std::vector<std::future<CommandResult>> waiting;
  for (int i = 0; i < 6; ++i) waiting.push_back(send("waits"));  // more than the pool has workers
  // Must be sent and awaited before the release; afterwards the pool would be free in either case
  // and the test would show nothing.
  auto quick = send("quick");
  ASSERT_EQ(quick.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the pool is not held";
  EXPECT_EQ(quick.get().value(), "quick");
  release.set_value();
  for (auto& w : waiting) {
    ASSERT_EQ(w.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(w.get().value(), "late");
  }
}

// A gate the tasks wait behind, which counts how many are inside at once.
struct Gate {
  // Guards every field below; the one condition variable serves both the tasks held at the gate
  // and the test thread watching the counts, hence notify_all throughout.
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  // `inside` falls again as tasks leave; `most_inside` keeps its peak and `passed` only grows, so
  // both can still be checked after the tasks are gone.
  int inside = 0, most_inside = 0, passed = 0;

  void pass() {
    std::unique_lock lock(mutex);
    // Counts the caller before comparing, so a third task entering beside two others raises the
    // peak to 3.
    most_inside = std::max(most_inside, ++inside);
    changed.notify_all();
    // Waiting gives up the mutex, which lets further tasks enter and be counted while this one is
    // held.
    changed.wait(lock, [&] { return open; });
    --inside;
    ++passed;
    changed.notify_all();
  }
  void release() {
    std::lock_guard lock(mutex);
    // Never set back to false: tasks that get their turn after the release walk straight through.
    open = true;
    changed.notify_all();
  }
  // Whether `check` holds, waiting for it as long as a busy machine may need.
  template <class Check>
  bool wait_until(Check check) {
    std::unique_lock lock(mutex);
    // `check` runs with the mutex held, so it may read the fields directly but must not call the
    // gate's own methods, which would lock again. On timeout the result is what `check` yields
    // then.
    return changed.wait_for(lock, std::chrono::seconds(60), check);
  }
};

TEST(WaitingTasks, AtMostAFewRunAtOnceAndTheRestWaitTheirTurn) {
  // Three turns for twelve tasks; the ten-minute limit keeps the nine that queue from being
  // refused while the gate is closed.
  WaitingTasks tasks(NetworkLimits{{}, 3, std::chrono::minutes(10)});
  Gate gate;
  std::mutex order_mutex;
  std::vector<int> started;
  for (int i = 0; i < 12; ++i) {
    tasks.spawn([&, i] {
      {
        std::lock_guard lock(order_mutex);
        // Noted before the gate, so once three are inside their entries are present, and a fourth
        // task that had started would show as an extra one.
        started.push_back(i);
      }
      gate.pass();
    });
  }
  ASSERT_TRUE(gate.wait_until([&] { return gate.inside == 3; })) << "three tasks start";
  {
    std::lock_guard lock(order_mutex);
    EXPECT_EQ(started.size(), 3u) << "the others wait their turn";
  }
  gate.release();
  ASSERT_TRUE(gate.wait_until([&] { return gate.passed == 12; }));
  EXPECT_EQ(gate.most_inside, 3) << "never more than three at once";
  tasks.stop();
  std::lock_guard lock(order_mutex);
  EXPECT_EQ(started.size(), 12u);
}

TEST(WaitingTasks, ATaskThatGetsNoTurnInTimeIsToldWhyAndNeverRuns) {
  WaitingTasks tasks(NetworkLimits{{}, 1, std::chrono::milliseconds(50)});
  Gate gate;
  tasks.spawn([&] { gate.pass(); });
  // The first task must hold the only turn before the others are queued, or one of them could take
  // it and run.
  ASSERT_TRUE(gate.wait_until([&] { return gate.inside == 1; }));
  std::atomic<int> ran{0};
  std::vector<std::future<std::string>> told;
  for (int i = 0; i < 5; ++i) {
    auto why = std::make_shared<std::promise<std::string>>();
    told.push_back(why->get_future());
    tasks.spawn([&] { ++ran; }, [why](const std::string& text) { why->set_value(text); });
  }
  for (auto& t : told) {
    ASSERT_EQ(t.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "every waiting task hears";
    EXPECT_EQ(t.get(), "network busy: no turn among the 1 network calls that run at once came within 50 ms");
  }
  EXPECT_EQ(tasks.busy_text(), "network busy: no turn among the 1 network calls that run at once came within 50 ms");
  // Opened only after all five have been refused; a turn freed earlier could have gone to one of
  // them.
  gate.release();
  tasks.stop();
  EXPECT_EQ(ran.load(), 0) << "a task told it got no turn never runs";
}

// A task queued while a turn is free has its turn, however late its worker's thread starts:
// with no time at all to wait for a turn, each such task still runs and none is told "busy".
TEST(WaitingTasks, ATaskWithAFreeTurnRunsHoweverLateItsThreadStarts) {
  // Whether the thread starts late is up to the scheduler, so the case is repeated, with a new
  // WaitingTasks whose single turn is free in each round.
  for (int round = 0; round < 50; ++round) {
    WaitingTasks tasks(NetworkLimits{{}, 1, std::chrono::milliseconds(0)});
    auto ran = std::make_shared<std::promise<void>>();
    auto told = std::make_shared<std::atomic<bool>>(false);
    std::future<void> done = ran->get_future();
    tasks.spawn([ran] { ran->set_value(); }, [told](const std::string&) { told->store(true); });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready)
        << "round " << round << ": the task with a free turn never ran (told busy: " << told->load() << ")";
    // Stops before reading `told`, so that a refusal arriving just after the task ran is still
    // noticed.
    tasks.stop();
    EXPECT_FALSE(told->load()) << "round " << round << ": a task that ran was also told it got no turn";
  }
}

TEST(WaitingTasks, ACommandThatGetsNoTurnIsAnsweredWithWhy) {
  fakes::RecordingHost host;
  auto app = fakes::make_app(host, NetworkLimits{{}, 1, std::chrono::milliseconds(50)});  // one call, a short turn
  Gate gate;
  const CommandTable table = {
      {"waits", {}, Runs::Waiting, [&](const CommandArgs&) -> CommandResult {
         gate.pass();
         return json("late");
       }},
  };
  auto send = [&] {
    auto answer = std::make_shared<std::promise<CommandResult>>();
    auto future = answer->get_future();
    route_page_call(table, app->handle(), CommandCall{"waits", json::object(), [answer](CommandResult r) {
                                                         answer->set_value(std::move(r));
                                                       }});
    return future;
  };
  auto first = send();
  ASSERT_TRUE(gate.wait_until([&] { return gate.inside == 1; }));
  auto second = send();
  ASSERT_EQ(second.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  // The refusal reaches the caller as the command's error, through the same callback that would
  // have carried its result.
  EXPECT_EQ(second.get().error(), app->waiting_tasks().busy_text());
  gate.release();
  ASSERT_EQ(first.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_EQ(first.get().value(), "late");
}

TEST(WaitingTasks, StopEndsTransfersThatWaitForever) {
  NYMRA_STANDIN(s);
  s->script("GET", "/silent", json::array({{{"hang", true}}, {{"hang", true}}}));
  WaitingTasks tasks;
  std::atomic<int> ended{0};
  for (int i = 0; i < 2; ++i) {
    tasks.spawn([&] {
      // The client is given the cancel handle of `tasks`, which is how stop() reaches a transfer
      // already under way.
      HttpClient client(HttpSettings{s->ca_file(), tasks.cancel(), {}});
      if (client.send({"GET", s->url() + "/silent", {}, ""}).outcome == HttpAnswer::Outcome::NotSent) ++ended;
    });
  }
  // Stopping sooner could catch a task before its request went out, and no hanging transfer would
  // be tested.
  ASSERT_TRUE(s->wait_for_requests(2)) << "both transfers reach the silent service";
  const auto start = std::chrono::steady_clock::now();
  tasks.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // Read right after stop(), so this also requires that stop() returns only once both tasks have
  // seen their transfer end as NotSent.
  EXPECT_EQ(ended.load(), 2);
}

}  // namespace
}  // namespace nymra
