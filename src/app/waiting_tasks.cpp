#include "app/waiting_tasks.hpp"

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace nymra {
namespace {

using Clock = std::chrono::steady_clock;

struct Queued {
  WaitingTasks::Task task;
  WaitingTasks::Expired expired;
  Clock::time_point deadline;
};

struct Thread {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> done;
};

void run_guarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "task failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "task failed\n");
  }
}

}  // namespace

// What the threads share with the owner: they hold it too, so that the owner may go away on
// one of them (the last holder of the application can be a task).
struct WaitingTasks::Shared {
  NetworkLimits limits;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Queued> queue;  // in order of arrival, so also of deadline
  unsigned workers = 0;      // threads taking tasks from the queue
  unsigned running = 0;      // of those, the ones running a task
  bool keeper = false;       // the thread that expires tasks past their turn runs
  bool stopping = false;     // the program quits: nothing expires, the queue is run out
  std::vector<Thread> threads;

  // Under the mutex: joins the threads that have ended (each ends right after marking it).
  void reap() {
    for (auto it = threads.begin(); it != threads.end();) {
      if (it->done->load()) {
        it->thread.join();
        it = threads.erase(it);
      } else {
        ++it;
      }
    }
  }

  template <class Body>
  void start(Body body) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    threads.push_back({std::thread(std::move(body), done), done});
  }
};

namespace {

std::string busy_text_of(const NetworkLimits& limits) {
  return "network busy: no turn among the " + std::to_string(limits.calls_at_once) +
         " network calls that run at once came within " + std::to_string(limits.turn_wait.count()) + " ms";
}

// A worker: runs queued tasks until none is left, then ends.
void work(const std::shared_ptr<WaitingTasks::Shared>& s, const std::shared_ptr<std::atomic<bool>>& done) {
  for (;;) {
    Queued next;  // let go of outside the lock: its captures may hold the owner
    {
      std::lock_guard lock(s->mutex);
      if (s->queue.empty()) {
        --s->workers;
        done->store(true);
        s->changed.notify_all();
        return;
      }
      next = std::move(s->queue.front());
      s->queue.pop_front();
      ++s->running;
      s->changed.notify_all();
    }
    run_guarded(next.task);
    next = Queued{};
    std::lock_guard lock(s->mutex);
    --s->running;
  }
}

// The keeper: hands each task whose turn has not come by its deadline to its `expired`.
void keep(const std::shared_ptr<WaitingTasks::Shared>& s, const std::shared_ptr<std::atomic<bool>>& done) {
  const std::string why = busy_text_of(s->limits);
  std::unique_lock lock(s->mutex);
  while (!s->stopping) {
    // The first tasks of the queue are those of workers that have started but not yet taken
    // one (a thread may start late on a busy machine): their turn has come, so they never
    // expire. Only the tasks behind them wait for a turn.
    const std::size_t turned = s->workers - s->running;
    if (s->queue.size() <= turned) {
      s->changed.wait(lock);
      continue;
    }
    const Clock::time_point first = s->queue[turned].deadline;
    if (Clock::now() < first) {
      s->changed.wait_until(lock, first);
      continue;
    }
    std::vector<Queued> late;
    while (s->queue.size() > turned && s->queue[turned].deadline <= Clock::now()) {
      late.push_back(std::move(s->queue[turned]));
      s->queue.erase(s->queue.begin() + static_cast<std::ptrdiff_t>(turned));
    }
    lock.unlock();
    for (auto& task : late) {
      if (task.expired) run_guarded([&] { task.expired(why); });
    }
    late.clear();
    lock.lock();
  }
  s->keeper = false;
  done->store(true);
}

}  // namespace

WaitingTasks::WaitingTasks(NetworkLimits limits)
    : cancel_(std::make_shared<std::atomic<bool>>(false)), shared_(std::make_shared<Shared>()) {
  shared_->limits = limits;
  if (shared_->limits.calls_at_once == 0) shared_->limits.calls_at_once = 1;
}

WaitingTasks::~WaitingTasks() { stop(); }

std::string WaitingTasks::busy_text() const { return busy_text_of(shared_->limits); }

void WaitingTasks::spawn(Task task, Expired expired) {
  const std::shared_ptr<Shared>& s = shared_;
  std::lock_guard lock(s->mutex);
  s->reap();
  s->queue.push_back({std::move(task), std::move(expired), Clock::now() + s->limits.turn_wait});
  // A thread the system refuses leaves the task queued: a running worker takes it, or the keeper
  // tells it, or the next call starts one. Each start is tried on its own, so a refused worker
  // does not keep the keeper from starting (nor the other way round).
  const auto started = [&s](auto body) {
    try {
      s->start(std::move(body));
      return true;
    } catch (const std::system_error& e) {
      std::fprintf(stderr, "network call: no thread for it yet: %s\n", e.what());
      return false;
    }
  };
  if (s->workers < s->limits.calls_at_once &&
      started([s](std::shared_ptr<std::atomic<bool>> done) { work(s, done); })) {
    ++s->workers;
  }
  if (!s->keeper && !s->stopping && started([s](std::shared_ptr<std::atomic<bool>> done) { keep(s, done); })) {
    s->keeper = true;
  }
  s->changed.notify_all();
}

void WaitingTasks::stop() {
  cancel_transfers();
  const std::shared_ptr<Shared> s = shared_;
  std::vector<Thread> threads;
  {
    std::lock_guard lock(s->mutex);
    s->stopping = true;
    s->changed.notify_all();
    threads.swap(s->threads);
  }
  for (auto& t : threads) {
    // The last holder of the application may be one of these threads: it cannot wait for itself.
    if (t.thread.get_id() == std::this_thread::get_id()) {
      t.thread.detach();
    } else {
      t.thread.join();
    }
  }
}

}  // namespace nymra
