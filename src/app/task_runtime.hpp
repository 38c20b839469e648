#pragma once
// A small multi-threaded task runtime: a fixed pool of worker threads that run the task
// commands and the deep-link tasks. Tasks are fire-and-forget; each answers for itself.
//
// The runtime may be destroyed from one of its own workers (a task that drops the last
// handle of the application that owns the runtime): that worker is then let go instead of
// joined, and finishes with the queue, which it shares with the others, once its task returns.
#include <functional>
#include <memory>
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
  struct Queue;
  std::shared_ptr<Queue> queue_;
  std::vector<std::thread> workers_;
};

}  // namespace nymra
