#include "context/perfect_hash_table.hpp"

#include "context/embedded_hash.hpp"

namespace nymra {

const EmbeddedFile* PerfectHashTable::find(std::string_view key) const {
  const auto n = static_cast<std::uint32_t>(slots_.size());
  if (n == 0) return nullptr;
  const std::uint32_t seed = seeds_[embedded::bucket_of(key, n)];
  const std::uint32_t index = slots_[embedded::slot_of(key, seed, n)];
  if (index >= files_.size()) return nullptr;
  const EmbeddedFile& file = files_[index];
  return file.key == key ? &file : nullptr;  // a key outside the set lands on some slot: compare
}

}  // namespace nymra
