#pragma once
// Constant-time exact-key lookup over a fixed key set laid out by tools/embed_gen.
#include <cstdint>
#include <span>

#include "context/embedded_files.hpp"

namespace nymra {

class PerfectHashTable final : public FileTable {
 public:
  PerfectHashTable(std::span<const EmbeddedFile> files, std::span<const std::uint32_t> seeds,
                   std::span<const std::uint32_t> slots)
      : files_(files), seeds_(seeds), slots_(slots) {}

  const EmbeddedFile* find(std::string_view key) const override;
  std::span<const EmbeddedFile> files() const override { return files_; }

 private:
  std::span<const EmbeddedFile> files_;
  std::span<const std::uint32_t> seeds_;
  std::span<const std::uint32_t> slots_;
};

}  // namespace nymra
