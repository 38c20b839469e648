// The hand-over intake: a record is taken on the main thread unless the window's close came
// first; once closed, nothing more is queued for the main thread.
#include <gtest/gtest.h>

#include <deque>
#include <future>
#include <mutex>

#include "app/handover_intake.hpp"

using namespace nymra;

namespace {

// The main thread's queue, run by the test when it chooses.
struct MainQueue {
  std::mutex mutex;
  std::condition_variable queued;
  std::deque<std::function<void()>> work;
  void post(std::function<void()> fn) {
    std::lock_guard lock(mutex);
    work.push_back(std::move(fn));
    queued.notify_all();
  }
  void wait_for_work() {
    std::unique_lock lock(mutex);
    queued.wait(lock, [&] { return !work.empty(); });
  }
  void run_all() {
    std::deque<std::function<void()>> now;
    {
      std::lock_guard lock(mutex);
      now.swap(work);
    }
    for (auto& fn : now) fn();
  }
  std::size_t size() {
    std::lock_guard lock(mutex);
    return work.size();
  }
};

struct IntakeTest : ::testing::Test {
  MainQueue main;
  std::vector<std::string> delivered;  // working directories, on the "main thread"
  std::shared_ptr<HandoverIntake> intake = std::make_shared<HandoverIntake>(
      [this](std::function<void()> fn) { main.post(std::move(fn)); },
      [this](Handover record) { delivered.push_back(record.working_directory); });

  std::future<bool> offer(std::string working_directory) {
    return std::async(std::launch::async, [this, working_directory] {
      return intake->offer(Handover{working_directory, {"nymra"}});
    });
  }
};

}  // namespace

TEST_F(IntakeTest, TakenWhenTheMainThreadGetsToItBeforeTheClose) {
  auto answer = offer("/open");
  main.wait_for_work();
  main.run_all();
  EXPECT_TRUE(answer.get());
  EXPECT_EQ(delivered, std::vector<std::string>{"/open"});
}

TEST_F(IntakeTest, RefusedWhenTheCloseBeginsFirst) {
  // Offered while the window was open, but the close request reached the main thread first.
  auto answer = offer("/racing");
  main.wait_for_work();
  intake->close();
  EXPECT_FALSE(answer.get());
  main.run_all();
  EXPECT_TRUE(delivered.empty());

  // After the close: refused at once, and nothing more is queued for the main thread.
  EXPECT_FALSE(intake->offer(Handover{"/late", {"nymra"}}));
  EXPECT_EQ(main.size(), 0u);
  EXPECT_TRUE(delivered.empty());
}
