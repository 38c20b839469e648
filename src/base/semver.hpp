#pragma once
// Semantic versions (MAJOR.MINOR.PATCH, an optional pre-release after "-" and build metadata
// after "+"), read strictly and ordered by their precedence, never as text: 0.10.0 is newer
// than 0.9.0, and 1.0.0-rc.1 comes before 1.0.0.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nymra {

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> prerelease;  // dot-separated identifiers; empty for a release
  std::string build;                    // kept, but no part of the order

  std::string text() const;
};

// Nothing for anything that is not a version: leading zeros, a leading "v", blanks, empty
// identifiers, numbers too large for 64 bits.
std::optional<SemanticVersion> parse_semver(std::string_view text);

// The precedence order; versions that differ only in build metadata are equivalent.
std::weak_ordering compare(const SemanticVersion& a, const SemanticVersion& b);
inline bool is_newer(const SemanticVersion& candidate, const SemanticVersion& current) {
  return compare(candidate, current) == std::weak_ordering::greater;
}

}  // namespace nymra
