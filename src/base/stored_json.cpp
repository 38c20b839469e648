#include "base/stored_json.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <deque>
#include <vector>

#include "base/json_string_bytes.hpp"
#include "base/kept_buffer.hpp"
#include "base/lone_surrogates.hpp"
#include "base/utf8.hpp"

namespace nymra {
namespace {

// Write: build the stored form. Verify: only say whether the text is the stored form.
// Skip: only find the end of a well-formed value (any JSON, no depth limit).
enum class Mode { Write, Verify, Skip };

constexpr std::size_t kNone = std::string_view::npos;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Is the code point of a \u escape one that the value type writes that way (a control
// character without a short form, in lower-case hex)?
bool stored_unicode_escape(std::string_view digits, int code) {
  if (code >= 0x20 || code == 0x08 || code == 0x09 || code == 0x0A || code == 0x0C || code == 0x0D) return false;
  return std::none_of(digits.begin(), digits.end(), [](char c) { return c >= 'A' && c <= 'F'; });
}

struct StringScan {
  std::size_t end = kNone;  // just after the closing quote; kNone when malformed
  bool stored = true;       // escapes only as the value type writes them
  bool escaped = false;     // holds any escape
};

// The string whose opening quote is at `at`, checked as the general reader checks it.
StringScan scan_string(std::string_view text, std::size_t at) {
  StringScan scan;
  std::size_t i = at + 1;
  while ((i = skip_plain_bytes(text, i)) < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"') {
      scan.end = i + 1;
      return scan;
    }
    if (c < 0x20) return scan;
    if (c < 0x80 && c != '\\') {
      ++i;
    } else if (c >= 0x80) {
      const std::size_t length = utf8_sequence_length(text.substr(i));
      if (length == 0) return scan;
      i += length;
    } else {
      scan.escaped = true;
      if (i + 1 >= text.size()) return scan;
      const char kind = text[i + 1];
      if (kind == '"' || kind == '\\' || kind == 'b' || kind == 'f' || kind == 'n' || kind == 'r' || kind == 't') {
        i += 2;
      } else if (kind == '/') {
        scan.stored = false;
        i += 2;
      } else if (kind == 'u') {
        const int code = read_hex4(text, i + 2);
        if (code < 0) return scan;
        if (const SurrogateEscape surrogate = surrogate_escape_at(text, i); surrogate != SurrogateEscape::none) {
          // Written as its character (half a pair alone as U+FFFD) by the general reader.
          scan.stored = false;
          i += surrogate == SurrogateEscape::pair ? 12 : 6;
        } else {
          if (!stored_unicode_escape(text.substr(i + 2, 4), code)) scan.stored = false;
          i += 6;
        }
      } else {
        return scan;
      }
    }
  }
  return scan;
}

// A string known to be in stored form, without its quotes, unescaped (for key order).
std::string unescape_stored(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '\\') {
      out += body[i];
      continue;
    }
    const char kind = body[++i];
    switch (kind) {
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': out += static_cast<char>(read_hex4(body, i + 1)); i += 4; break;
      default: out += kind; break;  // '"' and '\\'
    }
  }
  return out;
}

// The end of the number token at `at`, or kNone.
std::size_t scan_number(std::string_view text, std::size_t at, bool& integer) {
  std::size_t i = at;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    return i > start;
  };
  if (i < text.size() && text[i] == '-') ++i;
  if (i >= text.size()) return kNone;
  if (text[i] == '0') {
    ++i;
  } else if (!digits()) {
    return kNone;
  }
  integer = true;
  if (i < text.size() && text[i] == '.') {
    ++i;
    integer = false;
    if (!digits()) return kNone;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    integer = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return kNone;
  }
  return i;
}

