/*
 * Reads JSON text into a tree of JsonNode by recursive descent, noting where values start and end,
 * and words its errors with line and column. parse_strict_json runs one Reader per call: document
 * calls value, which picks a method by the first character, and array and object call value again
 * for their children, one level deeper. The methods share the cursor at_ and the position pos_,
 * which advance moves together; moving at_ in another way would make later positions wrong.
 * describe_json_value and invalid_type turn a finished node into the text of a type error.
 */
#include "base/strict_json.hpp"

#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>

#include "base/utf8.hpp"

namespace nymra {
namespace {

// Numbers are read the same whatever locale the program runs in.
locale_t c_locale() {
  // Made once, on the first call, and kept for the life of the program, so number does not create
  // a locale for each token.
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return locale;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  Result<JsonNode> document() {
    skip_space();
    JsonNode root;
    TRY(value(root, 1));
    skip_space();
    if (at_ < text_.size()) return error("trailing characters", 1);
    return root;
  }

 private:
  // Moves past one byte, counting lines and characters (continuation bytes add none).
  void advance() {
    const unsigned char c = static_cast<unsigned char>(text_[at_++]);
    if (c == '\n') {
      ++pos_.line;
      // The column is the number of characters already read on this line, so it is 0 until the
      // first one is consumed.
      pos_.column = 0;
    } else if ((c & 0xC0) != 0x80) {
      ++pos_.column;
    }
  }
  bool done() const { return at_ >= text_.size(); }
  char peek() const { return text_[at_]; }

  // `ahead`: the fault is at the next character, which counts as read for its position.
  Error error(std::string_view what, std::size_t ahead = 0) const {
    TextPosition where = pos_;
    if (ahead && !done()) where.column += 1;
    return fail(std::string(what) + at_text_position(where));
  }

  void skip_space() {
    while (!done() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) advance();
  }

  // Callers skip white space first, so the cursor is on the value's first character or at the end
  // of the text.
  Status value(JsonNode& node, std::size_t depth) {
    if (done()) return error("EOF while parsing a value");
    node.start = pos_;
    // pos_ still stands before the first character, hence the one added; node.end needs no such
    // step, as pos_ then counts the last character read. A true in columns 5 to 8 gets start 5 and
    // end 8.
    node.start.column += 1;
    Status read = success();
    switch (peek()) {
      case 'n': read = literal("null", node, JsonNode::Kind::Null, false); break;
      case 't': read = literal("true", node, JsonNode::Kind::Bool, true); break;
      case 'f': read = literal("false", node, JsonNode::Kind::Bool, false); break;
      case '"':
        node.kind = JsonNode::Kind::String;
        read = string(node.text);
        break;
      case '[': read = array(node, depth); break;
      case '{': read = object(node, depth); break;
      default:
        if (peek() == '-' || (peek() >= '0' && peek() <= '9')) {
          read = number(node);
        } else {
          return error("expected value", 1);
        }
    }
    node.end = pos_;
    return read;
  }

  // Checks only the letters of the word. In nullx the x is left for the caller, which refuses it
  // as trailing characters or a missing separator.
  Status literal(std::string_view word, JsonNode& node, JsonNode::Kind kind, bool truth) {
    for (char expected : word) {
      if (done()) return error("EOF while parsing a value");
      if (peek() != expected) return error("expected ident", 1);
      advance();
    }
    node.kind = kind;
    node.boolean = truth;
    return success();
  }

  // Expects the cursor on a minus sign or a digit, as value ensures. The grammar is checked by
  // hand first, because strtod_l alone would also take forms such as hex or inf.
  Status number(JsonNode& node) {
    const std::size_t begin = at_;
    auto digits = [this] {
      std::size_t count = 0;
      while (!done() && peek() >= '0' && peek() <= '9') advance(), ++count;
      return count;
    };
    bool integer = true;
    if (peek() == '-') advance();
    if (done()) return error("EOF while parsing a value");
    if (peek() == '0') {
      advance();
      if (!done() && peek() >= '0' && peek() <= '9') return error("invalid number", 1);
    } else if (digits() == 0) {
      return error("invalid number", 1);
    }
    if (!done() && peek() == '.') {
      integer = false;
      advance();
      if (digits() == 0) return error(done() ? "EOF while parsing a value" : "invalid number", 1);
    }
    if (!done() && (peek() == 'e' || peek() == 'E')) {
      integer = false;
      advance();
      if (!done() && (peek() == '+' || peek() == '-')) advance();
      if (digits() == 0) return error(done() ? "EOF while parsing a value" : "invalid number", 1);
    }
    // The kind follows the spelling, not the value: 1.0 and 1e2 are Float although both are whole.
    node.kind = integer ? JsonNode::Kind::Integer : JsonNode::Kind::Float;
    // The token is kept as written, so a long integer loses no digits. The copy also gives
    // strtod_l the terminating null that a string_view does not promise.
    node.text.assign(text_.substr(begin, at_ - begin));
    // A number beyond the range of a double (1e999) is no value a reader downstream can hold.
    if (std::isinf(strtod_l(node.text.c_str(), nullptr, c_locale()))) return error("number out of range");
    return success();
  }

  Result<std::uint32_t> hex4() {
    std::uint32_t unit = 0;
    for (int i = 0; i < 4; ++i) {
      if (done()) return error("EOF while parsing a string");
      const char c = peek();
      int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (digit < 0) return error("invalid escape", 1);
      // Each digit shifts the earlier ones up by four bits: 00e9 ends as 14 * 16 + 9 = 233, or
      // U+00E9.
      unit = unit * 16 + static_cast<std::uint32_t>(digit);
      advance();
    }
    return unit;
  }

  // Expects a code point that is no surrogate, which escape sees to. U+00E9 takes the two-byte
  // branch: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
  static void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  Status escape(std::string& out) {
    advance();  // the backslash
    if (done()) return error("EOF while parsing a string");
    const char c = peek();
    switch (c) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        advance();
        std::uint32_t cp = TRY(hex4());
        if (cp >= 0xDC00 && cp <= 0xDFFF) return error("lone trailing surrogate in hex escape");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          // At the end of the text substr gives fewer than two characters, so a cut-off pair is
          // also reported as a lone surrogate.
          if (text_.substr(at_, 2) != "\\u") return error("lone leading surrogate in hex escape");
          advance();
          advance();
          const std::uint32_t low = TRY(hex4());
          if (low < 0xDC00 || low > 0xDFFF) return error("lone leading surrogate in hex escape");
          // Each half carries ten bits: for D83D DE00, 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(out, cp);
        // Returns here because hex4 has already passed the last digit; the advance after the
        // switch would swallow the next character.
        return success();
      }
      default: return error("invalid escape", 1);
    }
    advance();
    return success();
  }

