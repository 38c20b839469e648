#pragma once
// The page bridge's native end: the script message handler with reply that invoke() posts
// every command to, and the request channel (a GET of kBridgePath) by which the page fetches
// a call's answer ("reply=<ticket>"; bridge_routes says what a request may ask, ParkedReplies
// why answers travel so). The handler answers a posted message with a ticket at once, or
// refuses it then, before its command runs, when too many calls wait for their answers. A
// message past kMaxBridgeMessageBytes is refused unread (by its length, before its text is
// copied out of the script value); a message is read whole, with its length. The main loop
// only takes the message's text and hands it on; a worker thread of the bridge reads it and
// runs the call (the platform's own "plugin:" commands go back to the main loop, which they
// need). Commands that run at once run on that worker, one after another in the order the
// page sent them. A reply is written on the thread that answers and only handed to the page
// on the main loop. When the page goes (another page is committed, its web process ends, the
// view goes), the answers it left unfetched are dropped. Every WebKit and script object is
// taken, used and let go on the main loop (MainLoopRef).
#include <webkit2/webkit2.h>

#include <memory>

#include "app/application.hpp"
#include "app/command_dispatcher.hpp"
#include "app/parked_replies.hpp"
#include "app/serial_worker.hpp"
#include "base/result.hpp"

namespace nymra {

class BridgeTransport {
 public:
  BridgeTransport(std::shared_ptr<Application> app, const CommandTable& commands);

  // Registers the message handler named kBridgeHandlerName on the content manager and follows
  // the view's pages. Calls are answered only while the view shows a page of the program's own
  // origin.
  Status connect(WebKitUserContentManager* manager, WebKitWebView* view);
  // A request of the bridge's address (kBridgePath): a posted call's answer, by its ticket.
  // The request's body is never read.
  void serve_request(WebKitURISchemeRequest* request);
  // The view is gone: later messages have no page to come from.
  void forget_view();
  // Runs what the page has sent already, then ends the worker.
  void stop() { worker_.stop(); }

 private:
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_web_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  bool page_is_own() const;

  std::shared_ptr<Application> app_;
  const CommandTable& commands_;
  WebKitWebView* view_ = nullptr;
  std::shared_ptr<ParkedReplies> replies_ = std::make_shared<ParkedReplies>();
  SerialWorker worker_;  // last: its jobs use the rest
};

}  // namespace nymra
