#pragma once
// The stored form of a JSON value, reached from text without building a value: compact,
// object keys in byte order at every level, a repeated key keeping its last value, at most
// kMaxJsonDepth nested arrays or objects; strings and numbers written as the JSON value
// type writes them. It is byte for byte compact_json(parse_json_text(text)).
//
// The one-pass reader takes the forms that JSON.stringify and the value type write. Any
// other text (malformed, too deep, escapes written another way, numbers out of range) is
// left to the general reader, which gives the same result or the same error.
#include <optional>
#include <string>
#include <string_view>

#include "base/json_text.hpp"
#include "base/result.hpp"

namespace nymra {

// The stored form of `text`, or nothing when the one-pass reader leaves it to the general one.
std::optional<std::string> stored_json_one_pass(std::string_view text);
// The same into `out`, whose room is reused; false (and `out` unspecified) when the one-pass
// reader leaves the text to the general one.
bool stored_json_one_pass_into(std::string_view text, std::string& out);

// The stored form of `text`; a failure is the general reader's text.
Result<std::string> stored_json_text(std::string_view text);

// True when `text` is already in the stored form (so it reads back as it stands).
bool is_stored_json(std::string_view text);

// The value of text in the stored form, the same as parse_json_text gives, read in one pass
// without the general reader; nothing when the text is not in the stored form.
std::optional<Json> stored_json_value(std::string_view text);

// The end of the JSON value that starts at `at` (white space before it skipped), checked
// for well-formedness (UTF-8 included) but not read; nothing when it is not one value.
std::optional<std::size_t> end_of_json_value(std::string_view text, std::size_t at);

}  // namespace nymra
