#include "base/json_text.hpp"

#include <vector>

namespace nymra {
namespace {

std::string at_position(std::string_view text, std::size_t index) {
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < index && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return " at line " + std::to_string(line) + " column " + std::to_string(index - line_start + 1);
}

std::string too_deep() { return "nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels"; }

// Finds the bracket that opens the 129th level, outside strings. The reader itself has no
// depth limit, so the text is checked before it is parsed.
std::size_t find_too_deep(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::string_view::npos;
}

// nlohmann's messages begin with "[json.exception.<kind>.<id>] " and, for parse errors,
// "parse error at line L, column C: "; keep the description only.
std::string description(const nlohmann::json::exception& error) {
  std::string_view what = error.what();
  if (auto close = what.find("] "); close != std::string_view::npos) what.remove_prefix(close + 2);
  if (what.starts_with("parse error")) {
    if (auto colon = what.find(": "); colon != std::string_view::npos) what.remove_prefix(colon + 2);
  }
  return std::string(what);
}

bool deeper_than_limit(const Json& value) {
  // Iterative walk: a value built in memory may be nested arbitrarily deep.
  std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 1}};
  while (!pending.empty()) {
    auto [node, depth] = pending.back();
    pending.pop_back();
    if (!node->is_structured()) continue;
    if (depth > kMaxJsonDepth) return true;
    for (const Json& child : *node) pending.emplace_back(&child, depth + 1);
  }
  return false;
}

}  // namespace

Result<Json> parse_json_text(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) return fail("unexpected byte-order mark" + at_position(text, 0));
  // The reader takes a NUL byte for the end of the input and would ignore what follows it.
  // No JSON text holds one (inside strings it must be escaped), so it is refused wherever it
  // stands, after a complete value with the text for any other byte there.
  if (std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    const bool after_value = Json::accept(text.substr(0, nul));
    return fail(std::string("syntax error while parsing value - unexpected NUL byte") +
                (after_value ? "; expected end of input" : "") + at_position(text, nul));
  }
  if (std::size_t deep = find_too_deep(text); deep != std::string_view::npos) {
    return fail(too_deep() + at_position(text, deep));
  }
  try {
    return Json::parse(text);
  } catch (const nlohmann::json::parse_error& error) {
    const std::size_t index = error.byte > 0 ? error.byte - 1 : 0;
    return fail(description(error) + at_position(text, index));
  } catch (const nlohmann::json::exception& error) {
    return fail(description(error));
  }
}

Result<std::string> compact_json(const Json& value) {
  if (deeper_than_limit(value)) return fail(too_deep());
  try {
    return value.dump();
  } catch (const nlohmann::json::exception& error) {
    return fail(description(error));
  }
}

}  // namespace nymra
