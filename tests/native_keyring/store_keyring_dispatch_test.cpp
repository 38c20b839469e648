// The store's seven page commands through the program's own command table, as the page
// calls them, down to the real keyring and data folder.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "../native/test_support.hpp"
#include "app/command_dispatcher.hpp"
#include "app/page_calls.hpp"
#include "base/raw_json.hpp"
#include "base/stored_json.hpp"

namespace nymra {
namespace {

using nlohmann::json;

class StoreCommandRows : public ::testing::Test {
 protected:
  fakes::RecordingHost host;
  std::shared_ptr<Application> app = fakes::make_app(host);

  CommandResult call(const std::string& name, std::optional<json> args = json::object()) {
    auto answer = std::make_shared<std::promise<CommandResult>>();
    auto future = answer->get_future();
    route_page_call(command_table(), app->handle(),
                    CommandCall{name, std::move(args), [answer](CommandResult r) { answer->set_value(std::move(r)); }});
    EXPECT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    return as_page_reads(future.get());
  }

  // A reply given as text (the stored document) reaches the page as it stands: it must be
  // the stored form, and the page reads it as this value.
  static CommandResult as_page_reads(CommandResult result) {
    if (!result) return result;
    auto raw = raw_json_view(result.value());
    if (!raw) return result;
    EXPECT_TRUE(is_stored_json(*raw)) << *raw;
    return json::parse(*raw);
  }
};

TEST_F(StoreCommandRows, CharacterCommands) {
  ASSERT_EQ(call("delete_character", json{{"id", "row-test"}}).value(), json(nullptr));
  EXPECT_EQ(call("load_character", json{{"id", "row-test"}}).error(), "character row-test not found");

  ASSERT_EQ(call("save_character", json{{"id", "row-test"}, {"data", {{"z", 1}, {"a", {{"y", 2}, {"b", 3}}}}}}).value(),
            json(nullptr));
  EXPECT_EQ(call("load_character", json{{"id", "row-test"}}).value().dump(), R"({"a":{"b":3,"y":2},"z":1})");
  auto ids = call("list_characters", json{{"ignored", true}}).value();
  EXPECT_NE(std::find(ids.begin(), ids.end(), json("row-test")), ids.end());

  // An argument error leaves the stored document as it was.
  EXPECT_EQ(call("save_character", json{{"id", 7}}).error(),
            "invalid args `id` for command `save_character`: invalid type: integer `7`, expected a string");
  EXPECT_EQ(call("save_character", json{{"id", "../row-test"}, {"data", 1}}).error(), "invalid id (only a-zA-Z0-9_-)");
  EXPECT_EQ(call("load_character", json{{"id", "row-test"}}).value().dump(), R"({"a":{"b":3,"y":2},"z":1})");

  EXPECT_EQ(call("delete_character", json{{"id", "row-test"}}).value(), json(nullptr));
  EXPECT_EQ(call("load_character", json{{"id", "row-test"}}).error(), "character row-test not found");
}

TEST_F(StoreCommandRows, ADocumentThatIsNotAnObjectIsRefusedAndNothingIsWritten) {
  // The window calls such a document damaged: the save must not answer ok for it. An array
  // reaches the command as the page's text, a scalar as a value: both roads are refused.
  ASSERT_EQ(call("save_character", json{{"id", "row-kept"}, {"data", {{"hp", 1}}}}).value(), json(nullptr));
  struct Case {
    json data;
    std::string kind;
  } cases[] = {{"abc", "a text"}, {5, "a number"}, {nullptr, "null"}, {json::array({1, 2}), "an array"}, {false, "false"}};
  for (const Case& c : cases) {
    for (const char* id : {"row-kept", "row-new"}) {
      EXPECT_EQ(call("save_character", json{{"id", id}, {"data", c.data}}).error(),
                "json: a character document is a JSON object, not " + c.kind)
          << id << " " << c.data.dump();
    }
  }
  EXPECT_EQ(call("load_character", json{{"id", "row-kept"}}).value().dump(), R"({"hp":1})");
  EXPECT_EQ(call("load_character", json{{"id", "row-new"}}).error(), "character row-new not found");
  auto ids = call("list_characters").value();
  EXPECT_EQ(std::find(ids.begin(), ids.end(), json("row-new")), ids.end()) << ids.dump();
  EXPECT_EQ(call("delete_character", json{{"id", "row-kept"}}).value(), json(nullptr));
}

TEST_F(StoreCommandRows, SessionCommands) {
  ASSERT_EQ(call("clear_session", std::nullopt).value(), json(nullptr));
  EXPECT_EQ(call("load_session", json{{"x", 1}}).value(), json(nullptr));
  EXPECT_EQ(call("save_session", json{{"access", "a-ключ"}}).error(),
            "invalid args `refresh` for command `save_session`: command save_session missing required key refresh");
  EXPECT_EQ(call("load_session").value(), json(nullptr));
  ASSERT_EQ(call("save_session", json{{"access", "a-ключ"}, {"refresh", "r-ключ"}}).value(), json(nullptr));
  EXPECT_EQ(call("load_session").value(), (json{{"access", "a-ключ"}, {"refresh", "r-ключ"}}));
  ASSERT_EQ(call("clear_session").value(), json(nullptr));
  EXPECT_EQ(call("load_session").value(), json(nullptr));
}

}  // namespace
}  // namespace nymra
