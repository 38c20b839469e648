/*
 * Parses, prints and orders semantic versions. parse_semver cuts the text from the back: build
 * part first, then pre-release, then the three core numbers. Each piece is checked before it is
 * stored, and one bad piece means no version at all. compare relies on those checks, since
 * compare_identifiers takes numeric identifiers to have no leading zeros; a SemanticVersion filled
 * in by hand has to keep that rule.
 */
#include "base/semver.hpp"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace nymra {
namespace {

bool is_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
  });
}

// A numeric part: digits, no leading zero unless it is "0", within 64 bits.
std::optional<std::uint64_t> number(std::string_view s) {
  if (!is_digits(s) || (s.size() > 1 && s.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  // from_chars reports a value above 18446744073709551615 through error, so such a number is
  // refused, not wrapped.
  if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Gives at least one part and keeps empty ones: "a..b" gives "a", "" and "b", so the callers'
// checks can refuse doubled or trailing separators. The parts are views into the caller's text.
std::vector<std::string_view> split(std::string_view s, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = s.find(separator);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

std::weak_ordering compare_identifiers(const std::string& a, const std::string& b) {
  const bool a_numeric = is_digits(a), b_numeric = is_digits(b);
  if (a_numeric && b_numeric) {
    if (a.size() != b.size()) return a.size() <=> b.size();  // no leading zeros: longer is larger
    return a <=> b;
  }
  // A numeric identifier sorts before one with letters or hyphens: 1.0.0-1 precedes 1.0.0-alpha.
  if (a_numeric != b_numeric) return a_numeric ? std::weak_ordering::less : std::weak_ordering::greater;
  return a <=> b;  // ASCII order
}

}  // namespace

std::string SemanticVersion::text() const {
  std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  for (std::size_t i = 0; i < prerelease.size(); ++i) out += (i ? "." : "-") + prerelease[i];
  if (!build.empty()) out += "+" + build;
  return out;
}

std::optional<SemanticVersion> parse_semver(std::string_view text) {
  SemanticVersion v;
  // The build part goes first because it may hold hyphens: in 1.0.0+a-b the hyphen would otherwise
  // start a pre-release.
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    const std::string_view build = text.substr(plus + 1);
    for (auto part : split(build, '.')) {
      if (!is_identifier(part)) return std::nullopt;
    }
    v.build = std::string(build);
    text = text.substr(0, plus);
  }
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    for (auto part : split(text.substr(dash + 1), '.')) {
      // Digits alone must also pass number, so rc.01 is refused, while 0a holds a letter and
      // passes.
      if (!is_identifier(part) || (is_digits(part) && !number(part))) return std::nullopt;
      v.prerelease.emplace_back(part);
    }
    text = text.substr(0, dash);
  }
  const auto core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  const auto major = number(core[0]), minor = number(core[1]), patch = number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

std::weak_ordering compare(const SemanticVersion& a, const SemanticVersion& b) {
  if (auto c = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); c != 0) return c;
  // A pre-release comes before its release.
  if (a.prerelease.empty() && b.prerelease.empty()) return std::weak_ordering::equivalent;
  if (a.prerelease.empty()) return std::weak_ordering::greater;
  if (b.prerelease.empty()) return std::weak_ordering::less;
  const std::size_t shared = std::min(a.prerelease.size(), b.prerelease.size());
  for (std::size_t i = 0; i < shared; ++i) {
    if (auto c = compare_identifiers(a.prerelease[i], b.prerelease[i]); c != 0) return c;
  }
  // The shared identifiers are all equal here, so the longer list is the newer: alpha precedes
  // alpha.1.
  return a.prerelease.size() <=> b.prerelease.size();
}

}  // namespace nymra
