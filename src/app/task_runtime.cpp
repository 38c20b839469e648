#include "app/task_runtime.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>

namespace nymra {

// Shared by the runtime and every worker, so that it outlives a runtime destroyed from a worker.
struct TaskRuntime::Queue {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> tasks;
  bool stopping = false;

  static void work(const std::shared_ptr<Queue>& queue) {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(queue->mutex);
        queue->wake.wait(lock, [&] { return queue->stopping || !queue->tasks.empty(); });
        if (queue->tasks.empty()) return;  // stopping, and every queued task has run
        task = std::move(queue->tasks.front());
        queue->tasks.pop_front();
      }
      try {
        task();
      } catch (const std::exception& e) {
        // A task that throws must not take the worker (or the process) down with it.
        std::fprintf(stderr, "task failed: %s\n", e.what());
      }
      // The task (and what it holds, perhaps the runtime's owner) goes here, on this worker.
      task = nullptr;
    }
  }
};

TaskRuntime::TaskRuntime(unsigned workers) : queue_(std::make_shared<Queue>()) {
  if (workers == 0) workers = std::max(2u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([queue = queue_] { Queue::work(queue); });
}

TaskRuntime::~TaskRuntime() {
  {
    std::lock_guard lock(queue_->mutex);
    queue_->stopping = true;
  }
  queue_->wake.notify_all();
  for (auto& worker : workers_) {
    // A worker cannot join itself: the one running this destructor finishes on its own.
    if (worker.get_id() == std::this_thread::get_id()) {
      worker.detach();
    } else {
      worker.join();
    }
  }
}

void TaskRuntime::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(queue_->mutex);
    queue_->tasks.push_back(std::move(task));
  }
  queue_->wake.notify_one();
}

}  // namespace nymra
