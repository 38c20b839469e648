// Commands that wait on a silent service never hold the task pool, and every transfer ends
// when the program stops its waiting tasks.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "app/command_dispatcher.hpp"
#include "app/page_calls.hpp"
#include "app/waiting_tasks.hpp"
#include "standin.hpp"
#include "test_support.hpp"

namespace nymra {
namespace {

using nlohmann::json;

TEST(WaitingTasks, SilentExchangesLeaveThePoolFree) {
  fakes::RecordingHost host;
  auto app = fakes::make_app(host);  // a pool of two workers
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
    auto answer = std::make_shared<std::promise<CommandResult>>();
    auto future = answer->get_future();
    route_page_call(table, app->handle(), CommandCall{name, json::object(), [answer](CommandResult r) {
                                                         answer->set_value(std::move(r));
                                                       }});
    return future;
  };
  std::vector<std::future<CommandResult>> waiting;
  for (int i = 0; i < 6; ++i) waiting.push_back(send("waits"));  // more than the pool has workers
  auto quick = send("quick");
  ASSERT_EQ(quick.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the pool is not held";
  EXPECT_EQ(quick.get().value(), "quick");
  release.set_value();
  for (auto& w : waiting) {
    ASSERT_EQ(w.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(w.get().value(), "late");
  }
}

TEST(WaitingTasks, StopEndsTransfersThatWaitForever) {
  NYMRA_STANDIN(s);
  s->script("GET", "/silent", json::array({{{"hang", true}}, {{"hang", true}}}));
  WaitingTasks tasks;
  std::atomic<int> ended{0};
  for (int i = 0; i < 2; ++i) {
    tasks.spawn([&] {
      HttpClient client(HttpSettings{s->ca_file(), tasks.cancel()});
      if (client.send({"GET", s->url() + "/silent", {}, ""}).outcome == HttpAnswer::Outcome::NotSent) ++ended;
    });
  }
  ASSERT_TRUE(s->wait_for_requests(2)) << "both transfers reach the silent service";
  const auto start = std::chrono::steady_clock::now();
  tasks.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(ended.load(), 2);
}

}  // namespace
}  // namespace nymra