// The number as the value type writes it, or nothing when the general reader should judge
// it (a value out of the double's range).
std::optional<std::string> stored_number(std::string_view token, bool integer) {
  const char* first = token.data();
  const char* last = token.data() + token.size();
  char buffer[24];
  if (integer) {
    // Integers stay integers while they fit the value type's 64 bits (signed when negative).
    std::to_chars_result written{};
    if (token.front() == '-') {
      std::int64_t value = 0;
      if (auto read = std::from_chars(first, last, value); read.ec == std::errc() && read.ptr == last) {
        written = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, written.ptr);
      }
    } else {
      std::uint64_t value = 0;
      if (auto read = std::from_chars(first, last, value); read.ec == std::errc() && read.ptr == last) {
        written = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, written.ptr);
      }
    }
  }
  double value = 0;
  auto read = std::from_chars(first, last, value);
  if (read.ec != std::errc() || read.ptr != last) return std::nullopt;
  // The value type's own shortest form: its writer calls the same function (a value read
  // this way is finite).
  char shortest[64];
  return std::string(shortest, nlohmann::detail::to_chars(shortest, shortest + sizeof shortest, value));
}

// The members' text while an object is put in key order: the outermost object of the
// page's text is out of order on nearly every save.
struct ReorderedMembers;

// Byte order of two keys; most keys of an object differ in their first byte already.
int compare_keys(std::string_view a, std::string_view b) {
  if (!a.empty() && !b.empty() && a[0] != b[0]) {
    return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]) ? -1 : 1;
  }
  return a.compare(b);
}

struct Member {
  std::string_view key;     // unescaped
  std::size_t begin = 0;    // in the output: the key's opening quote
  std::size_t end = 0;      // just after the value
};

// The value of text in the stored form, built as the Verify reader goes: what the general
// reader makes of the same text (keys come in order, so each is put at the object's end).
class ValueBuilder {
 public:
  void open(bool object) { open_.push_back(place(object ? Json::object() : Json::array())); }
  void close() { open_.pop_back(); }
  void key(std::string_view key) { key_.assign(key); }
  void add(Json value) { place(std::move(value)); }
  Json take() { return std::move(root_); }

 private:
  Json* place(Json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& container = *open_.back();
    if (container.is_array()) {
      auto& array = container.get_ref<Json::array_t&>();
      array.push_back(std::move(value));
      return &array.back();
    }
    auto& object = container.get_ref<Json::object_t&>();
    return &object.emplace_hint(object.end(), std::move(key_), std::move(value))->second;
  }

  Json root_;
  std::vector<Json*> open_;  // the containers being filled, innermost last
  std::string key_;          // the key of the member that comes next
};

// A number token in the stored form as the general reader takes it: an integer without a
// sign as unsigned, with one as signed, anything else as a double.
Json stored_number_value(std::string_view token, bool integer) {
  const char* first = token.data();
  const char* last = token.data() + token.size();
  if (integer && token.front() == '-') {
    std::int64_t value = 0;
    std::from_chars(first, last, value);
    return value;
  }
  if (integer) {
    std::uint64_t value = 0;
    std::from_chars(first, last, value);
    return value;
  }
  double value = 0;
  std::from_chars(first, last, value);
  return value;
}

struct Frame {
  bool object = false;
  std::size_t content = 0;        // output offset just after the opening bracket
  std::size_t first_member = 0;   // index into the member stack
  bool in_order = true;           // keys strictly ascending so far
  std::string_view last_key;      // Verify: the previous key of this object
};

class Reader {
 public:
  // `room` is taken over for the output (its capacity reused). A Verify reader given a
  // builder also builds the value.
  Reader(std::string_view text, Mode mode, std::string room = {}, ValueBuilder* builder = nullptr)
      : text_(text), mode_(mode), out_(std::move(room)), builder_(builder) {
    out_.clear();
    if (mode_ == Mode::Write) out_.reserve(text.size());
  }

