#pragma once
// The page bridge's transport as far as it needs no window: what a request of the bridge's
// address may ask, where a posted message's call runs, the refusals, and the reply's text and
// body. The GTK end (bridge_transport_gtk) only takes what WebKit hands over and gives back
// what these answer.
//
// One way in: every command is posted to the script message handler, which answers a ticket;
// the request channel (a GET of kBridgePath) only hands over an answer by its ticket
// ("reply=<ticket>") and runs no command, so that markup alone (an image, a style sheet's
// url()), which makes the window fetch an address, can reach none.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/command_dispatcher.hpp"
#include "app/parked_replies.hpp"
#include "base/result.hpp"

namespace nymra {

inline constexpr const char* kMalformedBridgeMessage = "malformed bridge message";
inline constexpr const char* kRefusedForeignPage = "refused: the page is not of the program's own origin";
inline constexpr const char* kRefusedNotATicket = "refused: the bridge's address only hands over answers by their ticket";
inline constexpr const char* kRefusedTooManyCalls =
    "refused: too many calls wait for their answers; try again once they are answered";

// The ticket a request of the bridge's address asks the answer of: a GET whose query is
// "reply=<ticket>". Anything else (a command, another method, no query) is refused with
// kRefusedNotATicket. Nothing of the request but its method and address is read.
Result<std::uint64_t> requested_ticket(std::string_view method, std::string_view uri);

// Runs the call of a posted message (its whole text, a NUL inside it too): a message past
// kMaxBridgeMessageBytes or one that is not well-formed is answered with its refusal; the
// platform's own "plugin:" commands go to the main loop, which they need; the rest go to the
// dispatcher on this thread. `answer` is called once, from whichever thread answers.
void run_bridge_message(std::string_view text, const AppHandle& app, const CommandTable& commands,
                        std::function<void(CommandResult)> answer);

// The same for a call the page posted, just before it runs: refused with kRefusedTooManyCalls
// instead, its command not run, when the answers written and not yet fetched (those of the
// calls posted before it too) fill the bound of `replies` (ParkedReplies::has_room).
void run_posted_call(std::string_view text, const ParkedReplies& replies, const AppHandle& app,
                     const CommandTable& commands, std::function<void(CommandResult)> answer);

// The reply's text for the page: {"ok": value} or {"err": text}, without escaping what
// need not be (invalid UTF-8 from a body becomes U+FFFD); a raw_json value as its text, unread.
std::string bridge_reply_text(const CommandResult& result);

// The reply as a response body: deflated when large (WebKit hands a response to the page in
// chunks of a few kilobytes, each costly, and a deflated one takes about a tenth of them).
ReplyBody bridge_reply_body(const CommandResult& result);

}  // namespace nymra
