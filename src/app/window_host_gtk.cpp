#include "app/window_host_gtk.hpp"

#include <cstdio>
#include <filesystem>
#include <string_view>

#include "app/page_calls.hpp"
#include "base/raw_json.hpp"
#include "context/bridge_script.hpp"
#include "context/request_resolver.hpp"
#include "store/private_folder.hpp"

namespace nymra {
namespace {

std::string to_json_text(const nlohmann::json& value) {
  // ASCII-only output: safe inside a script, and invalid UTF-8 from a body cannot throw.
  return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

std::string with_charset(std::string_view type) {
  if (type.starts_with("text/") || type == "application/json") return std::string(type) + "; charset=utf-8";
  return std::string(type);
}

void free_function(gpointer data) { delete static_cast<std::function<void()>*>(data); }

gboolean run_function(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

}  // namespace

GtkHost::GtkHost() : main_thread_(std::this_thread::get_id()) {}

GtkHost::~GtkHost() {
  if (content_manager_) g_object_unref(content_manager_);
  if (web_context_) g_object_unref(web_context_);
}

std::string GtkHost::origin() { return std::string(kAppScheme) + "://" + kAppHost; }

void GtkHost::attach(std::shared_ptr<Application> app, const CommandTable* commands, WindowExtras* extras) {
  app_ = std::move(app);
  commands_ = commands;
  extras_ = extras;
}

void GtkHost::run_on_main(std::function<void()> fn) {
  // Always queued (never run inline), so an emit from inside a listener cannot re-enter it.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_function, new std::function<void()>(std::move(fn)), free_function);
}

bool GtkHost::on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

bool GtkHost::is_own_page(const char* uri) const {
  if (!uri) return false;
  const std::string prefix = origin() + "/";
  return std::string_view(uri).starts_with(prefix);
}

Status GtkHost::open_main_window() {
  const AppContext& context = app_->context();
  const WindowDefinition& def = context.window;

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

  webkit_web_context_register_uri_scheme(web_context_, kAppScheme, serve_scheme_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);

  content_manager_ = webkit_user_content_manager_new();
  const std::string allow = origin() + "/*";
  const char* allow_list[] = {allow.c_str(), nullptr};
  WebKitUserScript* bridge = webkit_user_script_new(
      context.bridge_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      allow_list, nullptr);
  webkit_user_content_manager_add_script(content_manager_, bridge);
  webkit_user_script_unref(bridge);
  g_signal_connect(content_manager_, (std::string("script-message-with-reply-received::") + kBridgeHandlerName).c_str(),
                   G_CALLBACK(on_script_message), this);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(content_manager_, kBridgeHandlerName,
                                                                               nullptr)) {
    return fail("cannot register the page bridge");
  }

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, def.devtools);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_webgl(settings, TRUE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, extras_ != nullptr);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager",
                                       content_manager_, "settings", settings, nullptr));
  g_object_unref(settings);
  if (!view_) return fail("cannot create the web view");
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
  if (extras_) extras_->view_created(view_);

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
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete_event), this);
  g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this);

  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  webkit_web_view_load_uri(view_, (origin() + def.page).c_str());
  gtk_widget_show_all(window_);
  if (def.focused) gtk_window_present(GTK_WINDOW(window_));
  return success();
}

void GtkHost::serve_scheme_request(WebKitURISchemeRequest* request, gpointer self_ptr) {
  auto* self = static_cast<GtkHost*>(self_ptr);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!self->is_own_page(uri)) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown host");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto served = serve_request(*self->app_->context().files, request_path_of(uri));
  if (self->extras_) {
    if (auto page = self->extras_->serve(request_path_of(uri))) served = std::move(*page);
  }
  if (!served) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, served.error().c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* body = new std::string(std::move(served.value().body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer data) { delete static_cast<std::string*>(data); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  const std::string content_type = with_charset(served.value().content_type);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  // The same type as a header, so that fetch() sees it too.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  // Every file, not only pages: a worker takes its policy from its own script's answer.
  const std::string& policy = self->app_->context().content_security_policy;
  if (!policy.empty()) soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

gboolean GtkHost::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer self_ptr) {
  auto* self = static_cast<GtkHost*>(self_ptr);
  JSCContext* js = jsc_value_get_context(value);
  auto answer = [js, reply](const CommandResult& result) {
    std::string envelope;
    if (!result) {
      envelope = to_json_text(nlohmann::json{{"err", result.error()}});
    } else if (auto raw = raw_json_text(result.value())) {
      envelope = "{\"ok\":" + *raw + "}";  // written by its maker, key order kept
    } else {
      envelope = to_json_text(nlohmann::json{{"ok", result.value()}});
    }
    JSCValue* text = jsc_value_new_string(js, envelope.c_str());
    webkit_script_message_reply_return_value(reply, text);
    g_object_unref(text);
  };

  // Only pages of the program's own origin may call it.
  if (!self->is_own_page(webkit_web_view_get_uri(self->view_))) {
    answer(fail("refused: the page is not of the program's own origin"));
    return TRUE;
  }
  nlohmann::json message;
  if (jsc_value_is_string(value)) {
    char* raw = jsc_value_to_string(value);
    message = nlohmann::json::parse(raw, nullptr, false);
    g_free(raw);
  }
  if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
    answer(fail("malformed bridge message"));
    return TRUE;
  }

  CommandCall call;
  call.name = message["cmd"].get<std::string>();
  // The arguments are moved, not copied: a copy recurses as deep as the page nested them.
  if (!message.contains("bytes")) {
    auto args = message.find("args");
    call.args = args != message.end() ? std::move(*args) : nlohmann::json::object();
  }
  g_object_ref(js);
  webkit_script_message_reply_ref(reply);
  auto shared_answer = std::make_shared<std::function<void(const CommandResult&)>>(answer);
  call.respond = [shared_answer, js, reply](CommandResult result) {
    (*shared_answer)(result);
    webkit_script_message_reply_unref(reply);
    g_object_unref(js);
  };
  route_page_call(*self->commands_, self->app_->handle(), std::move(call));
  return TRUE;
}

