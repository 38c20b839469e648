#pragma once
// The data-protection key kept for the life of the process, so that a save or a load does
// not ask the keyring each time: in memory from libsodium's guarded allocation (locked
// against swapping, guard pages around it, no access between uses), wiped when it is freed,
// at the latest when the process ends.
#include <functional>
#include <mutex>

#include "platform/sealed_blob.hpp"

namespace nymra {

class GuardedKey {
 public:
  GuardedKey();
  ~GuardedKey();
  GuardedKey(const GuardedKey&) = delete;
  GuardedKey& operator=(const GuardedKey&) = delete;

  // False when nothing is kept (none yet, or no guarded memory could be had).
  bool holds();
  void keep(const sealed::Key& key);

  // Runs `use` with the kept key readable; false without running it when none is kept.
  bool use(const std::function<void(const sealed::Key&)>& use);

 private:
  std::mutex mutex_;
  sealed::Key* key_ = nullptr;  // in guarded memory, no access outside use() and keep()
  bool held_ = false;
};

}  // namespace nymra
