#pragma once
// A small multi-threaded task runtime: a fixed pool of worker threads that run the task
// commands and the deep-link tasks. Tasks are fire-and-forget; each answers for itself.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace nymra {

class TaskRuntime {
 public:
  explicit TaskRuntime(unsigned workers = 0);  // 0: one per core, at least two
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  void spawn(std::function<void()> task);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace nymra
