#pragma once
// The window host on Linux: one GTK window with a WebKitGTK web view that shows the
// embedded front end under the program's own origin (nymra-app://app.localhost), the page
// bridge, and the services that the application asks of its host.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/application.hpp"
#include "app/command_dispatcher.hpp"
#include "context/request_resolver.hpp"

namespace nymra {

inline constexpr const char* kAppScheme = "nymra-app";
inline constexpr const char* kAppHost = "app.localhost";

// What only the test program adds to the window (tests/support/test_hooks_gtk.cpp); with
// them the page's console also goes to standard output. The program users run passes none,
// so it carries no test code at all.
class WindowExtras {
 public:
  virtual ~WindowExtras() = default;
  // A file served in place of the embedded ones for this request path, or nothing.
  virtual std::optional<ServedFile> serve(std::string_view path) = 0;
  // Called once, when the web view exists (before its page loads).
  virtual void view_created(WebKitWebView* view) = 0;
};

class GtkHost final : public Host {
 public:
  GtkHost();
  ~GtkHost() override;

  void attach(std::shared_ptr<Application> app, const CommandTable* commands, WindowExtras* extras = nullptr);
  // Creates the window "main" and loads its page; the error says what could not be made.
  Status open_main_window();
  // Called on the main thread once, when the window starts to close (or goes without a
  // close request): hand-overs are refused from then on.
  void on_closing(std::function<void()> fn) { on_closing_ = std::move(fn); }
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

  bool is_own_page(const char* uri) const;
  // Asks the page's close handlers, then closes the window (false: there is no page to ask).
  bool begin_close();

  std::thread::id main_thread_;
  std::shared_ptr<Application> app_;
  const CommandTable* commands_ = nullptr;
  WindowExtras* extras_ = nullptr;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool closing_ = false;  // a close request has asked the page to close
  std::function<void()> on_closing_;
  guint close_timer_ = 0;  // the fall-back that closes a window whose page does not answer
  WebKitWebContext* web_context_ = nullptr;
  WebKitUserContentManager* content_manager_ = nullptr;
  int exit_code_ = 0;
  bool restart_ = false;
};

}  // namespace nymra