  // Reads one value from `at`; false when the text is outside what this mode takes.
  bool read_value(std::size_t at) {
    i_ = at;
    for (;;) {
      if (!skip_space()) return false;
      if (i_ >= text_.size()) return false;
      const char c = text_[i_];
      if (c == '{' || c == '[') {
        if (mode_ != Mode::Skip && frames_.size() >= kMaxJsonDepth) return false;
        frames_.push_back(Frame{c == '{', out_.size() + 1, members_.size(), true, {}});
        if (builder_) builder_->open(c == '{');
        put(c);
        ++i_;
        if (!skip_space()) return false;
        if (i_ < text_.size() && text_[i_] == (c == '{' ? '}' : ']')) {
          if (!close()) return false;
        } else if (c == '{') {
          if (!read_key()) return false;
          continue;
        } else {
          continue;
        }
      } else if (!read_scalar()) {
        return false;
      }
      // After a value: close containers or go on with the next element.
      for (;;) {
        if (frames_.empty()) return true;
        if (!skip_space()) return false;
        if (i_ >= text_.size()) return false;
        Frame& frame = frames_.back();
        const char next = text_[i_];
        if (frame.object) end_member();
        if (next == ',') {
          put(',');
          ++i_;
          if (frame.object && !(skip_space() && read_key())) return false;
          break;
        }
        if (next != (frame.object ? '}' : ']')) return false;
        if (!close()) return false;
      }
    }
  }

  std::size_t position() const { return i_; }
  bool skip_space() {
    const std::size_t start = i_;
    while (i_ < text_.size() && is_space(text_[i_])) ++i_;
    return mode_ != Mode::Verify || i_ == start;
  }
  std::string take_output() { return std::move(out_); }

 private:
  void put(char c) {
    if (mode_ == Mode::Write) out_ += c;
  }
  void put(std::string_view s) {
    if (mode_ == Mode::Write) out_.append(s);
  }

  bool read_scalar() {
    const char c = text_[i_];
    if (c == '"') {
      StringScan scan = scan_string(text_, i_);
      if (scan.end == kNone || (mode_ != Mode::Skip && !scan.stored)) return false;
      put(text_.substr(i_, scan.end - i_));
      if (builder_) {
        const std::string_view body = text_.substr(i_ + 1, scan.end - i_ - 2);
        builder_->add(scan.escaped ? unescape_stored(body) : std::string(body));
      }
      i_ = scan.end;
      return true;
    }
    if (c == '-' || is_digit(c)) {
      bool integer = true;
      const std::size_t end = scan_number(text_, i_, integer);
      if (end == kNone) return false;
      const std::string_view token = text_.substr(i_, end - i_);
      i_ = end;
      if (mode_ == Mode::Skip) return true;
      if (integer && token.size() <= 18 && token != "-0") {
        // Fits 64 bits and has no leading zero (the grammar's rule): written as it stands.
        put(token);
      } else {
        auto stored = stored_number(token, integer);
        if (!stored) return false;
        if (mode_ == Mode::Verify && *stored != token) return false;
        put(*stored);
      }
      if (builder_) builder_->add(stored_number_value(token, integer));
      return true;
    }
    for (std::string_view literal : {"true", "false", "null"}) {
      if (text_.substr(i_, literal.size()) == literal) {
        put(literal);
        if (builder_) builder_->add(literal == "null" ? Json() : Json(literal == "true"));
        i_ += literal.size();
        return true;
      }
    }
    return false;
  }

  // A member's key and its colon; the value follows.
  bool read_key() {
    if (i_ >= text_.size() || text_[i_] != '"') return false;
    StringScan scan = scan_string(text_, i_);
    if (scan.end == kNone || (mode_ != Mode::Skip && !scan.stored)) return false;
    const std::string_view quoted = text_.substr(i_, scan.end - i_);
    i_ = scan.end;
    if (!skip_space() || i_ >= text_.size() || text_[i_] != ':') return false;
    ++i_;
    if (mode_ == Mode::Skip) return true;

    std::string_view key = quoted.substr(1, quoted.size() - 2);
    if (scan.escaped) key = unescaped_.emplace_back(unescape_stored(key));
    Frame& frame = frames_.back();
    if (mode_ == Mode::Verify) {
      const bool first = frame.last_key.data() == nullptr;
      if (!first && compare_keys(frame.last_key, key) >= 0) return false;
      frame.last_key = key.data() ? key : std::string_view("", 0);
      if (builder_) builder_->key(key);
      return true;
    }
    if (members_.size() > frame.first_member && compare_keys(members_.back().key, key) >= 0) frame.in_order = false;
    members_.push_back(Member{key, out_.size(), 0});
    out_.append(quoted);
    out_ += ':';
    return true;
  }

