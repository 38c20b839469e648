#include "app/bridge_transport_gtk.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <string_view>

#include "app/app_origin.hpp"
#include "app/bridge_message.hpp"
#include "app/main_loop_ref_gtk.hpp"
#include "app/page_calls.hpp"
#include "app/parked_replies.hpp"
#include "base/deflate.hpp"
#include "base/url.hpp"
#include "base/raw_json.hpp"
#include "context/bridge_script.hpp"

namespace nymra {
namespace {

// A large body is deflated: WebKit hands a response to the page in chunks of a few kilobytes,
// each costly, and a deflated one takes about a tenth of them; the page inflates it.
constexpr std::size_t kDeflateFrom = 16 * 1024;

ReplyBody response_body(std::string text) {
  if (text.size() < kDeflateFrom) return ReplyBody{std::move(text), false};
  return ReplyBody{deflate_fast(text), true};
}

}  // namespace

// The page's reply channel, answered once from any thread. Every answer travels as a response
// body: it is shaped (deflated when large) on the answering thread and reaches the page on the
// main loop, where the WebKit objects are let go right after it.
class PendingReply : public std::enable_shared_from_this<PendingReply> {
 public:
  explicit PendingReply(const AppHandle& app) : app_(app) {}
  virtual ~PendingReply() = default;

  void answer(const CommandResult& result) {
    auto body = std::make_shared<ReplyBody>(response_body(bridge_reply_text(result)));
    auto deliver = [self = shared_from_this(), body] { self->hand_over(std::move(*body)); };
    if (app_.host().on_main_thread()) {
      deliver();
    } else {
      app_.run_on_main(std::move(deliver));
    }
  }

 protected:
  // On the main loop, once: answers and lets the WebKit objects go.
  virtual void hand_over(ReplyBody body) = 0;

 private:
  AppHandle app_;
};

namespace {

// The answer to a posted message: parked under the message's ticket until the page fetches it.
class ParkedReply final : public PendingReply {
 public:
  ParkedReply(const AppHandle& app, std::shared_ptr<ParkedReplies> replies, std::uint64_t ticket)
      : PendingReply(app), replies_(std::move(replies)), ticket_(ticket) {}

 private:
  void hand_over(ReplyBody body) override { replies_->answer(ticket_, std::move(body)); }

  std::shared_ptr<ParkedReplies> replies_;
  std::uint64_t ticket_;
};

// A reply to a request of the second channel: the text as the response body.
class RequestReply final : public PendingReply {
 public:
  RequestReply(const AppHandle& app, WebKitURISchemeRequest* request)
      : PendingReply(app),
        request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)), unref_gobject<WebKitURISchemeRequest>) {}

  // On the main loop: answers with a body shaped already (a parked answer).
  void respond(ReplyBody body) { hand_over(std::move(body)); }

 private:
  void hand_over(ReplyBody reply) override {
    if (!request_) return;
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
    webkit_uri_scheme_request_finish_with_response(request_.get(), response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
    request_.reset();
  }

  MainLoopRef<WebKitURISchemeRequest> request_;
};

// The message of a request of the second channel: the query of a GET's address, as
// invoke() writes it. A request's body is never read, whatever its kind or Content-Type: WebKit's
// one way to hand it over (webkit_uri_scheme_request_get_http_body) first resolves the body's
// Blob parts through the blob registry, which lives in the network process only; in this
// process the registry's holder is null, so a body with a Blob or a File in it (which any page
// can post) ends the program with a null read before anything could be checked.
std::optional<std::string_view> request_query(WebKitURISchemeRequest* request) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (!method || std::string_view(method) != "GET") return std::nullopt;
  std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  const std::size_t mark = uri.find('?');
  if (mark == std::string_view::npos) return std::nullopt;
  std::string_view query = uri.substr(mark + 1);
  return query.substr(0, query.find('#'));
}

bool is_request_command(const CommandTable& commands, std::string_view name) {
  return std::any_of(commands.begin(), commands.end(),
                     [&](const CommandRow& row) { return row.name == name && row.transport == Transport::Request; });
}

