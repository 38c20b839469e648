/*
 * Checks an id byte by byte; with no "/" or "." allowed, it cannot lead to another folder.
 */
#include "store/character_id.hpp"

namespace nymra {
namespace {

// Spelled-out ranges, unlike isalnum, do not depend on the locale.
bool allowed(char c) {
  return c == '-' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

Result<std::string> validate_character_id(std::string_view id) {
  if (id.empty()) return fail("empty id");
  if (id.size() > kMaxCharacterIdLength) return fail("id too long");
  for (char c : id) {
    if (!allowed(c)) return fail("invalid id (only a-zA-Z0-9_-)");
  }
  return std::string(id);
}

}  // namespace nymra