  void end_member() {
    if (mode_ == Mode::Write && members_.size() > frames_.back().first_member) members_.back().end = out_.size();
  }

  // At the closing bracket of the innermost container.
  bool close() {
    Frame frame = frames_.back();
    frames_.pop_back();
    ++i_;
    if (mode_ == Mode::Write && frame.object) {
      if (!frame.in_order) reorder(frame);
      members_.resize(frame.first_member);
    }
    put(frame.object ? '}' : ']');
    if (builder_) builder_->close();
    return true;
  }

  // Rewrites the members of an object in key order; of a repeated key the last one stays.
  void reorder(const Frame& frame) {
    KeptBuffer<std::string, ReorderedMembers> room;
    std::string& members_text = *room;
    members_text.assign(out_, frame.content);
    // By key, and of equal keys in the order written (the last one is kept below).
    std::vector<std::size_t>& order = order_;
    order.clear();
    for (std::size_t k = frame.first_member; k < members_.size(); ++k) order.push_back(k);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      const int by_key = compare_keys(members_[a].key, members_[b].key);
      return by_key < 0 || (by_key == 0 && a < b);
    });
    out_.resize(frame.content);
    bool first = true;
    for (std::size_t n = 0; n < order.size(); ++n) {
      if (n + 1 < order.size() && members_[order[n + 1]].key == members_[order[n]].key) continue;
      const Member& member = members_[order[n]];
      if (!first) out_ += ',';
      first = false;
      out_.append(members_text, member.begin - frame.content, member.end - member.begin);
    }
  }

  std::string_view text_;
  Mode mode_;
  std::size_t i_ = 0;
  std::string out_;
  std::vector<Frame> frames_;
  std::vector<Member> members_;
  std::deque<std::string> unescaped_;  // keys with escapes, unescaped (stable addresses)
  ValueBuilder* builder_ = nullptr;
  std::vector<std::size_t> order_;  // reorder's member order, kept for the next object
};

// Reads the whole text in `mode`: one value and nothing after it but white space.
bool read_whole(Reader& reader, std::string_view text) {
  if (!reader.read_value(0)) return false;
  if (!reader.skip_space()) return false;
  return reader.position() == text.size();
}

}  // namespace

std::optional<std::string> stored_json_one_pass(std::string_view text) {
  std::string stored;
  if (!stored_json_one_pass_into(text, stored)) return std::nullopt;
  return stored;
}

bool stored_json_one_pass_into(std::string_view text, std::string& out) {
  Reader reader(text, Mode::Write, std::move(out));
  const bool read = read_whole(reader, text);
  out = reader.take_output();
  return read;
}

Result<std::string> stored_json_text(std::string_view text) {
  if (auto stored = stored_json_one_pass(text)) return std::move(*stored);
  return compact_json(TRY(parse_json_text(text)));
}

bool is_stored_json(std::string_view text) {
  Reader reader(text, Mode::Verify);
  return read_whole(reader, text);
}

std::optional<Json> stored_json_value(std::string_view text) {
  ValueBuilder builder;
  Reader reader(text, Mode::Verify, {}, &builder);
  if (!read_whole(reader, text)) return std::nullopt;
  return builder.take();
}

std::optional<std::size_t> end_of_json_value(std::string_view text, std::size_t at) {
  Reader reader(text, Mode::Skip);
  if (!reader.read_value(at)) return std::nullopt;
  return reader.position();
}

}  // namespace nymra
