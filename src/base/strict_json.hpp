#pragma once
// A strict JSON reader for answers from outside: the text must be well-formed UTF-8 holding
// one JSON value followed by nothing but white space (no byte-order mark), nested at most
// 128 levels, numbers within the range of a double ("number out of range" for 1e999).
// Objects keep their members in order, repeated keys included, so that record
// readers can refuse a repeated field. Every message ends with "at line L column C".
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace nymra {

inline constexpr std::size_t kMaxStrictJsonDepth = 128;

struct TextPosition {
  std::size_t line = 1;
  std::size_t column = 0;  // characters of the line read so far
};

struct JsonMember;

struct JsonNode {
  enum class Kind { Null, Bool, Integer, Float, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::string text;  // a string's value after unescaping, or a number as written
  std::vector<JsonNode> items;
  std::vector<JsonMember> members;
  TextPosition start;  // at the value's first character
  TextPosition end;    // just after the value
};

struct JsonMember {
  std::string key;
  TextPosition key_end;
  JsonNode value;
};

Result<JsonNode> parse_strict_json(std::string_view text);

// " at line L column C".
std::string at_text_position(TextPosition position);

// How a value shows in a type message: null, boolean `true`, integer `5`, string "x", sequence, map.
std::string describe_json_value(const JsonNode& node);

// "invalid type: <value>, expected <expectation> at line L column C".
Error invalid_type(const JsonNode& node, std::string_view expectation);

}  // namespace nymra
