#include "app/page_calls.hpp"

#include "app/updater_calls.hpp"
#include "base/url.hpp"

namespace nymra {
namespace {

std::string argument_text(const CommandCall& call, const char* key) {
  if (call.args && call.args->is_object()) {
    if (auto it = call.args->find(key); it != call.args->end() && it->is_string()) return it->get<std::string>();
  }
  return {};
}

// The window commands that the grants allow: queries, and the maximize toggle. Without a
// window, and for a granted name this build does not answer, the value is null.
nlohmann::json window_command(Host& host, std::string_view what) {
  if (what == "toggle_maximize") {
    host.toggle_maximize();
    return nullptr;
  }
  auto state = host.main_window_state();
  if (!state) return nullptr;
  if (what == "title") return state->title;
  if (what == "inner_size") return {{"width", state->inner_width}, {"height", state->inner_height}};
  if (what == "is_maximized") return state->maximized;
  if (what == "is_focused") return state->focused;
  return nullptr;
}

CommandResult platform_command(const AppHandle& app, const CommandCall& call) {
  const AppContext& context = app.context();
  const std::string& name = call.name;
  const bool scoped = name == "plugin:opener|open_url";
  std::string url;
  if (scoped) url = argument_text(call, "url");
  if (auto allowed = check_grant(context.grants, name, scoped ? &url : nullptr); !allowed) return fail(allowed.error());

  if (name == "plugin:app|version") return nlohmann::json(context.package.version);
  if (name == "plugin:app|name") return nlohmann::json(context.product_name);
  if (name == "plugin:app|identifier") return nlohmann::json(context.identifier);
  if (name == "plugin:event|listen" || name == "plugin:event|unlisten") return nlohmann::json();  // page-side
  if (name.starts_with("plugin:window|")) return window_command(app.host(), name.substr(name.find('|') + 1));
  if (name == "plugin:deep-link|get_current") {
    auto links = app.deep_links().current();
    return links.empty() ? nlohmann::json() : nlohmann::json(links);
  }
  if (name == "plugin:process|exit") {
    int code = 0;
    if (call.args && call.args->is_object()) {
      if (auto it = call.args->find("code"); it != call.args->end() && it->is_number_integer()) code = it->get<int>();
    }
    app.run_on_main([app, code] { app.host().exit(code); });
    return nlohmann::json();
  }
  if (name == "plugin:process|restart") {
    app.run_on_main([app] { app.host().restart(); });
    return nlohmann::json();
  }
  if (name == "plugin:opener|open_url") {
    // Open the address in the form that passed the scope check, so that no other reading
    // of the text given by the page can lead elsewhere.
    if (auto opened = app.host().open_url(Url::parse(url).value().text()); !opened) return fail(opened.error());
    return nlohmann::json();
  }
  return fail(name + " is not available in this build");
}

}  // namespace

void route_page_call(const CommandTable& table, const AppHandle& app, CommandCall call) {
  if (std::string_view(call.name).starts_with(kUpdaterPrefix)) {
    if (auto allowed = check_grant(app.context().grants, call.name, nullptr); !allowed) {
      call.respond(fail(allowed.error()));
    } else {
      run_updater_call(app, std::move(call));
    }
    return;
  }
  if (std::string_view(call.name).starts_with(kPlatformPrefix)) {
    call.respond(platform_command(app, call));
    return;
  }
  if (!handle_command(table, app, call)) call.respond(fail(command_not_found(call.name)));
}

}  // namespace nymra
