#pragma once
// The page bridge's native end: the script message handler with reply that invoke() posts
// to, and the second channel for the commands that load a document (a GET of kBridgePath with
// the message as its query, whose response is the reply: its bytes never become a script value
// on the main loop); a request answers only the command table's Transport::Request rows. The
// handler answers a posted message with a ticket, and the page fetches the answer by it on the
// second channel ("reply=<ticket>"; ParkedReplies says why). A
// message past kMaxBridgeMessageBytes is refused unread (a posted one by its length, before
// its text is copied out of the script value). The main loop only takes the message's text
// and hands it on; a worker thread of the
// bridge reads it and runs the call (the platform's own "plugin:" commands go back to the
// main loop, which they need). Commands that run at once run on that worker, one after
// another in the order the page sent them. A reply is written on the thread that answers
// ({"ok": value} or {"err": text}; a raw_json value as its text, unread) and only handed to
// the page on the main loop. Every WebKit and script object is taken, used and let go on the
// main loop (MainLoopRef).
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>

#include "app/application.hpp"
#include "app/command_dispatcher.hpp"
#include "app/main_loop_ref_gtk.hpp"
#include "app/parked_replies.hpp"
#include "app/serial_worker.hpp"
#include "base/result.hpp"

namespace nymra {

class PendingReply;

// The channel a message came by: posted to the script message handler, or a request's address.
enum class Channel { message, request };

class BridgeTransport {
 public:
  BridgeTransport(std::shared_ptr<Application> app, const CommandTable& commands);

  // Registers the message handler named kBridgeHandlerName on the content manager. Calls
  // are answered only while the view shows a page of the program's own origin.
  Status connect(WebKitUserContentManager* manager, WebKitWebView* view);
  // A request of the bridge's second channel (kBridgePath): the same message as its query, the
  // reply as the response body. The request's body is never read.
  void serve_request(WebKitURISchemeRequest* request);
  // The view is gone: later messages have no page to come from.
  void forget_view() { view_ = nullptr; }
  // Runs what the page has sent already, then ends the worker.
  void stop() { worker_.stop(); }

 private:
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer self);
  bool page_is_own() const;
  // Hands the message to the worker, in the order the page sent it; the worker undoes the
  // percent escapes of a message that came in an address.
  void take(std::shared_ptr<std::string> text, Channel channel, std::shared_ptr<PendingReply> pending);

  std::shared_ptr<Application> app_;
  const CommandTable& commands_;
  WebKitWebView* view_ = nullptr;
  std::shared_ptr<ParkedReplies> replies_ = std::make_shared<ParkedReplies>();
  SerialWorker worker_;  // last: its jobs use the rest
};

// The reply's text for the page: {"ok": value} or {"err": text}, without escaping what
// need not be (invalid UTF-8 from a body becomes U+FFFD).
std::string bridge_reply_text(const CommandResult& result);

}  // namespace nymra
