#pragma once
// Reading a record (a fixed set of named fields) out of strict JSON: keys match exactly, keys
// the record does not list are ignored, a listed key given twice fails, the first missing
// required field (in the record's order) is named, and a value of the wrong type fails. A
// record may also be written as an array of its field values in the record's order.
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "base/strict_json.hpp"

namespace nymra {

enum class FieldKind { String, Bool, Any, Array };

struct FieldSpec {
  std::string_view name;
  FieldKind kind;
  bool required = true;
};

struct RecordSpec {
  std::string_view name;  // the expectation, e.g. "struct Manifest"
  std::vector<FieldSpec> fields;
};

// The value of each field in the record's order, checked for its kind; null where an
// optional field is absent. The pointers point into `node`.
Result<std::vector<const JsonNode*>> read_record(const JsonNode& node, const RecordSpec& spec);

// An object whose every value is a string, read as pairs in order (a repeated key keeps its
// last value when looked up with `last_value`).
Result<std::vector<std::pair<std::string, std::string>>> read_string_map(const JsonNode& node);
const std::string* last_value(const std::vector<std::pair<std::string, std::string>>& pairs, std::string_view key);

}  // namespace nymra
