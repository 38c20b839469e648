/*
 * Sends calls through route_page_call as a page would and checks the answer, from the lookup of
 * the name through the grant and argument checks to the command's body. The fixture's table puts
 * small test commands before the program's own, and its call helper turns the answer callback into
 * a blocking result. Side effects are read afterwards from the body counter, the recording host
 * and the application's pending state. GoogleTest builds a new fixture for each test, so counts
 * and recorded addresses start empty.
 */
#include <gtest/gtest.h>
#include "result_assert.hpp"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "app/command_dispatcher.hpp"
#include "app/page_calls.hpp"
#include "base/raw_json.hpp"
#include "test_support.hpp"

using namespace nymra;
using nlohmann::json;

namespace {

// The order of the members matters: the application is made with the host, so the host is declared
// first and is destroyed after the fixture lets go of the application. The table's functions
// capture the fixture itself, so they must not run once it is gone.
struct CommandDispatch : ::testing::Test {
  fakes::RecordingHost host;
  std::shared_ptr<Application> app = fakes::make_app(host);
  // Atomic because a command run as a task may count from another thread.
  std::atomic<int> body_runs{0};
  CommandTable table = {
      {"save_character", {text("id"), any_json("data")}, Runs::AtOnce,
       [this](const AppHandle&, const CommandArgs& args) -> CommandResult {
         ++body_runs;
         return json{{"id", args.text("id")}, {"data", args.json("data")}};
       }},
      {"keep_text", {text("id"), json_text("data")}, Runs::AtOnce, [](const CommandArgs& args) -> CommandResult {
         // The key of the answer tells which way the argument came: "text" when it was kept as
         // written, "value" when it had already been read, as a scalar is.
         if (auto raw = args.raw_text("data")) return json{{"text", std::string(*raw)}};
         return json{{"value", args.json("data")}};
       }},
      {"load_session", {}, Runs::AtOnce, [this](const CommandArgs&) -> CommandResult {
         ++body_runs;
         // A null value is a success without content, not an error.
         return json();
       }},
      {"throws", {}, Runs::AsTask, [](const CommandArgs&) -> CommandResult { throw std::runtime_error("boom"); }},
      {"fail_always", {}, Runs::AtOnce, [](const CommandArgs&) -> CommandResult { return fail("character x not found"); }},
      {"slow_task", {text("packId")}, Runs::AsTask,
       [this](const AppHandle& app, const CommandArgs& args) -> CommandResult {
         ++body_runs;
         // Leaves a mark in the application, which shows that the handle given to the body leads
         // to the fixture's own application.
         app.pending_state().replace("from " + args.text("packId"));
         return json(std::string("css of ") + args.text("packId"));
       }},
  };

  // The program's rows (the platform commands among them) after the fixture's own, which
  // come first and so win a shared name.
  CommandDispatch() {
    const CommandTable& program = command_table();
    table.insert(table.end(), program.begin(), program.end());
  }

  // Routes one call the way the bridge does and waits for its answer.
  CommandResult call(const std::string& name, std::optional<json> args) {
    // A promise cannot be copied, so it is held by a shared pointer, which lets the callback be
    // copied and keeps the promise alive as long as the callback is. A second answer to the same
    // call would make set_value throw.
    auto answer = std::make_shared<std::promise<CommandResult>>();
    auto future = answer->get_future();
    route_page_call(table, app->handle(), CommandCall{name, std::move(args), [answer](CommandResult r) {
                                                         answer->set_value(std::move(r));
                                                       }});
    EXPECT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    return future.get();
  }
};

}  // namespace

TEST_F(CommandDispatch, NamesMatchExactly) {
  // Wrong case, a trailing space, a shortened name, a lengthened one and an empty one. The error
  // repeats the name unchanged, so the empty name leaves two spaces in a row.
  for (const char* name : {"Save_character", "save_character ", "save_", "save_characterx", "", "SAVE_CHARACTER"}) {
    auto result = call(name, json{{"id", "default"}, {"data", 1}});
    ASSERT_FALSE(succeeded(result));
    EXPECT_EQ(result.error(), std::string("Command ") + name + " not found");
  }
  EXPECT_EQ(body_runs, 0);
  // The same arguments succeed under the exact name, so the refusals above came from the name
  // alone.
  EXPECT_TRUE(succeeded(call("save_character", json{{"id", "default"}, {"data", 1}})));
}