// The message's call, on the bridge's worker. A request answers only the rows sent that way
// (the loads): any page can make the window fetch an address, by an image or a style sheet
// alone, and such a fetch must not write.
void run_message(const std::string& text, Channel channel, const AppHandle& app, const CommandTable& commands,
                 std::shared_ptr<PendingReply> pending) {
  if (text.size() > kMaxBridgeMessageBytes) {
    pending->answer(fail(kBridgeMessageTooLarge));
    return;
  }
  auto message = read_bridge_message(text);
  if (!message) {
    pending->answer(fail("malformed bridge message"));
    return;
  }
  if (channel == Channel::request && !is_request_command(commands, message->command)) {
    pending->answer(fail("refused: " + message->command + " is not a request command"));
    return;
  }
  CommandCall call{std::move(message->command), std::move(message->args),
                   [pending](CommandResult result) { pending->answer(result); }};
  if (std::string_view(call.name).starts_with(kPlatformPrefix)) {
    // The platform's commands use the window and the main loop's own services.
    auto owned = std::make_shared<CommandCall>(std::move(call));
    app.run_on_main([app, &commands, owned] { route_page_call(commands, app, std::move(*owned)); });
    return;
  }
  route_page_call(commands, app, std::move(call));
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

}  // namespace

std::string bridge_reply_text(const CommandResult& result) {
  constexpr auto kReplace = nlohmann::json::error_handler_t::replace;
  if (!result) return "{\"err\":" + nlohmann::json(result.error()).dump(-1, ' ', false, kReplace) + "}";
  std::string text = "{\"ok\":";
  if (auto raw = raw_json_view(result.value())) {
    text.reserve(raw->size() + 8);
    text += *raw;  // written by its maker, key order kept
  } else {
    text += result.value().dump(-1, ' ', false, kReplace);
  }
  text += '}';
  return text;
}

BridgeTransport::BridgeTransport(std::shared_ptr<Application> app, const CommandTable& commands)
    : app_(std::move(app)), commands_(commands) {}

Status BridgeTransport::connect(WebKitUserContentManager* manager, WebKitWebView* view) {
  view_ = view;
  g_signal_connect(manager, (std::string("script-message-with-reply-received::") + kBridgeHandlerName).c_str(),
                   G_CALLBACK(on_script_message), this);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBridgeHandlerName, nullptr)) {
    return fail("cannot register the page bridge");
  }
  return success();
}

bool BridgeTransport::page_is_own() const { return view_ && is_app_page(webkit_web_view_get_uri(view_)); }

void BridgeTransport::take(std::shared_ptr<std::string> text, Channel channel, std::shared_ptr<PendingReply> pending) {
  worker_.post([text, channel, app = app_->handle(), &commands = commands_, pending] {
    run_message(channel == Channel::request ? percent_decode(*text, false) : *text, channel, app, commands, pending);
  });
}

gboolean BridgeTransport::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                            WebKitScriptMessageReply* reply, gpointer self_ptr) {
  auto* self = static_cast<BridgeTransport*>(self_ptr);
  // Only pages of the program's own origin may call it (and fetch an answer).
  if (!self->page_is_own()) {
    webkit_script_message_reply_return_error_message(reply, "refused: the page is not of the program's own origin");
    return TRUE;
  }
  // The handler answers the ticket at once, a number: no string of the program's ever becomes
  // a reply value, and no script object is held past this handler.
  const std::uint64_t ticket = self->replies_->open();
  JSCValue* number = jsc_value_new_number(jsc_value_get_context(value), static_cast<double>(ticket));
  webkit_script_message_reply_return_value(reply, number);
  g_object_unref(number);

  auto pending = std::make_shared<ParkedReply>(self->app_->handle(), self->replies_, ticket);
  if (!jsc_value_is_string(value)) {
    pending->answer(fail("malformed bridge message"));
    return TRUE;
  }
  // Measured before it is copied out; the worker checks the copy's bytes.
  if (script_string_length(value) > static_cast<double>(kMaxBridgeMessageBytes)) {
    pending->answer(fail(kBridgeMessageTooLarge));
    return TRUE;
  }
  char* raw = jsc_value_to_string(value);
  auto text = std::make_shared<std::string>(raw);
  g_free(raw);
  self->take(std::move(text), Channel::message, std::move(pending));
  return TRUE;
}

void BridgeTransport::serve_request(WebKitURISchemeRequest* request) {
  auto pending = std::make_shared<RequestReply>(app_->handle(), request);
  if (!page_is_own()) {
    pending->answer(fail("refused: the page is not of the program's own origin"));
    return;
  }
  auto query = request_query(request);
  if (!query) {
    pending->answer(fail("malformed bridge message"));
    return;
  }
  if (auto ticket = reply_ticket_of(*query)) {
    replies_->fetch(*ticket, [pending](ReplyBody body) { pending->respond(std::move(body)); });
    return;
  }
  // Escaped, a message takes at most three bytes for each of its own: a longer address is
  // refused before it is copied, and the worker checks the message itself.
  if (query->size() > 3 * kMaxBridgeMessageBytes) {
    pending->answer(fail(kBridgeMessageTooLarge));
    return;
  }
  take(std::make_shared<std::string>(*query), Channel::request, std::move(pending));
}

}  // namespace nymra
