#include "test_commands.hpp"

namespace nymra {

CommandTable test_commands() {
  CommandTable table;
  table.push_back({"test_echo", {text("text"), any_json("extra")}, Runs::AtOnce,
                   [](const CommandArgs& args) -> CommandResult {
                     return nlohmann::json{{"text", args.text("text")}, {"extra", args.json("extra")}};
                   }});
  table.push_back({"test_echo_task", {text("text")}, Runs::AsTask,
                   [](const AppHandle& app, const CommandArgs& args) -> CommandResult {
                     app.emit("test:echoed", args.text("text"));
                     return nlohmann::json(args.text("text"));
                   }});
  return table;
}

}  // namespace nymra