TEST_F(CommandDispatch, ArgumentErrorsAreReportedWordForWord) {
  // Arguments are checked in the order the row declares them, "id" before "data", and the first
  // failure ends the check. {"id": 7} also lacks "data", yet the error speaks of "id". Keys match
  // by exact case, and an array has no keys, so both "ID" and a list of values count as a missing
  // "id".
  const std::pair<json, std::string> cases[] = {
      {json::object(),
       "invalid args `id` for command `save_character`: command save_character missing required key id"},
      {json{{"id", 7}},  // only the first failing argument is reported
       "invalid args `id` for command `save_character`: invalid type: integer `7`, expected a string"},
      {json{{"id", 1.5}, {"data", 1}},
       "invalid args `id` for command `save_character`: invalid type: floating point `1.5`, expected a string"},
      {json{{"id", true}}, "invalid args `id` for command `save_character`: invalid type: boolean `true`, expected a string"},
      {json{{"id", nullptr}}, "invalid args `id` for command `save_character`: invalid type: null, expected a string"},
      {json{{"id", json::array()}}, "invalid args `id` for command `save_character`: invalid type: sequence, expected a string"},
      {json{{"id", json::object()}}, "invalid args `id` for command `save_character`: invalid type: map, expected a string"},
      {json{{"ID", "default"}, {"data", 1}},
       "invalid args `id` for command `save_character`: command save_character missing required key id"},
      {json{{"id", "default"}},
       "invalid args `data` for command `save_character`: command save_character missing required key data"},
      {json::array({"default", 1}),
       "invalid args `id` for command `save_character`: command save_character missing required key id"},
  };
  for (const auto& [args, error] : cases) {
    auto result = call("save_character", args);
    ASSERT_FALSE(succeeded(result)) << args;
    EXPECT_EQ(result.error(), error);
  }
  // No JSON value stands for a byte payload, which has its own wording: the key is not called
  // missing, since bytes have no keys to look in.
  auto bytes = call("save_character", std::nullopt);
  ASSERT_FALSE(succeeded(bytes));
  EXPECT_EQ(bytes.error(),
            "invalid args `id` for command `save_character`: command save_character expected a value for key id but "
            "the IPC call used a bytes payload");
  EXPECT_EQ(body_runs, 0);  // an argument error leaves no trace
}

TEST_F(CommandDispatch, ValuesAndBodyErrorsReachThePage) {
  auto saved = call("save_character", json{{"id", "default"}, {"data", nullptr}, {"ignored", 1}});
  ASSERT_TRUE(succeeded(saved));
  // "data" was present, so its null passes, and the undeclared "ignored" does not reach the body.
  EXPECT_EQ(saved.value(), (json{{"id", "default"}, {"data", nullptr}}));  // null is a value for "data"
  // A command without arguments ignores whatever it is sent, even a byte payload.
  EXPECT_TRUE(succeeded(call("load_session", json{{"x", 1}})));
  EXPECT_TRUE(succeeded(call("load_session", std::nullopt)));
  auto thrown = call("throws", json::object());  // still answered, even from a task
  ASSERT_FALSE(succeeded(thrown));
  // An exception is turned into an error that begins with the command's name. An error the body
  // returns, as below, arrives without that prefix.
  EXPECT_EQ(thrown.error(), "throws: boom");
  auto failed = call("fail_always", json::object());
  ASSERT_FALSE(succeeded(failed));
  EXPECT_EQ(failed.error(), "character x not found");
}

// The page bridge leaves arrays and objects as their text: read for any_json, kept for
// json_text, and named by their kind when a text was expected.
TEST_F(CommandDispatch, ArgumentsLeftAsTextAreReadKeptOrRefusedByTheirKind) {
  auto read = call("save_character", json{{"id", "default"}, {"data", raw_json(R"({"b":[1,"é"],"a":{}})")}});
  ASSERT_TRUE(succeeded(read));
  // The sorted keys show that the text was parsed: "b" came first in the input, and a JSON object
  // of this library puts its keys in order.
  EXPECT_EQ(read.value().dump(), R"({"data":{"a":{},"b":[1,"é"]},"id":"default"})");
  // Half a surrogate pair alone, as JSON.stringify writes it, is read as U+FFFD.
  auto half = call("save_character", json{{"id", "default"}, {"data", raw_json(R"(["\ud83d","\ud83d\ude00"])")}});
  ASSERT_TRUE(succeeded(half)) << half.error();
  // The lone half becomes the three bytes of U+FFFD, while the complete pair after it is joined
  // into one character of four bytes.
  EXPECT_EQ(half.value()["data"], json::parse("[\"\xEF\xBF\xBD\",\"\xF0\x9F\x98\x80\"]"));

  auto kept = call("keep_text", json{{"id", "default"}, {"data", raw_json(R"({"b":1, "a":2})")}});
  ASSERT_TRUE(succeeded(kept));
  // The space after the comma and the order of the keys survive, so the text was not parsed and
  // written again.
  EXPECT_EQ(kept.value(), (json{{"text", R"({"b":1, "a":2})"}}));
  auto value = call("keep_text", json{{"id", "default"}, {"data", 5}});
  ASSERT_TRUE(succeeded(value));
  EXPECT_EQ(value.value(), (json{{"value", 5}}));

  // The unread text is named by its kind, with the same words as for a parsed array or object.
  // "data" is missing here too, but "id" fails first.
  EXPECT_EQ(call("save_character", json{{"id", raw_json("[1]")}}).error(),
            "invalid args `id` for command `save_character`: invalid type: sequence, expected a string");
  EXPECT_EQ(call("save_character", json{{"id", raw_json("{}")}}).error(),
            "invalid args `id` for command `save_character`: invalid type: map, expected a string");
}

