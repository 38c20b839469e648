#include "app/bridge_message.hpp"

#include <functional>

#include "base/raw_json.hpp"
#include "base/stored_json.hpp"
#include "store/character_document.hpp"

namespace nymra {

// A page's save carries the document inside its message: a message bound no higher than the
// document's keeps every document a page can send within what the store takes.
static_assert(kMaxBridgeMessageBytes <= kMaxCharacterBytes, "a page could send a character the store refuses");
namespace {

// A value as the store's reader reads it (half a surrogate pair alone as U+FFFD); discarded
// when malformed.
nlohmann::json read_value(std::string_view text) {
  auto value = parse_json_text(text);
  return value ? std::move(value.value()) : nlohmann::json(nlohmann::json::value_t::discarded);
}

std::size_t skip_space(std::string_view text, std::size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
  return at;
}

// Calls `member(key, value text)` for each member of the object at `at` (white space before
// it skipped) and answers the position after it; nothing when it is not a well-formed object.
std::optional<std::size_t> for_each_member(std::string_view text, std::size_t at,
                                           const std::function<void(std::string key, std::string_view value)>& member) {
  std::size_t i = skip_space(text, at);
  if (i >= text.size() || text[i] != '{') return std::nullopt;
  i = skip_space(text, i + 1);
  if (i < text.size() && text[i] == '}') return i + 1;
  for (;;) {
    if (i >= text.size() || text[i] != '"') return std::nullopt;
    auto key_end = end_of_json_value(text, i);
    if (!key_end) return std::nullopt;
    nlohmann::json key = read_value(text.substr(i, *key_end - i));
    if (!key.is_string()) return std::nullopt;
    i = skip_space(text, *key_end);
    if (i >= text.size() || text[i] != ':') return std::nullopt;
    const std::size_t value_start = skip_space(text, i + 1);
    auto value_end = end_of_json_value(text, value_start);
    if (!value_end) return std::nullopt;
    member(key.get<std::string>(), text.substr(value_start, *value_end - value_start));
    i = skip_space(text, *value_end);
    if (i < text.size() && text[i] == ',') {
      i = skip_space(text, i + 1);
      continue;
    }
    if (i < text.size() && text[i] == '}') return i + 1;
    return std::nullopt;
  }
}

bool is_structured(std::string_view value) { return value.front() == '{' || value.front() == '['; }

// Scalars are read; arrays and objects stay text (checked already).
nlohmann::json argument_value(std::string_view value) {
  if (is_structured(value)) return raw_json(value);
  return read_value(value);
}

std::optional<nlohmann::json> read_args(std::string_view value) {
  if (value.front() != '{') return read_value(value);
  nlohmann::json args = nlohmann::json::object();
  // A repeated key keeps its last value, as when the whole message is read into a value.
  if (!for_each_member(value, 0, [&](std::string key, std::string_view v) { args[std::move(key)] = argument_value(v); })) {
    return std::nullopt;
  }
  return args;
}

}  // namespace

std::optional<BridgeMessage> read_bridge_message(std::string_view text) {
  std::optional<nlohmann::json> command;
  std::optional<std::string_view> args;
  bool bytes = false;
  auto end = for_each_member(text, 0, [&](std::string key, std::string_view value) {
    if (key == "cmd") command = read_value(value);
    if (key == "args") args = value;
    if (key == "bytes") bytes = true;
  });
  if (!end || skip_space(text, *end) != text.size()) return std::nullopt;
  if (!command || !command->is_string()) return std::nullopt;

  BridgeMessage message{command->get<std::string>(), std::nullopt};
  if (bytes) return message;
  if (!args) {
    message.args = nlohmann::json::object();
    return message;
  }
  message.args = read_args(*args);
  if (!message.args) return std::nullopt;
  return message;
}

}  // namespace nymra
