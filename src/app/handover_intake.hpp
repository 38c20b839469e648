#pragma once
// Where the hand-overs of later starts meet the window's close. The listener thread offers
// each record; the main thread decides, in order with everything else it does, whether the
// record is taken (the window gets it) or refused because the close has begun. So a start
// made while the window is closing is never swallowed by an instance that is going away:
// it is refused, and the later start opens a window of its own once this one is gone.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "base/handover.hpp"

namespace nymra {

class HandoverIntake : public std::enable_shared_from_this<HandoverIntake> {
 public:
  using RunOnMain = std::function<void(std::function<void()>)>;
  using Deliver = std::function<void(Handover)>;  // runs on the main thread

  HandoverIntake(RunOnMain run_on_main, Deliver deliver);

  // Listener thread: answers once the main thread has taken the record (true) or the
  // intake has closed first (false).
  bool offer(Handover record);

  // Main thread, when the close begins (and once more when the loop has ended): nothing is
  // taken from now on, and offers still waiting are refused. After it returns, no offer
  // queues work on the main thread any more.
  void close();

 private:
  enum class Verdict { waiting, taken, refused };

  RunOnMain run_on_main_;
  Deliver deliver_;
  std::mutex mutex_;
  std::condition_variable decided_;
  bool closed_ = false;
};

}  // namespace nymra
