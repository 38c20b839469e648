#pragma once
// JSON text in the one form the store reads and writes: compact, object keys in byte order
// (the map-ordered object type), a repeated key keeps its last value, at most 128 nested
// arrays or objects, and nothing but white space after the value.
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace nymra {

using Json = nlohmann::json;

inline constexpr std::size_t kMaxJsonDepth = 128;

// Parses one JSON value. A failure's text describes the fault and ends with
// "at line L column C" where the position is known. A leading byte-order mark is refused; a
// \u escape of half a surrogate pair alone is read as U+FFFD (base/lone_surrogates.hpp).
Result<Json> parse_json_text(std::string_view text);

// The value of well-formed text however deep it is nested (the writer refuses what the reader
// would not take back), a lone surrogate escape read as U+FFFD; discarded when malformed.
Json read_json_any_depth(std::string_view text);

// The compact text of a value; refuses values nested deeper than the reader accepts, so
// that nothing is written that could not be read back.
Result<std::string> compact_json(const Json& value);
// The same into `out` (replacing what it held), whose room is reused.
Status compact_json_into(const Json& value, std::string& out);

}  // namespace nymra
