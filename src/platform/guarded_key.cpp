#include "platform/guarded_key.hpp"

#include <sodium.h>

#include <new>

namespace nymra {

GuardedKey::GuardedKey() {
  if (sodium_init() < 0) return;
  void* memory = sodium_malloc(sizeof(sealed::Key));
  if (!memory) return;  // then the key is fetched for every use, as without a cache
  key_ = new (memory) sealed::Key{};
  sodium_mprotect_noaccess(key_);
}

GuardedKey::~GuardedKey() {
  if (key_) sodium_free(key_);  // wipes the bytes before it gives the pages back
}

bool GuardedKey::holds() {
  std::lock_guard lock(mutex_);
  return held_;
}

void GuardedKey::keep(const sealed::Key& key) {
  std::lock_guard lock(mutex_);
  if (!key_) return;
  sodium_mprotect_readwrite(key_);
  *key_ = key;
  sodium_mprotect_noaccess(key_);
  held_ = true;
}

bool GuardedKey::use(const std::function<void(const sealed::Key&)>& use) {
  std::lock_guard lock(mutex_);
  if (!held_) return false;
  sodium_mprotect_readonly(key_);
  use(*key_);
  sodium_mprotect_noaccess(key_);
  return true;
}

}  // namespace nymra
