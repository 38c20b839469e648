#include "app/waiting_tasks.hpp"

#include <cstdio>
#include <exception>

namespace nymra {

WaitingTasks::WaitingTasks() : cancel_(std::make_shared<std::atomic<bool>>(false)) {}

WaitingTasks::~WaitingTasks() { stop(); }

void WaitingTasks::stop() {
  cancel_transfers();
  std::vector<Running> running;
  {
    std::lock_guard lock(mutex_);
    running.swap(running_);
  }
  for (auto& task : running) {
    // The last holder of the application may be one of these tasks: it cannot wait for itself.
    if (task.thread.get_id() == std::this_thread::get_id()) {
      task.thread.detach();
    } else {
      task.thread.join();
    }
  }
}

void WaitingTasks::reap_finished() {
  for (auto it = running_.begin(); it != running_.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = running_.erase(it);
    } else {
      ++it;
    }
  }
}

void WaitingTasks::spawn(std::function<void()> task) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard lock(mutex_);
  reap_finished();
  running_.push_back({std::thread([task = std::move(task), done] {
                        try {
                          task();
                        } catch (const std::exception& e) {
                          std::fprintf(stderr, "task failed: %s\n", e.what());
                        }
                        done->store(true);
                      }),
                      done});
}

}  // namespace nymra
