#pragma once
// The state value of a desktop sign-in in progress: empty at start, replaced when a sign-in
// starts, taken out by its completion. Shared between the main thread and task threads.
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace nymra {

class PendingState {
 public:
  void replace(std::string value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }
  std::optional<std::string> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(value_, std::nullopt);
  }
  std::optional<std::string> peek() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  // Runs `fn` on the value under the lock (for check-then-take without a gap).
  template <class Fn>
  auto with_lock(Fn&& fn) {
    std::lock_guard lock(mutex_);
    return fn(value_);
  }

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> value_;
};

}  // namespace nymra