TEST_F(CommandDispatch, TaskCommandsRunOffTheCallingThreadWithTheAppHandle) {
  auto result = call("slow_task", json{{"packId", "feathers"}});
  ASSERT_TRUE(succeeded(result));
  EXPECT_EQ(result.value(), "css of feathers");
  // The body stores this before it returns, so it is in place once the answer has arrived.
  EXPECT_EQ(app->pending_state().peek(), "from feathers");
  auto wrong = call("slow_task", json{{"packId", 3}});
  ASSERT_FALSE(succeeded(wrong));
  EXPECT_EQ(wrong.error(), "invalid args `packId` for command `slow_task`: invalid type: integer `3`, expected a string");
}

TEST_F(CommandDispatch, PlatformCommandsAreCheckedAgainstTheGrants) {
  // These get the refusal of the grants, not the "not found" answer of an unknown name.
  for (const char* refused : {"plugin:window|set_title", "plugin:window|set_size", "plugin:window|close",
                              "plugin:window|hide", "plugin:webview|set_webview_position", "plugin:fs|read_file"}) {
    auto result = call(refused, json::object());
    ASSERT_FALSE(succeeded(result)) << refused;
    EXPECT_NE(result.error().find("not allowed"), std::string::npos) << result.error();
  }
  // Four ways to miss the scope: another host, the expected host as the start of a longer one, the
  // expected host as the user part before an @, and a scheme that is not the web's.
  EXPECT_FALSE(succeeded(call("plugin:opener|open_url", json{{"url", "https://evil.example/"}})));
  EXPECT_FALSE(succeeded(call("plugin:opener|open_url", json{{"url", "https://nymra.app.evil.example/"}})));
  EXPECT_FALSE(succeeded(call("plugin:opener|open_url", json{{"url", "https://nymra.app@evil.example/"}})));
  EXPECT_FALSE(succeeded(call("plugin:opener|open_url", json{{"url", "file:///etc/passwd"}})));
  // A refused address must not reach the host, so the list is checked before the first permitted
  // call.
  EXPECT_TRUE(host.opened.empty());
  EXPECT_TRUE(succeeded(call("plugin:opener|open_url", json{{"url", std::string(NYMRA_WEB_BASE_URL) + "/help"}})));
  // What is opened is the address in the form that passed the scope check.
  EXPECT_TRUE(succeeded(call("plugin:opener|open_url", json{{"url", std::string(NYMRA_WEB_BASE_URL) + "\\@evil.example/"}})));
  ASSERT_EQ(host.opened.size(), 2u);
  EXPECT_EQ(host.opened[0], std::string(NYMRA_WEB_BASE_URL) + "/help");
  // The backslash has become a slash, so what follows is a path on the permitted host. Passed on
  // as typed, the address could be read by another parser as a user part before the @, leading to
  // the other host.
  EXPECT_EQ(host.opened[1], std::string(NYMRA_WEB_BASE_URL) + "/@evil.example/");

  // The updater's commands run as tasks; a build without an update key refuses them, and a
  // page cannot raise another event through the progress channel.
  auto updater = call("plugin:updater|check", json::object());
  ASSERT_FALSE(succeeded(updater));
  EXPECT_EQ(updater.error(), "updates are off in this build: it carries no update key");
  // Another event's name, the prefix without a number, a number with a letter after it, and a
  // value that is not a string.
  for (const json& channel : {json("deep-link://new-url"), json("updater://progress/"), json("updater://progress/1x"),
                              json(7)}) {
    auto refused = call("plugin:updater|download_and_install", json{{"channel", channel}});
    ASSERT_FALSE(succeeded(refused)) << channel;
    // rfind from position 0 tests how the text begins, so the rest of the message is left open.
    EXPECT_EQ(refused.error().rfind("invalid args `channel` for command `plugin:updater|download_and_install`", 0), 0u)
        << refused.error();
  }
  // A well-formed channel passes the argument check and meets the missing key instead, which shows
  // that arguments are checked before the body runs.
  EXPECT_EQ(call("plugin:updater|download_and_install", json{{"channel", "updater://progress/12"}}).error(),
            "updates are off in this build: it carries no update key");
  auto version = call("plugin:app|version", json::object());
  ASSERT_TRUE(succeeded(version));
  EXPECT_EQ(version.value(), NYMRA_VERSION);
  EXPECT_TRUE(succeeded(call("plugin:process|exit", json{{"code", 3}})));
  // The recording host notes the code instead of ending the process, so the test can go on and
  // read it.
  EXPECT_EQ(host.exit_code, 3);
}
