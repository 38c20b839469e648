// The task runtime: every queued task runs, and the runtime may be destroyed from one of its
// own workers (a task holding the last handle of the application that owns the runtime).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "app/task_runtime.hpp"
#include "test_support.hpp"

namespace nymra {
namespace {

TEST(TaskRuntime, DestroyedFromItsOwnWorkerEndsCleanly) {
  for (int round = 0; round < 50; ++round) {
    auto runtime = std::make_shared<TaskRuntime>(2);
    std::promise<std::thread::id> destroyed_on;
    auto done = destroyed_on.get_future();
    std::atomic<int> ran{0};
    for (int i = 0; i < 4; ++i) runtime->spawn([&ran] { ++ran; });
    // The last owner travels into a task: the runtime goes away on its worker.
    runtime->spawn([owner = std::move(runtime), &destroyed_on]() mutable {
      owner.reset();
      destroyed_on.set_value(std::this_thread::get_id());
    });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "round " << round;
    EXPECT_NE(done.get(), std::this_thread::get_id());
    EXPECT_EQ(ran.load(), 4);
  }
}

TEST(TaskRuntime, ApplicationReleasedByItsLastTaskGoesOnThatWorker) {
  fakes::RecordingHost host;
  for (int round = 0; round < 50; ++round) {
    std::promise<void> finished;
    auto done = finished.get_future();
    {
      auto app = fakes::make_app(host);
      AppHandle handle = app->handle();
      app.reset();
      // The task holds the only handle; dropping it destroys the application and its runtime.
      handle.runtime().spawn([handle = std::move(handle), &finished]() mutable {
        { AppHandle last = std::move(handle); }
        finished.set_value();
      });
    }
    ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "round " << round;
  }
}

}  // namespace
}  // namespace nymra
