#pragma once
// Tasks that may wait on the network without end (the service's exchanges have no time-out):
// each runs on a thread of its own, so that a service that never answers cannot hold the
// task pool's workers and starve the sign-in button, the deep links or other commands.
// Destruction cancels every transfer through the shared flag and waits for the threads.
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/http_client.hpp"

namespace nymra {

class WaitingTasks {
 public:
  WaitingTasks();
  ~WaitingTasks();
  WaitingTasks(const WaitingTasks&) = delete;
  WaitingTasks& operator=(const WaitingTasks&) = delete;

  void spawn(std::function<void()> task);
  // Cancels every transfer and waits for the tasks (not for the calling one); later tasks
  // still run, and their transfers fail at once.
  void stop();
  // The flag that the tasks' HTTP clients watch; set when the program quits.
  const TransferCancel& cancel() const { return cancel_; }
  void cancel_transfers() { cancel_->store(true); }

 private:
  struct Running {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void reap_finished();  // under mutex_

  TransferCancel cancel_;
  std::mutex mutex_;
  std::vector<Running> running_;
};

}  // namespace nymra
