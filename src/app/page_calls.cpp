#include "app/page_calls.hpp"

namespace nymra {
namespace {

std::string unknown_command(const AppHandle& app, const std::string& name) {
  if (!std::string_view(name).starts_with(kPlatformPrefix)) return command_not_found(name);
  // The grant check names what the window may not call; a granted command without a row
  // has no facility behind it.
  if (Status allowed = check_grant(app.context().grants, name, nullptr); !allowed) return allowed.error();
  return name + " is not available in this build";
}

}  // namespace

void route_page_call(const CommandTable& table, const AppHandle& app, CommandCall call) {
  if (!handle_command(table, app, call)) call.respond(fail(unknown_command(app, call.name)));
}

}  // namespace nymra
