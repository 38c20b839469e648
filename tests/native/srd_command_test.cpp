// "load_srd_resource" through the program's own command table.
#include <gtest/gtest.h>
#include "result_assert.hpp"

#include <chrono>
#include <future>

#include "app/command_dispatcher.hpp"
#include "app/page_calls.hpp"
#include "test_support.hpp"

using namespace nymra;
using nlohmann::json;

namespace {

// Sends one call through the real command table and waits for its reply, turning the callback into
// a return value. The host is declared before the app that is built on it, so the app is destroyed
// first.
CommandResult call_srd(std::optional<json> args) {
  fakes::RecordingHost host;
  auto app = fakes::make_app(host);
  // The callback shares ownership of the promise. It must answer just once, as a second set_value
  // would throw.
  auto answer = std::make_shared<std::promise<CommandResult>>();
  auto future = answer->get_future();
  route_page_call(command_table(), app->handle(),
                  CommandCall{"load_srd_resource", std::move(args),
                              [answer](CommandResult r) { answer->set_value(std::move(r)); }});
  EXPECT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  return future.get();
}

TEST(LoadSrdResourceCommand, AnswersTheAreaTextOrTheServiceError) {
  auto skills = call_srd(json{{"name", "skills.json"}});
  ASSERT_TRUE(succeeded(skills));
  ASSERT_TRUE(skills.value().is_string());  // a text, parsed by the page
  EXPECT_EQ(json::parse(skills.value().get<std::string>()).size(), 18u);

  // The first error repeats the name as given, the second drops ".json".
  EXPECT_EQ(call_srd(json{{"name", "Skills.json"}}).error(), "invalid srd area: Skills.json");
  EXPECT_EQ(call_srd(json{{"name", "nothing.json"}}).error(), "unknown srd area: nothing");
  // An empty object, unlike absent arguments, reaches the check for the key.
  EXPECT_EQ(call_srd(json::object()).error(),
            "invalid args `name` for command `load_srd_resource`: command load_srd_resource missing required key name");
}

}  // namespace
