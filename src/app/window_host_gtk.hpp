#pragma once
// The window host on Linux: one GTK window with a WebKitGTK web view and its web context,
// and the services that the application asks of its host. The jobs around it live in files
// of their own: serving the embedded front end (scheme_server_gtk), the page bridge's
// transport (bridge_transport_gtk), the close protocol (close_protocol_gtk) and the desktop
// tests' hooks (tests/support/test_hooks_gtk, through WindowExtras).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/app_origin.hpp"
#include "app/application.hpp"
#include "app/bridge_transport_gtk.hpp"
#include "app/close_protocol_gtk.hpp"
#include "app/command_dispatcher.hpp"
#include "app/scheme_server_gtk.hpp"
#include "context/request_resolver.hpp"

namespace nymra {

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
  void on_closing(std::function<void()> fn);
  // Answers what the page has sent already; then no more calls are taken.
  void stop_bridge();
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
  std::optional<WindowState> main_window_state() override;
  void toggle_maximize() override;

  static std::string origin() { return app_origin(); }

 private:
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static void on_destroy(GtkWidget*, gpointer self);

  // The web context (storage in the user's data folder, the program's scheme) and the
  // content manager with the page bridge.
  Status make_web_context();
  Status make_content_manager();
  Status make_window();

  std::thread::id main_thread_;
  std::shared_ptr<Application> app_;
  const CommandTable* commands_ = nullptr;
  WindowExtras* extras_ = nullptr;
  std::function<void()> on_closing_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;
  WebKitUserContentManager* content_manager_ = nullptr;
  std::unique_ptr<BridgeTransport> bridge_;
  CloseProtocol close_;
  int exit_code_ = 0;
  bool restart_ = false;
};

}  // namespace nymra
