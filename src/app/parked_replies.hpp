#pragma once
// The answers to messages posted to the page bridge's script message handler, kept from the
// moment a message is taken until the page fetches its answer by the message's ticket (a GET
// of kBridgePath with the query "reply=<ticket>"). The handler itself answers only the ticket,
// a number: WebKit makes a string answer an atom (an entry of its table of unique strings)
// while its shared script engine still holds that very string, and that engine's own atom table
// can then keep an entry for a freed string, which ended the window when WebKit tore the
// engine down after an idle spell (tests/repro/webkit_message_atoms shows the first half).
//
// An answer is kept while the page that sent its message is there, however many other calls
// are in flight: its caller waits for it. The answers nobody can fetch any more go when their
// page goes (page_gone). A page may still post calls and never fetch their answers; so that it
// cannot make the program hold them without end, a call beyond the bounds is refused, never by
// dropping an answer: as it comes (open answers nothing), and again just before its command
// runs (has_room), by then counting the answers of the calls posted before it. An answer's
// bytes count from the moment its thread has written it (hold), parked or still on its way to
// the main loop, until a fetch takes it or its page goes; one handed straight to a fetch that
// waits for it is counted no longer. So a burst of large answers posted at once stops at the
// bound (passing it by at most the answers of calls that were already running then).
// Used on the main loop only, but for hold and has_room, which any thread may call.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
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

// The most calls of a page whose answers are not fetched yet (running, queued, or answered and
// waiting for their fetch), and the most bytes their waiting answers may hold; a call past
// either is refused. A page's real bursts are a few dozen calls of small answers.
inline constexpr std::size_t kMaxOpenCalls = 10000;
inline constexpr std::size_t kMaxParkedBytes = 256 * 1024 * 1024;

// The bytes of the answers written and not yet handed over, shared by the threads that write
// answers and the main loop that hands them over.
class ReplyBytes {
 public:
  explicit ReplyBytes(std::size_t max_bytes) : max_bytes_(max_bytes) {}
  bool full() const { return held_.load() >= max_bytes_; }
  std::size_t held() const { return held_.load(); }
  void add(std::size_t bytes) { held_ += bytes; }
  void remove(std::size_t bytes) { held_ -= bytes; }

 private:
  const std::size_t max_bytes_;
  std::atomic<std::size_t> held_{0};
};

// An answer written and counted, until it is handed over (release) or dropped.
class HeldReply {
 public:
  HeldReply(std::shared_ptr<ReplyBytes> bytes, ReplyBody body);
  HeldReply(HeldReply&& other) noexcept : bytes_(std::move(other.bytes_)), body_(std::move(other.body_)) {}
  HeldReply& operator=(HeldReply&& other) noexcept;
  HeldReply(const HeldReply&) = delete;
  HeldReply& operator=(const HeldReply&) = delete;
  ~HeldReply() { drop(); }

  // The body, counted no longer.
  ReplyBody release();

 private:
  void drop();
  std::shared_ptr<ReplyBytes> bytes_;  // none once released or moved from
  ReplyBody body_;
};

class ParkedReplies {
 public:
  using Deliver = std::function<void(ReplyBody)>;

  explicit ParkedReplies(std::size_t max_open = kMaxOpenCalls, std::size_t max_bytes = kMaxParkedBytes)
      : max_open_(max_open), bytes_(std::make_shared<ReplyBytes>(max_bytes)) {}

  // A fresh ticket for a message just taken: random, above 0 and at most 2^53 - 1, so that the
  // page reads it exactly as a number, and not guessable by markup that makes the window fetch.
  // Nothing when `max_open` calls are open already or the answers written hold `max_bytes`:
  // the call is to be refused.
  std::optional<std::uint64_t> open();
  // Whether a call may run now: the answers written and not yet handed over hold less than
  // `max_bytes`. Any thread; a call that may not is answered with the refusal instead.
  bool has_room() const { return !bytes_->full(); }
  // Counts an answer as written, on the thread that wrote it (any thread), before it goes to
  // the main loop.
  HeldReply hold(ReplyBody body) const { return HeldReply(bytes_, std::move(body)); }
  // The message's answer: handed to the fetch that waits for it, or kept for the one to come.
  void answer(std::uint64_t ticket, HeldReply reply);
  void answer(std::uint64_t ticket, ReplyBody body) { answer(ticket, hold(std::move(body))); }
  // A fetch of a ticket's answer: delivered at once when it is there, when it comes otherwise;
  // a ticket that is not open (unknown, fetched already, dropped with its page) or already
  // fetched by another request is answered with kUnknownReplyTicket.
  void fetch(std::uint64_t ticket, Deliver deliver);
  // The page that sent the open calls is gone (another page, or none): their answers are
  // dropped, now or as they come. A fetch that waits already is still answered (WebKit has
  // ended its request with the page; its answer goes nowhere).
  void page_gone();

  std::size_t waiting() const { return tickets_.size(); }
  // The bytes of the answers written and not handed over yet: parked, or on their way.
  std::size_t held_bytes() const { return bytes_->held(); }

 private:
  struct Ticket {
    std::optional<HeldReply> reply;  // the answer, once it came
    Deliver deliver;                 // the fetch that waits for it, once it came
  };

  std::size_t max_open_;
  std::shared_ptr<ReplyBytes> bytes_;
  std::map<std::uint64_t, Ticket> tickets_;
};

// The ticket in a fetch's query ("reply=" and 1 to 16 digits), or nothing.
std::optional<std::uint64_t> reply_ticket_of(std::string_view query);

}  // namespace nymra
