#pragma once
// Tasks that wait on the network (the service's exchanges, the updater, the sign-in's deep
// links): they run off the task pool, so that a slow service cannot hold the pool's workers
// and starve the sign-in button or other commands, and at most `calls_at_once` of them run at
// once, each on a thread of its own. The rest wait their turn in the order they came; one that
// gets no turn within `turn_wait` does not run: its `expired` is called instead with
// busy_text(), so that its caller hears why. So a page that asks a silent server a thousand
// times holds a few threads and sockets, not a thousand.
// Destruction cancels every transfer through the shared flag and waits for the threads.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/http_client.hpp"
#include "platform/network_limits.hpp"

namespace nymra {

class WaitingTasks {
 public:
  using Task = std::function<void()>;
  using Expired = std::function<void(const std::string& why)>;

  explicit WaitingTasks(NetworkLimits limits = {});
  ~WaitingTasks();
  WaitingTasks(const WaitingTasks&) = delete;
  WaitingTasks& operator=(const WaitingTasks&) = delete;

  // Runs `task` once a turn is free; `expired` (may be empty) instead when none came in time.
  void spawn(Task task, Expired expired = {});
  // Cancels every transfer and waits for the tasks (not for the calling one): the waiting ones
  // still run, and their transfers fail at once; none expires any more.
  void stop();
  // The flag that the tasks' HTTP clients watch; set when the program quits.
  const TransferCancel& cancel() const { return cancel_; }
  void cancel_transfers() { cancel_->store(true); }
  // "network busy: …", what a task that got no turn in time is told.
  std::string busy_text() const;

  struct Shared;  // the queue and the threads (waiting_tasks.cpp)

 private:
  TransferCancel cancel_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace nymra
