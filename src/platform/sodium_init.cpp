#include "platform/sodium_init.hpp"

#include <sodium.h>

#include <cstdio>
#include <cstdlib>

namespace nymra {

void ensure_sodium() {
  static const bool ready = [] {
    if (sodium_init() < 0) {
      std::fprintf(stderr, "libsodium could not be initialised\n");
      std::abort();  // no randomness or signatures can be trusted without it
    }
    return true;
  }();
  (void)ready;
}

}  // namespace nymra
