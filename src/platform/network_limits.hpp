#pragma once
// How long the program waits on the network, and how many network calls it makes at once.
// A server that accepts and then stays silent (a hung service, a captive portal) must not hold
// a call, its thread and its socket for ever: every transfer ends once its connection takes
// longer than `connect` (TCP and TLS handshakes) or once it moves slower than
// `stall_bytes_per_second` for `stall_time` (a silent server moves nothing), and at most
// `calls_at_once` network calls run at once; the others wait their turn at most `turn_wait`.
//
// The values: a healthy service connects in well under a second and answers its small JSON
// in one piece, so 15 s of handshake and 30 s without 1 KiB/s are far past any working link
// (a slow mobile one included) and still end a hung call within a minute. Four calls at once
// cover what the page asks together (the packs' manifest, a pack, the update check and a
// sign-in), and a call that waited a whole minute for one of them is told so rather than kept.
// Only the test program shortens them (NYMRA_TEST_* in tests/support/test_program_main.cpp).
#include <chrono>

namespace nymra {

struct TransferLimits {
  std::chrono::milliseconds connect{15'000};
  long stall_bytes_per_second = 1024;
  std::chrono::seconds stall_time{30};
};

struct NetworkLimits {
  TransferLimits transfer;
  unsigned calls_at_once = 4;
  std::chrono::milliseconds turn_wait{60'000};
};

}  // namespace nymra
