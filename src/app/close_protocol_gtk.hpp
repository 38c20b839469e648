#pragma once
// Closing the window first awaits the page's close handlers (the sheet writes a pending save
// there and resolves once the store has answered), then lets the page run its unload
// handlers, and the view's "close" signal destroys the window. Unload handlers alone are not
// enough: a save they start is a message that may still be in flight when the window goes.
// A page that does not answer within five seconds, or a second close request, does not keep
// the window open. Exit and restart go the same way.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

namespace nymra {

class CloseProtocol {
 public:
  // Takes over the window's close request and the view's "close" signal.
  void attach(GtkWidget* window, WebKitWebView* view);
  // Called once when a close begins (the page is asked).
  void on_closing(std::function<void()> fn) { on_closing_ = std::move(fn); }
  // The window is gone (its "destroy" signal): nothing is left to close.
  void detach();

  // Asks the page's close handlers, then closes the window; false when there is no page to
  // ask. A close already under way answers true and ends the window by itself.
  bool begin_close();

 private:
  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self);
  static void on_close_handlers_done(GObject* view, GAsyncResult* result, gpointer self);
  static void on_view_close(WebKitWebView*, gpointer self);
  static gboolean on_close_timeout(gpointer self);

  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool closing_ = false;  // a close request has asked the page to close
  std::function<void()> on_closing_;
  guint close_timer_ = 0;  // the fall-back that closes a window whose page does not answer
};

}  // namespace nymra
