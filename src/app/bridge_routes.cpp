/*
 * Turns a posted message into a routed command call, and a command's result into a response body.
 * run_posted_call checks for room among the parked replies, then run_bridge_message checks the
 * size, parses and routes. Refusals reach the same `answer` callback as results do, so both become
 * reply text in the same way.
 */
#include "app/bridge_routes.hpp"

#include <memory>
#include <utility>

#include "app/bridge_message.hpp"
#include "app/page_calls.hpp"
#include "base/deflate.hpp"
#include "base/raw_json.hpp"

namespace nymra {
namespace {

// Compared with the finished text, wrapper included: 16383 bytes go out plain, 16384 deflated.
constexpr std::size_t kDeflateFrom = 16 * 1024;

}  // namespace

Result<std::uint64_t> requested_ticket(std::string_view method, std::string_view uri) {
  const std::size_t mark = uri.find('?');
  if (method != "GET" || mark == std::string_view::npos) return fail(kRefusedNotATicket);
  std::string_view query = uri.substr(mark + 1);
  // The fragment is cut off first, so an address ending in "?reply=7#top" is read as "reply=7".
  auto ticket = reply_ticket_of(query.substr(0, query.find('#')));
  if (!ticket) return fail(kRefusedNotATicket);
  return *ticket;
}

void run_bridge_message(std::string_view text, const AppHandle& app, const CommandTable& commands,
                        std::function<void(CommandResult)> answer) {
  if (text.size() > kMaxBridgeMessageBytes) {
    answer(fail(kBridgeMessageTooLarge));
    return;
  }
  auto message = read_bridge_message(text);
  if (!message) {
    answer(fail(kMalformedBridgeMessage));
    return;
  }
  CommandCall call{std::move(message->command), std::move(message->args), std::move(answer)};
  if (std::string_view(call.name).starts_with(kPlatformPrefix)) {
    // std::function needs a copyable closure; the shared pointer lets the call be moved out when
    // it runs. `commands` is held by reference and must outlive the queued call.
    auto owned = std::make_shared<CommandCall>(std::move(call));
    app.run_on_main([app, &commands, owned] { route_page_call(commands, app, std::move(*owned)); });
    return;
  }
  route_page_call(commands, app, std::move(call));
}

void run_posted_call(std::string_view text, const ParkedReplies& replies, const AppHandle& app,
                     const CommandTable& commands, std::function<void(CommandResult)> answer) {
  // Checked again here, not only as the call came: calls posted in one burst all come before
  // the first of them is answered.
  if (!replies.has_room()) {
    answer(fail(kRefusedTooManyCalls));
    return;
  }
  run_bridge_message(text, app, commands, std::move(answer));
}

std::string bridge_reply_text(const CommandResult& result) {
  constexpr auto kReplace = nlohmann::json::error_handler_t::replace;
  if (!result) return "{\"err\":" + nlohmann::json(result.error()).dump(-1, ' ', false, kReplace) + "}";
  std::string text = "{\"ok\":";
  if (auto raw = raw_json_view(result.value())) {
    // The wrapper adds seven bytes, six for the opening {"ok": and one for the closing brace, so
    // the text is built without growing again.
    text.reserve(raw->size() + 8);
    text += *raw;  // written by its maker, key order kept
  } else {
    text += result.value().dump(-1, ' ', false, kReplace);
  }
  text += '}';
  return text;
}

ReplyBody bridge_reply_body(const CommandResult& result) {
  std::string text = bridge_reply_text(result);
  if (text.size() < kDeflateFrom) return ReplyBody{std::move(text), false};
  return ReplyBody{deflate_fast(text), true};
}

}  // namespace nymra
