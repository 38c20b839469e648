#pragma once
// The window host on Linux: one GTK window with a WebKitGTK web view that shows the
// embedded front end under the program's own origin (nymra-app://app.localhost), the page
// bridge, and the services that the application asks of its host.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/application.hpp"
#include "app/command_dispatcher.hpp"

namespace nymra {

inline constexpr const char* kAppScheme = "nymra-app";
inline constexpr const char* kAppHost = "app.localhost";

// Only for the desktop tests (NYMRA_TEST_HOOKS=1): the page's console and every finished
// page load come out on the output, each line read from standard input is run as a script
// in the current page ("navigate <path>" loads a page instead), and an empty page of the
// program's origin is served at kTestBlankPage, so tests need not race the front end.
inline constexpr std::string_view kTestBlankPage = "/__test__/blank.html";
struct TestHooks {
  bool enabled = false;
};

class GtkHost final : public Host {
 public:
  GtkHost();
  ~GtkHost() override;

  void attach(std::shared_ptr<Application> app, const CommandTable* commands, TestHooks hooks);
  // Creates the window "main" and loads its page; the error says what could not be made.
  Status open_main_window();
  int exit_code() const { return exit_code_; }
  bool restart_requested() const { return restart_; }

  // Host
  void run_on_main(std::function<void()> fn) override;
  bool on_main_thread() const override;
  void emit_to_page(const std::string& event, const nlohmann::json& payload) override;
  bool focus_main_window() override;
  Status open_url(const std::string& url) override;
  void exit(int code) override;
  void restart() override;
  nlohmann::json window_query(const std::string& what) override;

  static std::string origin();

 private:
  static void serve_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self);
  static void on_close_handlers_done(GObject* view, GAsyncResult* result, gpointer self);
  static void on_view_close(WebKitWebView*, gpointer self);
  static gboolean on_close_timeout(gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_test_input(GIOChannel* channel, GIOCondition, gpointer self);

  bool is_own_page(const char* uri) const;
  // Asks the page's close handlers, then closes the window (false: there is no page to ask).
  bool begin_close();

  std::thread::id main_thread_;
  std::shared_ptr<Application> app_;
  const CommandTable* commands_ = nullptr;
  TestHooks hooks_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool closing_ = false;  // a close request has asked the page to close
  guint close_timer_ = 0;  // the fall-back that closes a window whose page does not answer
  WebKitWebContext* web_context_ = nullptr;
  WebKitUserContentManager* content_manager_ = nullptr;
  int exit_code_ = 0;
  bool restart_ = false;
};

}  // namespace nymra
