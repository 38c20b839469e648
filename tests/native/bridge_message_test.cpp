// The page bridge's message: what invoke() posts, and texts a page may post by hand.
#include <gtest/gtest.h>

#include "app/bridge_message.hpp"
#include "base/raw_json.hpp"

namespace nymra {
namespace {

using nlohmann::json;

std::string args_text(const BridgeMessage& message) {
  // Raw members shown as their text, so that the test sees what stayed unread.
  json shown = json::object();
  for (auto& [key, value] : message.args->items()) {
    auto raw = raw_json_view(value);
    shown[key] = raw ? json("raw:" + std::string(*raw)) : value;
  }
  return shown.dump();
}

TEST(BridgeMessage, ArraysAndObjectsStayTextScalarsAreRead) {
  auto message = read_bridge_message(
      R"({"cmd":"save_character","args":{"id":"default","data":{"b":[1,"é"],"a":null},"n":-1.5,"t":true,"z":null}})");
  ASSERT_TRUE(message);
  EXPECT_EQ(message->command, "save_character");
  EXPECT_EQ(args_text(*message), R"({"data":"raw:{\"b\":[1,\"é\"],\"a\":null}","id":"default","n":-1.5,"t":true,"z":null})");
}

TEST(BridgeMessage, ReadsAsTheWholeMessageWouldBeRead) {
  struct Case {
    const char* text;
    std::optional<std::string> command;
    std::string args;  // "bytes" for a byte payload
  } cases[] = {
      {R"({"cmd":"x"})", "x", "{}"},
      {R"({"cmd":"x","bytes":true,"args":{"a":1}})", "x", "bytes"},
      {R"({"args":{"k":1,"k":[2]},"cmd":"a","cmd":"b"})", "b", R"({"k":"raw:[2]"})"},
      {" {\n \"cmd\" : \"\\u0078\" , \"args\" : { \"k\" : [ 1 ] } } \n", "x", R"({"k":"raw:[ 1 ]"})"},
      {R"({"cmd":"x","args":[1,2]})", "x", "[1,2]"},
      {R"({"cmd":"x","args":"text"})", "x", R"("text")"},
      {R"({"cmd":"x","other":{"deep":[[[]]]}})", "x", "{}"},
      // half a surrogate pair alone, as JSON.stringify writes it: U+FFFD in a scalar, kept in a document
      {R"({"cmd":"x\ud83d","args":{"id":"a\udc00","data":{"n":"\ud83d"}}})", "x\xEF\xBF\xBD",
       R"({"data":"raw:{\"n\":\"\\ud83d\"}","id":"a)" "\xEF\xBF\xBD\"}"},
      // not a message
      {R"({"cmd":7})", std::nullopt, ""},
      {R"({"args":{}})", std::nullopt, ""},
      {R"(["cmd","x"])", std::nullopt, ""},
      {R"({"cmd":"x","args":{"k":[1,]}})", std::nullopt, ""},
      {R"({"cmd":"x"} trailing)", std::nullopt, ""},
      {"{\"cmd\":\"x\",\"args\":{\"k\":\"\xff\"}}", std::nullopt, ""},
      {"", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    auto message = read_bridge_message(c.text);
    ASSERT_EQ(message.has_value(), c.command.has_value()) << c.text;
    if (!message) continue;
    EXPECT_EQ(message->command, *c.command) << c.text;
    if (c.args == "bytes") {
      EXPECT_FALSE(message->args) << c.text;
    } else if (message->args->is_object()) {
      EXPECT_EQ(args_text(*message), c.args) << c.text;
    } else {
      EXPECT_EQ(message->args->dump(), c.args) << c.text;
    }
  }
}

TEST(BridgeMessage, ANestingWithoutBoundIsReadWithoutRecursion) {
  const std::string deep = std::string(90000, '[') + std::string(90000, ']');
  auto message = read_bridge_message(R"({"cmd":"save_character","args":{"id":"deep","data":)" + deep + "}}");
  ASSERT_TRUE(message);
  EXPECT_EQ(raw_json_view(message->args->at("data"))->size(), deep.size());
}

}  // namespace
}  // namespace nymra
