#pragma once
// One thread that runs posted jobs one after another, in the order they were posted. The
// page bridge reads the page's messages and runs the store's commands on it, so that the
// main loop never waits on a parse, a seal or a flush to the disk, while those commands
// still never overlap. Stopping (or destroying) it runs what is queued, then ends the thread.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace nymra {

class SerialWorker {
 public:
  SerialWorker();
  ~SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  // Thread-safe. A job posted after stop() is dropped.
  void post(std::function<void()> job);
  void stop();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;  // last: starts once the rest exists
};

}  // namespace nymra
