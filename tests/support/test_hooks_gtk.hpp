#pragma once
// The window's test hooks, in the test program only: the page's console and every finished
// page load come out on standard output ("nymra-test: load-finished <uri>"; each navigation
// the window is asked to decide on, "nymra-test: navigation-asked <uri>"), each line read
// from standard input runs as a script in the current page ("navigate <path>" loads a page
// instead; a line is read as bytes, so one with a NUL in it does not end the input), and an empty page of the program's origin is served at kTestBlankPage, so tests
// need not race the front end.
#include <string_view>

#include "app/window_host_gtk.hpp"

namespace nymra {

inline constexpr std::string_view kTestBlankPage = "/__test__/blank.html";

class TestHooks final : public WindowExtras {
 public:
  std::optional<ServedFile> serve(std::string_view path) override;
  void view_created(WebKitWebView* view) override;

 private:
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer);
  static gboolean on_policy_asked(GSignalInvocationHint*, guint, const GValue* params, gpointer);
  static void on_view_destroyed(GtkWidget*, gpointer self);
  static gboolean on_input(GIOChannel* channel, GIOCondition, gpointer self);

  WebKitWebView* view_ = nullptr;
};

}  // namespace nymra
