#include "app/bridge_transport_gtk.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "app/app_origin.hpp"
#include "app/bridge_message.hpp"
#include "app/bridge_routes.hpp"
#include "app/main_loop_ref_gtk.hpp"
#include "context/bridge_script.hpp"

namespace nymra {
namespace {

// The answer to a posted message, answered once from any thread: shaped and counted against
// the bound of waiting answers on the answering thread, and parked under the message's ticket
// on the main loop until the page fetches it.
void park_answer(const AppHandle& app, std::shared_ptr<ParkedReplies> replies, std::uint64_t ticket,
                 const CommandResult& result) {
  auto held = std::make_shared<HeldReply>(replies->hold(bridge_reply_body(result)));
  auto park = [replies = std::move(replies), ticket, held] { replies->answer(ticket, std::move(*held)); };
  if (app.host().on_main_thread()) {
    park();
  } else {
    app.run_on_main(std::move(park));
  }
}

// Answers a request of the bridge's address with a body, on the main loop, once.
void respond(WebKitURISchemeRequest* request, ReplyBody reply) {
  auto* body = new std::string(std::move(reply.bytes));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer data) { delete static_cast<std::string*>(data); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_content_type(response, "application/json; charset=utf-8");
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", "application/json; charset=utf-8");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  if (reply.deflated) soup_message_headers_append(headers, "X-Nymra-Body", "deflate");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// The length of a script string in UTF-16 units, asked of the engine: the string is not
// copied out. A string of more units than the limit has more UTF-8 bytes than it too.
double script_string_length(JSCValue* string) {
  JSCValue* length_of = jsc_context_evaluate(jsc_value_get_context(string), "(function (s) { return s.length; })", -1);
  JSCValue* length = jsc_value_function_call(length_of, JSC_TYPE_VALUE, string, G_TYPE_NONE);
  const double units = jsc_value_to_double(length);
  g_object_unref(length);
  g_object_unref(length_of);
  return units;
}

// The script string's UTF-8 text, whole: with its length, so that a NUL inside it does not
// end it (the message is then refused as malformed, not read as the part before the NUL).
std::string script_string_text(JSCValue* string) {
  GBytes* bytes = jsc_value_to_string_as_bytes(string);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text(data ? data : "", data ? size : 0);
  g_bytes_unref(bytes);
  return text;
}

}  // namespace

BridgeTransport::BridgeTransport(std::shared_ptr<Application> app, const CommandTable& commands)
    : app_(std::move(app)), commands_(commands) {}

Status BridgeTransport::connect(WebKitUserContentManager* manager, WebKitWebView* view) {
  view_ = view;
  g_signal_connect(manager, (std::string("script-message-with-reply-received::") + kBridgeHandlerName).c_str(),
                   G_CALLBACK(on_script_message), this);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBridgeHandlerName, nullptr)) {
    return fail("cannot register the page bridge");
  }
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_ended), this);
  return success();
}

void BridgeTransport::forget_view() {
  view_ = nullptr;
  replies_->page_gone();
}

bool BridgeTransport::page_is_own() const { return view_ && is_app_page(webkit_web_view_get_uri(view_)); }

void BridgeTransport::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // Committed: the view shows another document now, and the one before can fetch nothing.
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<BridgeTransport*>(self)->replies_->page_gone();
}

void BridgeTransport::on_web_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
  static_cast<BridgeTransport*>(self)->replies_->page_gone();
}

gboolean BridgeTransport::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                            WebKitScriptMessageReply* reply, gpointer self_ptr) {
  auto* self = static_cast<BridgeTransport*>(self_ptr);
  // Only pages of the program's own origin may call it (and fetch an answer).
  if (!self->page_is_own()) {
    webkit_script_message_reply_return_error_message(reply, kRefusedForeignPage);
    return TRUE;
  }
  // Refused as it comes, before anything runs: no answer kept for a waiting caller is dropped.
  const auto ticket = self->replies_->open();
  if (!ticket) {
    webkit_script_message_reply_return_error_message(reply, kRefusedTooManyCalls);
    return TRUE;
  }
  // The handler answers the ticket at once, a number: no string of the program's ever becomes
  // a reply value, and no script object is held past this handler.
  JSCValue* number = jsc_value_new_number(jsc_value_get_context(value), static_cast<double>(*ticket));
  webkit_script_message_reply_return_value(reply, number);
  g_object_unref(number);

  auto answer = [app = self->app_->handle(), replies = self->replies_, ticket = *ticket](CommandResult result) {
    park_answer(app, replies, ticket, result);
  };
  if (!jsc_value_is_string(value)) {
    answer(fail(kMalformedBridgeMessage));
    return TRUE;
  }
  // Measured before it is copied out; the worker checks the copy's bytes.
  if (script_string_length(value) > static_cast<double>(kMaxBridgeMessageBytes)) {
    answer(fail(kBridgeMessageTooLarge));
    return TRUE;
  }
  auto text = std::make_shared<std::string>(script_string_text(value));
  self->worker_.post([text, replies = self->replies_, app = self->app_->handle(), &commands = self->commands_,
                      answer = std::move(answer)] { run_posted_call(*text, *replies, app, commands, answer); });
  return TRUE;
}

void BridgeTransport::serve_request(WebKitURISchemeRequest* request) {
  auto reply = std::make_shared<MainLoopRef<WebKitURISchemeRequest>>(
      WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)), unref_gobject<WebKitURISchemeRequest>);
  auto deliver = [reply](ReplyBody body) {
    respond(reply->get(), std::move(body));
    reply->reset();
  };
  if (!page_is_own()) {
    deliver(bridge_reply_body(fail(kRefusedForeignPage)));
    return;
  }
  // Only the method and the address: a request's body is never read, whatever its kind or
  // type. WebKit's one way to hand it over (webkit_uri_scheme_request_get_http_body) first
  // resolves the body's Blob parts through the blob registry, which lives in the network
  // process only, and ends this one with a null read for a body with a Blob or a File in it.
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  auto ticket = requested_ticket(method ? method : "", webkit_uri_scheme_request_get_uri(request));
  if (!ticket) {
    deliver(bridge_reply_body(fail(ticket.error())));
    return;
  }
  replies_->fetch(ticket.value(), std::move(deliver));
}

}  // namespace nymra
