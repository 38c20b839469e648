#include "app/page_calls.hpp"

#include "context/capabilities.hpp"

namespace nymra {
namespace {

// The window's grants are the table's rows: a platform command without a row is not granted.
std::string unknown_command(const AppHandle& app, const std::string& name) {
  if (!std::string_view(name).starts_with(kPlatformPrefix)) return command_not_found(name);
  return not_granted(app.context().grants, name).text;
}

}  // namespace

void route_page_call(const CommandTable& table, const AppHandle& app, CommandCall call) {
  if (!handle_command(table, app, call)) call.respond(fail(unknown_command(app, call.name)));
}

}  // namespace nymra