gboolean GtkHost::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self_ptr) {
  auto* self = static_cast<GtkHost*>(self_ptr);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;  // responses: the default
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // The window stays on the program's own origin; anything else is not loaded in it.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && self->is_own_page(uri)) {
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
  if (self->close_timer_) g_source_remove(self->close_timer_);
  self->close_timer_ = 0;
  self->window_ = nullptr;
  self->view_ = nullptr;
  if (self->on_closing_) self->on_closing_();
  gtk_main_quit();
}

// Closing the window first awaits the page's close handlers (the sheet writes a pending save
// there and resolves once the store has answered), then lets the page run its unload
// handlers, and the view's "close" signal destroys the window. Unload handlers alone are not
// enough: a save they start is a message that may still be in flight when the window goes.
// A page that does not answer within five seconds, or a second close request, does not keep
// the window open.
gboolean GtkHost::on_delete_event(GtkWidget*, GdkEvent*, gpointer self_ptr) {
  auto* self = static_cast<GtkHost*>(self_ptr);
  if (self->closing_) return FALSE;
  return self->begin_close();
}

bool GtkHost::begin_close() {
  if (!view_) return false;
  if (closing_) return true;  // the close under way ends the loop
  closing_ = true;
  if (on_closing_) on_closing_();
  static constexpr char kAwaitCloseHandlers[] =
      "if (typeof window.__NYMRA_BEFORE_CLOSE__ === 'function') await window.__NYMRA_BEFORE_CLOSE__();"
      "return true;";
  webkit_web_view_call_async_javascript_function(view_, kAwaitCloseHandlers, -1, nullptr, nullptr, nullptr, nullptr,
                                                 on_close_handlers_done, this);
  close_timer_ = g_timeout_add(5000, on_close_timeout, this);
  return true;
}

void GtkHost::on_close_handlers_done(GObject* view, GAsyncResult* result, gpointer self_ptr) {
  auto* self = static_cast<GtkHost*>(self_ptr);
  // Whatever the handlers answered (a page of another kind, a failed save), the window closes.
  if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr)) {
    g_object_unref(value);
  }
  if (self->view_) webkit_web_view_try_close(self->view_);
}

void GtkHost::on_view_close(WebKitWebView*, gpointer self_ptr) {
  auto* self = static_cast<GtkHost*>(self_ptr);
  if (self->window_) gtk_widget_destroy(self->window_);
}

gboolean GtkHost::on_close_timeout(gpointer self_ptr) {
  auto* self = static_cast<GtkHost*>(self_ptr);
  self->close_timer_ = 0;
  if (self->window_) gtk_widget_destroy(self->window_);
  return G_SOURCE_REMOVE;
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
  if (!begin_close()) gtk_main_quit();
}

void GtkHost::restart() {
  restart_ = true;
  if (!begin_close()) gtk_main_quit();
}

nlohmann::json GtkHost::window_query(const std::string& what) {
  if (!window_) return nullptr;
  GtkWindow* window = GTK_WINDOW(window_);
  if (what == "title") return gtk_window_get_title(window) ? gtk_window_get_title(window) : "";
  if (what == "inner_size") {
    return {{"width", gtk_widget_get_allocated_width(GTK_WIDGET(view_))},
            {"height", gtk_widget_get_allocated_height(GTK_WIDGET(view_))}};
  }
  if (what == "is_maximized") return static_cast<bool>(gtk_window_is_maximized(window));
  if (what == "is_focused") return static_cast<bool>(gtk_window_is_active(window));
  if (what == "toggle_maximize") {
    if (gtk_window_is_maximized(window)) {
      gtk_window_unmaximize(window);
    } else {
      gtk_window_maximize(window);
    }
  }
  return nullptr;
}

}  // namespace nymra
