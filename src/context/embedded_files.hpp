#pragma once
// The front-end files compiled into the program: each one Brotli stream, found by exact key
// ("/play.html", "/vendor/dice-box/dice-box.es.min.js").
#include <cstddef>
#include <span>
#include <string_view>

namespace nymra {

struct EmbeddedFile {
  std::string_view key;
  const unsigned char* data;   // Brotli-compressed bytes
  std::size_t size;            // compressed size
  std::size_t original_size;   // size once decompressed
};

class FileTable {
 public:
  virtual ~FileTable() = default;
  // Exact, case-sensitive key lookup; nullptr when the key is not in the table.
  virtual const EmbeddedFile* find(std::string_view key) const = 0;
  virtual std::span<const EmbeddedFile> files() const = 0;
};

// The table made from public/ and the dice kit at build time (generated source).
const FileTable& embedded_file_table();

}  // namespace nymra
