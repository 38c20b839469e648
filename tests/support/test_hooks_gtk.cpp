#include "test_hooks_gtk.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

namespace nymra {
namespace {

// Whether the bytes are UTF-8; a NUL is (GLib's check stops at one).
bool is_utf8(std::string_view bytes) {
  for (std::size_t at = 0; at <= bytes.size();) {
    const std::size_t nul = std::min(bytes.find('\0', at), bytes.size());
    if (!g_utf8_validate_len(bytes.data() + at, nul - at, nullptr)) return false;
    at = nul + 1;
  }
  return true;
}

}  // namespace

std::optional<ServedFile> TestHooks::serve(std::string_view path) {
  if (path != kTestBlankPage) return std::nullopt;
  return ServedFile{"<!doctype html><meta charset=\"utf-8\"><title>Nymra</title>", "text/html"};
}

void TestHooks::view_created(WebKitWebView* view) {
  view_ = view;
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  // Runs before the window's own handler decides, in the same turn of the main loop, so a
  // test that has seen the line knows the decision is made.
  g_signal_add_emission_hook(g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW), 0, on_policy_asked, nullptr,
                             nullptr);
  g_signal_connect(view, "destroy", G_CALLBACK(on_view_destroyed), this);
  GIOChannel* input = g_io_channel_unix_new(0);
  // Read as bytes: a line is handed on whole, a NUL or a byte that is not UTF-8 in it too
  // (as text, GLib ends reading for good at the first such line).
  g_io_channel_set_encoding(input, nullptr, nullptr);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), on_input, this);
  g_io_channel_unref(input);
}

void TestHooks::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  std::printf("nymra-test: load-finished %s\n", webkit_web_view_get_uri(view));
  std::fflush(stdout);
}

gboolean TestHooks::on_policy_asked(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
  auto* decision = static_cast<WebKitPolicyDecision*>(g_value_get_object(&params[1]));
  if (!WEBKIT_IS_NAVIGATION_POLICY_DECISION(decision)) return TRUE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  std::printf("nymra-test: navigation-asked %s\n", webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
  std::fflush(stdout);
  return TRUE;  // stay for later emissions
}

void TestHooks::on_view_destroyed(GtkWidget*, gpointer self) { static_cast<TestHooks*>(self)->view_ = nullptr; }

gboolean TestHooks::on_input(GIOChannel* channel, GIOCondition, gpointer self_ptr) {
  auto* self = static_cast<TestHooks*>(self_ptr);
  gchar* line = nullptr;
  gsize length = 0;
  const GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
  if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) {
    g_free(line);
    return G_SOURCE_REMOVE;  // end of input (or no input at all): the test keeps no more scripts for us
  }
  std::string_view command(line ? line : "", line ? length : 0);
  while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) command.remove_suffix(1);
  if (!self->view_ || command.empty()) {
    // no page to talk to, or nothing to run
  } else if (!is_utf8(command)) {
    // A script that is not UTF-8 is not run; the lines after it are.
    std::fprintf(stderr, "nymra-test: a script line that is not UTF-8 was skipped\n");
  } else if (command.starts_with("navigate ")) {
    webkit_web_view_load_uri(self->view_, (GtkHost::origin() + std::string(command.substr(9))).c_str());
  } else {
    // With its length: a NUL inside the line is part of the script, not its end.
    webkit_web_view_evaluate_javascript(self->view_, command.data(), static_cast<gssize>(command.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  }
  g_free(line);
  return G_SOURCE_CONTINUE;
}

}  // namespace nymra
