#include "app/handover_intake.hpp"

namespace nymra {

HandoverIntake::HandoverIntake(RunOnMain run_on_main, Deliver deliver)
    : run_on_main_(std::move(run_on_main)), deliver_(std::move(deliver)) {}

bool HandoverIntake::offer(Handover record) {
  auto verdict = std::make_shared<Verdict>(Verdict::waiting);
  std::unique_lock lock(mutex_);
  if (closed_) return false;
  // Queued under the lock, so that once close() has returned nothing reaches the main
  // thread any more.
  run_on_main_([self = shared_from_this(), verdict, record = std::move(record)]() mutable {
    {
      std::lock_guard decided(self->mutex_);
      if (*verdict != Verdict::waiting) return;  // refused by a close that came first
      *verdict = self->closed_ ? Verdict::refused : Verdict::taken;
    }
    self->decided_.notify_all();
    if (*verdict == Verdict::taken) self->deliver_(std::move(record));
  });
  decided_.wait(lock, [&] { return *verdict != Verdict::waiting || closed_; });
  if (*verdict == Verdict::waiting) *verdict = Verdict::refused;
  return *verdict == Verdict::taken;
}

void HandoverIntake::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  decided_.notify_all();
}

}  // namespace nymra
