// The page bridge (src/context/bridge.js, as the program embeds it) follows the command table:
// every platform command it wraps is a granted row, and so is every row of a facility it
// wraps. A command added to one side and not the other fails here.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/command_dispatcher.hpp"
#include "app/page_calls.hpp"
#include "context/bridge_script.hpp"

using namespace nymra;

namespace {

std::set<std::string> quoted(const std::string& text, const std::regex& pattern) {
  std::set<std::string> names;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) names.insert((*it)[1]);
  return names;
}

std::string facility(const std::string& platform_command) {
  return platform_command.substr(0, platform_command.find('|'));
}

// Where the bridge script and the table disagree, a line each; none when they agree.
std::vector<std::string> disagreements(const CommandTable& table, const std::string& script) {
  std::vector<std::string> found;
  std::set<std::string> granted_rows;
  for (const CommandRow& row : table) {
    const std::string name(row.name);
    const bool platform = name.starts_with(kPlatformPrefix);
    if (platform && row.grant == Grant::None) found.push_back(name + ": a platform command without a grant");
    if (!platform && row.grant != Grant::None) found.push_back(name + ": a grant on a command of the program's own");
    if (row.grant != Grant::None) granted_rows.insert(name);
  }

  static const std::regex platform_command(R"('(plugin:[^']*)')");
  const std::set<std::string> wrapped = quoted(script, platform_command);
  std::set<std::string> wrapped_facilities;
  for (const auto& name : wrapped) {
    wrapped_facilities.insert(facility(name));
    if (!granted_rows.contains(name)) found.push_back(name + ": wrapped by the bridge, not a granted row");
  }
  for (const auto& name : granted_rows) {
    if (wrapped_facilities.contains(facility(name)) && !wrapped.contains(name)) {
      found.push_back(name + ": a row of a facility the bridge wraps, without a wrapper");
    }
  }
  return found;
}

TEST(CommandTable, TheBridgeFollowsTheTable) {
  EXPECT_EQ(disagreements(command_table(), std::string(page_bridge_script())), std::vector<std::string>{});
}

// The check itself: a small table and script that agree, then one change on one side.
TEST(CommandTable, ACommandOnOneSideOnlyIsFound) {
  const PlainCommandBody body = [](const CommandArgs&) -> CommandResult { return nlohmann::json(); };
  const CommandTable agreeing = {
      {"load", {}, Runs::AtOnce, body},
      {"list", {}, Runs::AtOnce, body},
      {"plugin:f|a", Grant::Window, {}, Runs::AtOnce, body},
      {"plugin:f|b", Grant::WindowUrl, {}, Runs::AtOnce, body},
      {"plugin:g|c", Grant::Window, {}, Runs::AtOnce, body},  // a facility the page invokes itself
  };
  const std::string wrappers = "invoke('plugin:f|a', {}); invoke('plugin:f|b', {});";
  auto script = [&](const std::string& more) { return wrappers + more; };
  struct Case {
    const char* what;
    std::vector<CommandRow> rows;  // added to the agreeing table
    std::string more_script;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"both sides agree", {}, "", {}},
      {"a wrapper", {}, "invoke('plugin:h|x', {});", {"plugin:h|x: wrapped by the bridge, not a granted row"}},
      {"a row of a wrapped facility", {{"plugin:f|c", Grant::Window, {}, Runs::AtOnce, body}}, "",
       {"plugin:f|c: a row of a facility the bridge wraps, without a wrapper"}},
      {"a platform row without a grant", {{"plugin:g|d", {}, Runs::AtOnce, body}}, "",
       {"plugin:g|d: a platform command without a grant"}},
      {"a grant on an own row", {{"own", Grant::Window, {}, Runs::AtOnce, body}}, "",
       {"own: a grant on a command of the program's own"}},
  };
  for (const Case& c : cases) {
    CommandTable table = agreeing;
    table.insert(table.end(), c.rows.begin(), c.rows.end());
    EXPECT_EQ(disagreements(table, script(c.more_script)), c.expected) << c.what;
  }
}

}  // namespace
