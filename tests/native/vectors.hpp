#pragma once
// The public test vectors (Wycheproof, the Ed25519 speccheck cases) are not part of the
// repository: CI puts them beside it in ../shared/vectors/, and NYMRA_VECTORS_DIR names
// another folder. A test without them skips and says where they were looked for.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace nymra::testing {

inline std::filesystem::path vectors_dir() {
  const char* dir = std::getenv("NYMRA_VECTORS_DIR");
  if (dir && *dir) return dir;
  return std::filesystem::path(NYMRA_SOURCE_DIR) / ".." / "shared" / "vectors";
}

inline std::optional<nlohmann::json> read_vectors(const std::string& relative) {
  std::ifstream in(vectors_dir() / relative);
  if (!in) return std::nullopt;
  return nlohmann::json::parse(in);
}

// The skip message of a test whose vectors are missing.
inline std::string vectors_absent(const std::string& relative) {
  return (vectors_dir() / relative).string() +
         " is absent: the vectors are expected in ../shared/vectors/ beside the repository, or in the folder "
         "that NYMRA_VECTORS_DIR names";
}

}  // namespace nymra::testing
