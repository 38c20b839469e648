#pragma once
// The answers to messages posted to the page bridge's script message handler, kept from the
// moment a message is taken until the page fetches its answer by the message's ticket (a GET
// of kBridgePath with the query "reply=<ticket>"). The handler itself answers only the ticket,
// a number: WebKit makes a string answer an atom (an entry of its table of unique strings)
// while its shared script engine still holds that very string, and that engine's own atom table
// can then keep an entry for a freed string, which ended the window when WebKit tore the
// engine down after an idle spell (tests/repro/webkit_message_atoms shows the first half).
// Used on the main loop only.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace nymra {

// A reply as a response body: its bytes, deflated or not.
struct ReplyBody {
  std::string bytes;
  bool deflated = false;
};

// The body for a ticket that is not (or no longer) open.
inline constexpr const char* kUnknownReplyTicket = "{\"err\":\"unknown reply ticket\"}";

class ParkedReplies {
 public:
  using Deliver = std::function<void(ReplyBody)>;

  // An answer the page never fetches (it left) is dropped, oldest first, once more than
  // `max_parked` answers or `max_bytes` bytes of them wait.
  explicit ParkedReplies(std::size_t max_parked = 64, std::size_t max_bytes = 64 * 1024 * 1024)
      : max_parked_(max_parked), max_bytes_(max_bytes) {}

  // A fresh ticket for a message just taken: random, above 0 and at most 2^53 - 1, so that the
  // page reads it exactly as a number, and not guessable by markup that makes the window fetch.
  std::uint64_t open();
  // The message's answer: handed to the fetch that waits for it, or kept for the one to come.
  void answer(std::uint64_t ticket, ReplyBody body);
  // A fetch of a ticket's answer: delivered at once when it is there, when it comes otherwise;
  // a ticket that is not open (unknown, fetched already, dropped) or already fetched by another
  // request is answered with kUnknownReplyTicket.
  void fetch(std::uint64_t ticket, Deliver deliver);

  std::size_t waiting() const { return tickets_.size(); }

 private:
  struct Ticket {
    std::optional<ReplyBody> body;  // the answer, once it came
    Deliver deliver;                // the fetch that waits for it, once it came
  };
  void drop_oldest_answers();

  std::size_t max_parked_;
  std::size_t max_bytes_;
  std::map<std::uint64_t, Ticket> tickets_;
  std::deque<std::uint64_t> parked_order_;  // answered tickets, oldest first
  std::size_t parked_bytes_ = 0;
};

// The ticket in a fetch's query ("reply=" and 1 to 16 digits), or nothing.
std::optional<std::uint64_t> reply_ticket_of(std::string_view query);

}  // namespace nymra
