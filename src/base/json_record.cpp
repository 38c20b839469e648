/*
 * Matches a parsed JSON node against a list of expected fields and hands back pointers into that
 * node, so the node must outlive them. An array is matched by position and an object by key, both
 * through the same kind check, and the first fault met ends the read with its error text. String
 * maps take a separate path that copies keys and values into pairs.
 */
#include "base/json_record.hpp"

#include <string>

namespace nymra {
namespace {

Status check_kind(const JsonNode& value, FieldKind kind) {
  switch (kind) {
    case FieldKind::String:
      if (value.kind != JsonNode::Kind::String) return invalid_type(value, "a string");
      break;
    case FieldKind::Bool:
      if (value.kind != JsonNode::Kind::Bool) return invalid_type(value, "a boolean");
      break;
    case FieldKind::Array:
      if (value.kind != JsonNode::Kind::Array) return invalid_type(value, "a sequence");
      break;
    case FieldKind::Any: break;
  }
  return success();
}

std::string elements(std::size_t count) { return std::to_string(count) + (count == 1 ? " element" : " elements"); }

// An optional field past the array's end stays null; a required one fails, so two items for three
// required fields give "invalid length 2" and "3 elements".
Result<std::vector<const JsonNode*>> read_from_array(const JsonNode& node, const RecordSpec& spec) {
  std::vector<const JsonNode*> found(spec.fields.size(), nullptr);
  for (std::size_t i = 0; i < spec.fields.size(); ++i) {
    if (i >= node.items.size()) {
      if (!spec.fields[i].required) continue;
      return fail("invalid length " + std::to_string(node.items.size()) + ", expected " + std::string(spec.name) +
                  " with " + elements(spec.fields.size()) + at_text_position(node.end));
    }
    TRY(check_kind(node.items[i], spec.fields[i].kind));
    found[i] = &node.items[i];
  }
  // Surplus items are looked at only after the listed ones have passed their kind check, so a
  // wrong type is reported first.
  if (node.items.size() > spec.fields.size()) {
    return fail("invalid length " + std::to_string(node.items.size()) + ", expected fewer elements in array" +
                at_text_position(node.end));
  }
  return found;
}

}  // namespace

Result<std::vector<const JsonNode*>> read_record(const JsonNode& node, const RecordSpec& spec) {
  if (node.kind == JsonNode::Kind::Array) return read_from_array(node, spec);
  if (node.kind != JsonNode::Kind::Object) return fail(invalid_type(node, spec.name).text);

  std::vector<const JsonNode*> found(spec.fields.size(), nullptr);
  // In the order of the text, as a streaming reader meets them.
  for (const JsonMember& member : node.members) {
    for (std::size_t i = 0; i < spec.fields.size(); ++i) {
      if (member.key != spec.fields[i].name) continue;
      // A filled slot marks the key as seen, since it holds the member's address even for a JSON
      // null.
      if (found[i]) return fail("duplicate field `" + member.key + "`" + at_text_position(member.key_end));
      TRY(check_kind(member.value, spec.fields[i].kind));
      found[i] = &member.value;
    }
  }
  // Runs once the whole object is read, so a duplicate or a wrong type is reported ahead of a
  // missing field.
  for (std::size_t i = 0; i < spec.fields.size(); ++i) {
    if (!found[i] && spec.fields[i].required) {
      return fail("missing field `" + std::string(spec.fields[i].name) + "`" + at_text_position(node.end));
    }
  }
  return found;
}

Result<std::vector<std::pair<std::string, std::string>>> read_string_map(const JsonNode& node) {
  if (node.kind != JsonNode::Kind::Object) return fail(invalid_type(node, "a map").text);
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const JsonMember& member : node.members) {
    if (member.value.kind != JsonNode::Kind::String) return fail(invalid_type(member.value, "a string").text);
    pairs.emplace_back(member.key, member.value.text);
  }
  return pairs;
}

// The pointer leads into `pairs`, so it is good only while that vector lives unchanged.
const std::string* last_value(const std::vector<std::pair<std::string, std::string>>& pairs, std::string_view key) {
  for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) {
    if (it->first == key) return &it->second;
  }
  return nullptr;
}

}  // namespace nymra
