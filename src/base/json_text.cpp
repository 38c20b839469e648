#include "base/json_text.hpp"

#include <charconv>
#include <cmath>
#include <vector>

#include "base/json_string_bytes.hpp"
#include "base/lone_surrogates.hpp"
#include "base/utf8.hpp"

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

// The compact text of a value, byte for byte as the value type's own dump() writes it, in
// one walk without its per-character output calls. It stops (false) at what it leaves to
// dump(): a string that is not UTF-8 (dump's error names it) and binary values.
class CompactWriter {
 public:
  enum class Outcome { written, too_deep, not_mine };

  explicit CompactWriter(std::string& out) : out_(out) { out_.clear(); }
  Outcome write(const Json& value) { return write(value, 1); }

 private:
  Outcome write(const Json& value, std::size_t depth) {
    switch (value.type()) {
      case Json::value_t::object: {
        if (depth > kMaxJsonDepth) return Outcome::too_deep;
        out_ += '{';
        bool first = true;
        for (const auto& [key, member] : value.get_ref<const Json::object_t&>()) {
          if (!first) out_ += ',';
          first = false;
          if (!write_string(key)) return Outcome::not_mine;
          out_ += ':';
          if (Outcome written = write(member, depth + 1); written != Outcome::written) return written;
        }
        out_ += '}';
        return Outcome::written;
      }
      case Json::value_t::array: {
        if (depth > kMaxJsonDepth) return Outcome::too_deep;
        out_ += '[';
        bool first = true;
        for (const Json& element : value.get_ref<const Json::array_t&>()) {
          if (!first) out_ += ',';
          first = false;
          if (Outcome written = write(element, depth + 1); written != Outcome::written) return written;
        }
        out_ += ']';
        return Outcome::written;
      }
      case Json::value_t::string:
        return write_string(value.get_ref<const std::string&>()) ? Outcome::written : Outcome::not_mine;
      case Json::value_t::boolean: out_ += value.get<bool>() ? "true" : "false"; return Outcome::written;
      case Json::value_t::null: out_ += "null"; return Outcome::written;
      case Json::value_t::number_integer: write_integer(value.get<std::int64_t>()); return Outcome::written;
      case Json::value_t::number_unsigned: write_integer(value.get<std::uint64_t>()); return Outcome::written;
      case Json::value_t::number_float: write_float(value.get<double>()); return Outcome::written;
      default: return Outcome::not_mine;  // binary, discarded
    }
  }

  template <typename Integer>
  void write_integer(Integer number) {
    char buffer[24];
    out_.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, number).ptr);
  }

  void write_float(double number) {
    if (!std::isfinite(number)) {
      out_ += "null";
      return;
    }
    // The value type's own shortest form (its dump() calls the same function).
    char buffer[64];
    out_.append(buffer, nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, number));
  }

  // Runs of plain bytes go out at once; the escapes are the value type's (short forms, else
  // \u00xx in lower case); other UTF-8 stays as it is.
  bool write_string(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out_ += '"';
    std::size_t plain_from = 0;
    for (std::size_t i = 0; (i = skip_plain_bytes(text, i)) < text.size();) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c >= 0x80) {
        const std::size_t length = utf8_sequence_length(text.substr(i));
        if (length == 0) return false;
        i += length;
        continue;
      }
      out_.append(text, plain_from, i - plain_from);
      switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\b': out_ += "\\b"; break;
        case '\t': out_ += "\\t"; break;
        case '\n': out_ += "\\n"; break;
        case '\f': out_ += "\\f"; break;
        case '\r': out_ += "\\r"; break;
        default: out_ += "\\u00"; out_ += kHex[c >> 4]; out_ += kHex[c & 0xF]; break;
      }
      plain_from = ++i;
    }
    out_.append(text, plain_from);
    out_ += '"';
    return true;
  }

  std::string& out_;
};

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
  // Half a surrogate pair alone is read as U+FFFD, which the value type's reader refuses.
  const std::optional<std::string> mended = replace_lone_surrogate_escapes(text);
  try {
    return Json::parse(mended ? std::string_view(*mended) : text);
  } catch (const nlohmann::json::parse_error& error) {
    const std::size_t index = error.byte > 0 ? error.byte - 1 : 0;
    return fail(description(error) + at_position(text, index));
  } catch (const nlohmann::json::exception& error) {
    return fail(description(error));
  }
}

Json read_json_any_depth(std::string_view text) {
  const std::optional<std::string> mended = replace_lone_surrogate_escapes(text);
  return Json::parse(mended ? std::string_view(*mended) : text, nullptr, false);
}

Status compact_json_into(const Json& value, std::string& out) {
  switch (CompactWriter(out).write(value)) {
    case CompactWriter::Outcome::written: return success();
    case CompactWriter::Outcome::too_deep: return fail(too_deep());
    case CompactWriter::Outcome::not_mine: break;
  }
  if (deeper_than_limit(value)) return fail(too_deep());
  try {
    out = value.dump();
    return success();
  } catch (const nlohmann::json::exception& error) {
    return fail(description(error));
  }
}

Result<std::string> compact_json(const Json& value) {
  std::string text;
  TRY(compact_json_into(value, text));
  return text;
}

}  // namespace nymra
