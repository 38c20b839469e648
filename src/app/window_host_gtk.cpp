#include "app/window_host_gtk.hpp"

#include <filesystem>
#include <string_view>

#include "store/private_folder.hpp"

namespace nymra {
namespace {

std::string to_json_text(const nlohmann::json& value) {
  // ASCII-only output: safe inside a script, and invalid UTF-8 from a body cannot throw.
  return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

void free_function(gpointer data) { delete static_cast<std::function<void()>*>(data); }

gboolean run_function(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

}  // namespace

GtkHost::GtkHost() : main_thread_(std::this_thread::get_id()) {}

GtkHost::~GtkHost() {
  stop_bridge();
  if (content_manager_) g_object_unref(content_manager_);
  if (web_context_) g_object_unref(web_context_);
}

void GtkHost::attach(std::shared_ptr<Application> app, const CommandTable* commands, WindowExtras* extras) {
  app_ = std::move(app);
  commands_ = commands;
  extras_ = extras;
}

void GtkHost::on_closing(std::function<void()> fn) {
  on_closing_ = fn;
  close_.on_closing(std::move(fn));
}

void GtkHost::stop_bridge() {
  if (bridge_) bridge_->stop();
}

void GtkHost::run_on_main(std::function<void()> fn) {
  // Always queued (never run inline), so an emit from inside a listener cannot re-enter it.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_function, new std::function<void()>(std::move(fn)), free_function);
}

bool GtkHost::on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

Status GtkHost::make_web_context() {
  const AppContext& context = app_->context();
  // Local and session storage, caches: per user, in the data folder of the program.
  // The data folder holds the wizard's draft in plain text: both are the user's alone.
  const std::string data_dir = std::string(g_get_user_data_dir()) + "/" + context.identifier + "/webview";
  const std::string cache_dir = std::string(g_get_user_cache_dir()) + "/" + context.identifier + "/webview";
  for (const std::string& dir : {data_dir, cache_dir}) {
    // When this fails, WebKit still creates what it needs itself.
    const std::filesystem::path webview(dir);
    if (std::error_code failed = make_private_folder(webview.parent_path()); !failed) make_private_folder(webview);
  }
  WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  web_context_ = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  if (!web_context_) return fail("cannot create the web context");
  ServeOverride serve_extra;
  if (extras_) serve_extra = [extras = extras_](std::string_view path) { return extras->serve(path); };
  register_app_scheme(web_context_, *context.files, context.content_security_policy, std::move(serve_extra),
                      [this](WebKitURISchemeRequest* request) { bridge_->serve_request(request); });
  return success();
}

Status GtkHost::make_content_manager() {
  content_manager_ = webkit_user_content_manager_new();
  const std::string allow = origin() + "/*";
  const char* allow_list[] = {allow.c_str(), nullptr};
  WebKitUserScript* bridge = webkit_user_script_new(app_->context().bridge_script.c_str(),
                                                    WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(content_manager_, bridge);
  webkit_user_script_unref(bridge);
  return success();
}

Status GtkHost::make_window() {
  const AppContext& context = app_->context();
  const WindowDefinition& def = context.window;
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!window_) return fail("cannot create the window");
  gtk_widget_set_name(window_, def.label.c_str());
  gtk_window_set_title(GTK_WINDOW(window_), def.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), def.width, def.height);
  GdkGeometry hints{};
  hints.min_width = def.min_width;
  hints.min_height = def.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(GTK_WINDOW(window_), def.resizable);
  gtk_window_set_decorated(GTK_WINDOW(window_), def.decorations);
  const WindowIcon& icon = context.window_icon;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height,
                                               icon.width * 4, nullptr, nullptr);
  gtk_window_set_icon(GTK_WINDOW(window_), pixbuf);
  g_object_unref(pixbuf);
  return success();
}

Status GtkHost::open_main_window() {
  const WindowDefinition& def = app_->context().window;
  bridge_ = std::make_unique<BridgeTransport>(app_, *commands_);
  TRY(make_web_context());
  TRY(make_content_manager());

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, def.devtools);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_webgl(settings, TRUE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, extras_ != nullptr);
  // A page left is never kept to come back to: back in the history it loads anew and reads
  // the character as stored. Kept, it showed the document it had when it was left, and its
  // saves in flight failed with "Load failed" though they were stored.
  webkit_settings_set_enable_page_cache(settings, FALSE);
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager",
                                       content_manager_, "settings", settings, nullptr));
  g_object_unref(settings);
  if (!view_) return fail("cannot create the web view");
  TRY(bridge_->connect(content_manager_, view_));
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
  if (extras_) extras_->view_created(view_);

  TRY(make_window());
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  close_.attach(window_, view_);

  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  webkit_web_view_load_uri(view_, (origin() + def.page).c_str());
  gtk_widget_show_all(window_);
  if (def.focused) gtk_window_present(GTK_WINDOW(window_));
  return success();
}

gboolean GtkHost::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;  // responses: the default
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // The window stays on the program's own origin; anything else is not loaded in it.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_app_page(uri)) {
    webkit_policy_decision_use(decision);
  } else if (uri && std::string_view(uri) == "about:blank") {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

GtkWidget* GtkHost::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void GtkHost::on_destroy(GtkWidget*, gpointer self_ptr) {
  auto* self = static_cast<GtkHost*>(self_ptr);
  self->close_.detach();
  if (self->bridge_) self->bridge_->forget_view();
  self->window_ = nullptr;
  self->view_ = nullptr;
  if (self->on_closing_) self->on_closing_();
  gtk_main_quit();
}

void GtkHost::emit_to_page(const std::string& event, const nlohmann::json& payload) {
  if (!view_) return;
  const std::string script = "window.__NYMRA_EMIT__ && window.__NYMRA_EMIT__(" + to_json_text(event) + ", " +
                             to_json_text(payload) + ");";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

bool GtkHost::focus_main_window() {
  if (!window_) return false;
  // Only the keyboard focus: a hidden or minimised window is not shown or restored for it.
  GdkWindow* surface = gtk_widget_get_window(window_);
  if (!gtk_widget_get_visible(window_) || !surface || (gdk_window_get_state(surface) & GDK_WINDOW_STATE_ICONIFIED)) {
    return true;
  }
  gtk_window_present(GTK_WINDOW(window_));
  return true;
}

Status GtkHost::open_url(const std::string& url) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
    std::string text = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    return fail("open url: " + text);
  }
  return success();
}

// Exit and restart end the program the way closing the window does: the page's close
// handlers are awaited first (the sheet's pending save reaches the store), then the loop ends.
void GtkHost::exit(int code) {
  exit_code_ = code;
  if (!close_.begin_close()) gtk_main_quit();
}

void GtkHost::restart() {
  restart_ = true;
  if (!close_.begin_close()) gtk_main_quit();
}

std::optional<WindowState> GtkHost::main_window_state() {
  if (!window_) return std::nullopt;
  GtkWindow* window = GTK_WINDOW(window_);
  const char* title = gtk_window_get_title(window);
  return WindowState{title ? title : "",
                     gtk_widget_get_allocated_width(GTK_WIDGET(view_)),
                     gtk_widget_get_allocated_height(GTK_WIDGET(view_)),
                     static_cast<bool>(gtk_window_is_maximized(window)),
                     static_cast<bool>(gtk_window_is_active(window))};
}

void GtkHost::toggle_maximize() {
  if (!window_) return;
  GtkWindow* window = GTK_WINDOW(window_);
  if (gtk_window_is_maximized(window)) {
    gtk_window_unmaximize(window);
  } else {
    gtk_window_maximize(window);
  }
}

}  // namespace nymra
