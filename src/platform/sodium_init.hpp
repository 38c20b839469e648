#pragma once
namespace nymra {
// Makes libsodium ready (once per process; safe from any thread).
void ensure_sodium();
}  // namespace nymra
