#include "app/bridge_transport_gtk.hpp"

#include <string>
#include <string_view>

#include "app/app_origin.hpp"
#include "app/bridge_message.hpp"
#include "app/page_calls.hpp"
#include "base/raw_json.hpp"
#include "context/bridge_script.hpp"

namespace nymra {
namespace {

// The page's reply channel, answered once from any thread; the answer reaches the page on
// the main loop.
class PendingReply {
 public:
  PendingReply(const AppHandle& app, JSCContext* js, WebKitScriptMessageReply* reply)
      : app_(app), js_(JSC_CONTEXT(g_object_ref(js))), reply_(webkit_script_message_reply_ref(reply)) {}

  void answer(const CommandResult& result) {
    auto text = std::make_shared<std::string>(bridge_reply_text(result));
    JSCContext* js = js_;
    WebKitScriptMessageReply* reply = reply_;
    auto deliver = [js, reply, text] {
      JSCValue* value = jsc_value_new_string(js, text->c_str());
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    };
    if (app_.host().on_main_thread()) {
      deliver();
    } else {
      app_.run_on_main(std::move(deliver));
    }
  }

 private:
  AppHandle app_;
  JSCContext* js_;
  WebKitScriptMessageReply* reply_;
};

// The message's call, on the bridge's worker.
void run_message(const std::string& text, const AppHandle& app, const CommandTable& commands,
                 std::shared_ptr<PendingReply> pending) {
  auto message = read_bridge_message(text);
  if (!message) {
    pending->answer(fail("malformed bridge message"));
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

gboolean BridgeTransport::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                            WebKitScriptMessageReply* reply, gpointer self_ptr) {
  auto* self = static_cast<BridgeTransport*>(self_ptr);
  const AppHandle app = self->app_->handle();
  auto pending = std::make_shared<PendingReply>(app, jsc_value_get_context(value), reply);

  // Only pages of the program's own origin may call it.
  if (!self->view_ || !is_app_page(webkit_web_view_get_uri(self->view_))) {
    pending->answer(fail("refused: the page is not of the program's own origin"));
    return TRUE;
  }
  if (!jsc_value_is_string(value)) {
    pending->answer(fail("malformed bridge message"));
    return TRUE;
  }
  char* raw = jsc_value_to_string(value);
  auto text = std::make_shared<std::string>(raw);
  g_free(raw);
  self->worker_.post([text, app, &commands = self->commands_, pending] { run_message(*text, app, commands, pending); });
  return TRUE;
}

}  // namespace nymra