  // Appends to out without clearing it, so callers pass an empty string: the text of a new node or
  // the key of a new member.
  Status string(std::string& out) {
    advance();  // the opening quote
    for (;;) {
      if (done()) return error("EOF while parsing a string");
      const unsigned char c = static_cast<unsigned char>(peek());
      if (c == '"') {
        advance();
        return success();
      }
      if (c == '\\') {
        TRY(escape(out));
        continue;
      }
      if (c < 0x20) return error("control character (\\u0000-\\u001F) found while parsing a string", 1);
      const std::size_t length = c < 0x80 ? 1 : utf8_sequence_length(text_.substr(at_));
      if (length == 0) return error("invalid unicode code point", 1);
      out.append(text_.substr(at_, length));
      // Goes byte by byte through advance, so a character of several bytes adds just one column.
      for (std::size_t i = 0; i < length; ++i) advance();
    }
  }

  Status array(JsonNode& node, std::size_t depth) {
    // The root has depth 1, so exactly kMaxStrictJsonDepth nested containers are accepted. The
    // test comes before any child is read, which bounds the recursion.
    if (depth > kMaxStrictJsonDepth) return error("recursion limit exceeded", 1);
    node.kind = JsonNode::Kind::Array;
    advance();
    skip_space();
    // The empty array is settled before the loop, so a bracket found after a comma can only be a
    // trailing comma.
    if (!done() && peek() == ']') {
      advance();
      return success();
    }
    for (;;) {
      node.items.emplace_back();
      // The child is filled in place. Deeper calls grow only the child's own lists, so the
      // reference into node.items stays valid during the call.
      TRY(value(node.items.back(), depth + 1));
      skip_space();
      if (done()) return error("EOF while parsing a list");
      if (peek() == ']') {
        advance();
        return success();
      }
      if (peek() != ',') return error("expected `,` or `]`", 1);
      advance();
      skip_space();
      if (!done() && peek() == ']') return error("trailing comma", 1);
    }
  }

  Status object(JsonNode& node, std::size_t depth) {
    if (depth > kMaxStrictJsonDepth) return error("recursion limit exceeded", 1);
    node.kind = JsonNode::Kind::Object;
    advance();
    skip_space();
    if (!done() && peek() == '}') {
      advance();
      return success();
    }
    for (;;) {
      if (done()) return error("EOF while parsing an object");
      if (peek() != '"') return error("key must be a string", 1);
      JsonMember member;
      TRY(string(member.key));
      // Taken before white space is skipped, so it marks the closing quote and not the colon.
      member.key_end = pos_;
      skip_space();
      if (done()) return error("EOF while parsing an object");
      if (peek() != ':') return error("expected `:`", 1);
      advance();
      skip_space();
      TRY(value(member.value, depth + 1));
      // Keys are not compared, so a repeated key stays as a separate member, in the order of the
      // text.
      node.members.push_back(std::move(member));
      skip_space();
      if (done()) return error("EOF while parsing an object");
      if (peek() == '}') {
        advance();
        return success();
      }
      if (peek() != ',') return error("expected `,` or `}`", 1);
      advance();
      skip_space();
      if (!done() && peek() == '}') return error("trailing comma", 1);
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
  TextPosition pos_;
};

}  // namespace

Result<JsonNode> parse_strict_json(std::string_view text) { return Reader(text).document(); }

std::string at_text_position(TextPosition position) {
  return " at line " + std::to_string(position.line) + " column " + std::to_string(position.column);
}

std::string describe_json_value(const JsonNode& node) {
  switch (node.kind) {
    case JsonNode::Kind::Null: return "null";
    case JsonNode::Kind::Bool: return std::string("boolean `") + (node.boolean ? "true" : "false") + "`";
    case JsonNode::Kind::Integer: return "integer `" + node.text + "`";
    case JsonNode::Kind::Float: return "floating point `" + node.text + "`";
    // The text is the unescaped string, put between quotes without escaping it again.
    case JsonNode::Kind::String: return "string \"" + node.text + "\"";
    case JsonNode::Kind::Array: return "sequence";
    case JsonNode::Kind::Object: return "map";
  }
  return "value";
}

Error invalid_type(const JsonNode& node, std::string_view expectation) {
  // A container is reported where it opens, since its end may be many lines further on; a scalar
  // is reported at its last character, so 12 in columns 5 and 6 gives column 6.
  const bool container = node.kind == JsonNode::Kind::Array || node.kind == JsonNode::Kind::Object;
  return fail("invalid type: " + describe_json_value(node) + ", expected " + std::string(expectation) +
              at_text_position(container ? node.start : node.end));
}

}  // namespace nymra
