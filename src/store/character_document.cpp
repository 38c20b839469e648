#include "store/character_document.hpp"

namespace nymra {
namespace {

std::string kind_of(const Json& value) {
  switch (value.type()) {
    case Json::value_t::array: return "an array";
    case Json::value_t::string: return "a text";
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    default: return "a number";
  }
}

}  // namespace

Status check_character_document(const Json& value) {
  if (value.is_object()) return success();
  return fail("a character document is a JSON object, not " + kind_of(value));
}

Status check_character_document_text(std::string_view json_text) {
  const std::size_t first = json_text.find_first_not_of(" \t\n\r");
  if (first != std::string_view::npos && json_text[first] == '{') return success();
  // Not an object, or not JSON at all: only a well-formed value is named by its kind.
  const Json value = read_json_any_depth(json_text);
  if (value.is_discarded()) return success();
  return check_character_document(value);
}

}  // namespace nymra
