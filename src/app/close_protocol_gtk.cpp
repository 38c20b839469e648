/*
 * Carries a window close through steps on the GTK main loop: a script call, its completion
 * callback, the view's "close" signal, then destruction. Each callback gets this object as a raw
 * pointer, so it must outlive them. closing_ is never reset, and null pointers after detach() turn
 * late callbacks into no-ops.
 */
#include "app/close_protocol_gtk.hpp"

namespace nymra {

void CloseProtocol::attach(GtkWidget* window, WebKitWebView* view) {
  window_ = window;
  view_ = view;
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete_event), this);
  g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this);
}

void CloseProtocol::detach() {
  if (close_timer_) g_source_remove(close_timer_);
  close_timer_ = 0;
  window_ = nullptr;
  view_ = nullptr;
}

// FALSE lets GTK destroy the window, TRUE keeps it: the first request waits for the page, a second
// one closes at once.
gboolean CloseProtocol::on_delete_event(GtkWidget*, GdkEvent*, gpointer self_ptr) {
  auto* self = static_cast<CloseProtocol*>(self_ptr);
  if (self->closing_) return FALSE;
  return self->begin_close();
}

bool CloseProtocol::begin_close() {
  if (!view_) return false;
  if (closing_) return true;  // the close under way ends the loop
  closing_ = true;
  if (on_closing_) on_closing_();
  static constexpr char kAwaitCloseHandlers[] =
      "if (typeof window.__NYMRA_BEFORE_CLOSE__ === 'function') await window.__NYMRA_BEFORE_CLOSE__();"
      "return true;";
  webkit_web_view_call_async_javascript_function(view_, kAwaitCloseHandlers, -1, nullptr, nullptr, nullptr, nullptr,
                                                 on_close_handlers_done, this);
  // Not cancelled when the handlers answer, so the 5000 ms also bound the unload step.
  close_timer_ = g_timeout_add(5000, on_close_timeout, this);
  return true;
}

void CloseProtocol::on_close_handlers_done(GObject* view, GAsyncResult* result, gpointer self_ptr) {
  auto* self = static_cast<CloseProtocol*>(self_ptr);
  // Whatever the handlers answered (a page of another kind, a failed save), the window closes.
  if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr)) {
    g_object_unref(value);
  }
  if (self->view_) webkit_web_view_try_close(self->view_);
}

void CloseProtocol::on_view_close(WebKitWebView*, gpointer self_ptr) {
  auto* self = static_cast<CloseProtocol*>(self_ptr);
  if (self->window_) gtk_widget_destroy(self->window_);
}

gboolean CloseProtocol::on_close_timeout(gpointer self_ptr) {
  auto* self = static_cast<CloseProtocol*>(self_ptr);
  // Cleared before the destroy, so that a detach() during it does not remove the running source;
  // the return value does that.
  self->close_timer_ = 0;
  if (self->window_) gtk_widget_destroy(self->window_);
  return G_SOURCE_REMOVE;
}

}  // namespace nymra
