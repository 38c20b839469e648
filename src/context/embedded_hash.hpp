#pragma once
// The hash behind the embedded file table's perfect-hash lookup. The build-time generator
// (tools/embed_gen) and the program share this header, so both sides place keys alike.
#include <cstdint>
#include <string_view>

namespace nymra::embedded {

// FNV-1a over the key, started from a seed; the seed picks one of a family of hashes.
constexpr std::uint32_t hash_key(std::string_view key, std::uint32_t seed) {
  std::uint32_t h = 2166136261u ^ (seed * 16777619u);
  for (unsigned char c : key) {
    h ^= c;
    h *= 16777619u;
  }
  // Final mix so that nearby seeds give unrelated slots.
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  return h;
}

// First level: which bucket a key belongs to. Second level: the bucket's seed places it.
constexpr std::uint32_t bucket_of(std::string_view key, std::uint32_t bucket_count) {
  return hash_key(key, 0) % bucket_count;
}
constexpr std::uint32_t slot_of(std::string_view key, std::uint32_t seed, std::uint32_t slot_count) {
  return hash_key(key, seed) % slot_count;
}

}  // namespace nymra::embedded
