// The page bridge's transport without a window: what the bridge's address hands over, what a
// posted message runs, and the reply's text and body.
#include <gtest/gtest.h>

#include <future>
#include <string>

#include "app/bridge_message.hpp"
#include "app/bridge_routes.hpp"
#include "base/raw_json.hpp"
#include "test_support.hpp"

namespace nymra {
namespace {

using nlohmann::json;
using namespace std::string_literals;

TEST(BridgeRoutes, TheBridgesAddressHandsOverAnswersByTicketAndNothingElse) {
  const auto address = [](std::string query) { return "nymra-app://app.localhost/__bridge__" + query; };
  ASSERT_TRUE(requested_ticket("GET", address("?reply=9007199254740991")));
  EXPECT_EQ(requested_ticket("GET", address("?reply=9007199254740991")).value(), 9007199254740991u);
  EXPECT_EQ(requested_ticket("GET", address("?reply=42#part")).value(), 42u);
  const std::pair<const char*, std::string> refused[] = {
      {"GET", address("?" + std::string(R"({"cmd":"save_character","args":{"id":"x","data":{}}})"))},
      {"GET", address("?%7B%22cmd%22%3A%22delete_character%22%2C%22args%22%3A%7B%22id%22%3A%22x%22%7D%7D")},
      {"GET", address("?reply=12ab")},
      {"GET", address("?reply=")},
      {"GET", address("")},
      {"POST", address("?reply=42")},
      {"", address("?reply=42")},
  };
  for (const auto& [method, uri] : refused) {
    auto ticket = requested_ticket(method, uri);
    ASSERT_FALSE(ticket) << method << " " << uri;
    EXPECT_EQ(ticket.error(), kRefusedNotATicket) << method << " " << uri;
  }
}

struct PostedMessage : ::testing::Test {
  fakes::RecordingHost host;
  std::shared_ptr<Application> app = fakes::make_app(host);
  int runs = 0;
  CommandTable table = {
      {"list_characters", {}, Runs::AtOnce, [this](const CommandArgs&) -> CommandResult {
         ++runs;
         return json::array({"default"});
       }},
      {"plugin:app|name", Grant::Window, {}, Runs::AtOnce,
       [this](const AppHandle& app, const CommandArgs&) -> CommandResult {
         ++runs;
         return json(app.host().on_main_thread());
       }},
  };

  std::string run(std::string_view text) {
    std::promise<std::string> reply;
    run_bridge_message(text, app->handle(), table, [&](CommandResult result) { reply.set_value(bridge_reply_text(result)); });
    return reply.get_future().get();
  }
};

TEST_F(PostedMessage, IsReadWholeWithItsLengthAndRefusedWhenNotWellFormed) {
  EXPECT_EQ(run(R"({"cmd":"list_characters","args":{}})"), R"({"ok":["default"]})");
  EXPECT_EQ(run(R"({"cmd":"plugin:app|name"})"), R"({"ok":true})") << "a platform command runs on the main loop";
  EXPECT_EQ(runs, 2);
  const std::string malformed = R"({"err":"malformed bridge message"})";
  for (const std::string& text : {R"({"cmd":"list_characters","args":{}})"s + '\0' + "junk",
                                  R"({"cmd":"list_characters","args":{}})"s + '\0',
                                  R"({"cmd":"list_characters","args":{"x":"a)"s + '\0' + R"(b"}})",
                                  R"({"cmd":"list_characters","args":{}} x)"s}) {
    EXPECT_EQ(run(text), malformed) << json(text).dump();
  }
  EXPECT_EQ(run(std::string(kMaxBridgeMessageBytes + 1, ' ')), R"({"err":"bridge message too large: the limit is 16 MiB"})");
  EXPECT_EQ(run(R"({"cmd":"no_such"})"), R"({"err":"Command no_such not found"})");
  EXPECT_EQ(runs, 2) << "no refused message ran a command";
}

TEST(BridgeReply, TextsAreWrittenAsThePageReadsThemAndLargeBodiesDeflated) {
  EXPECT_EQ(bridge_reply_text(json()), R"({"ok":null})");
  EXPECT_EQ(bridge_reply_text(json{{"b", "Ё"}, {"a", 1}}), R"({"ok":{"a":1,"b":"Ё"}})");
  EXPECT_EQ(bridge_reply_text(raw_json(R"({"z":1,"a":2})")), R"({"ok":{"z":1,"a":2}})") << "kept as its maker wrote it";
  EXPECT_EQ(bridge_reply_text(fail("character \"x\" not found")), R"({"err":"character \"x\" not found"})");
  EXPECT_EQ(bridge_reply_text(json("bad \xFF byte")), "{\"ok\":\"bad \xEF\xBF\xBD byte\"}");

  const ReplyBody small = bridge_reply_body(json(std::string(16 * 1024 - 10, 'x')));
  EXPECT_FALSE(small.deflated);
  EXPECT_EQ(small.bytes.size(), 16 * 1024 - 1u);
  const ReplyBody large = bridge_reply_body(json(std::string(16 * 1024, 'x')));
  EXPECT_TRUE(large.deflated);
  EXPECT_LT(large.bytes.size(), 1024u);
}

}  // namespace
}  // namespace nymra
