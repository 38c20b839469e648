/*
 * Brings each ticket's answer and its fetch together, whichever comes first. open makes the entry;
 * answer and fetch each either leave their half in it or find the other half, erase the entry and
 * deliver. Each HeldReply keeps its bytes in the shared count until it is released or destroyed.
 */
#include "app/parked_replies.hpp"

#include <sodium.h>

#include <utility>

#include "platform/sodium_init.hpp"

namespace nymra {

namespace {
constexpr std::uint64_t kLargestExactNumber = (std::uint64_t{1} << 53) - 1;
constexpr std::string_view kReplyQuery = "reply=";
}  // namespace

HeldReply::HeldReply(std::shared_ptr<ReplyBytes> bytes, ReplyBody body)
    : bytes_(std::move(bytes)), body_(std::move(body)) {
  bytes_->add(body_.bytes.size());
}

HeldReply& HeldReply::operator=(HeldReply&& other) noexcept {
  if (this != &other) {
    drop();
    bytes_ = std::move(other.bytes_);
    body_ = std::move(other.body_);
  }
  return *this;
}

// The reset lets the destructor run after release without subtracting twice. The size is read from
// body_, so release drops before it moves the body out.
void HeldReply::drop() {
  if (bytes_) bytes_->remove(body_.bytes.size());
  bytes_.reset();
}

ReplyBody HeldReply::release() {
  drop();
  return std::move(body_);
}

std::optional<std::uint64_t> ParkedReplies::open() {
  if (tickets_.size() >= max_open_ || bytes_->full()) return std::nullopt;
  ensure_sodium();
  std::uint64_t ticket = 0;
  // The zero start forces a first draw; a masked draw of 0 or of an open ticket is repeated.
  while (ticket == 0 || tickets_.contains(ticket)) {
    randombytes_buf(&ticket, sizeof ticket);
    ticket &= kLargestExactNumber;
  }
  tickets_.emplace(ticket, Ticket{});
  return ticket;
}

void ParkedReplies::answer(std::uint64_t ticket, HeldReply reply) {
  auto found = tickets_.find(ticket);
  // Not open (its page went): dropped, and so counted no longer.
  if (found == tickets_.end() || found->second.reply) return;
  if (found->second.deliver) {
    // Moved out first, since the erase destroys the entry holding it; a callback that calls back
    // in finds the ticket closed.
    Deliver deliver = std::move(found->second.deliver);
    tickets_.erase(found);
    deliver(reply.release());
    return;
  }
  found->second.reply.emplace(std::move(reply));
}

void ParkedReplies::fetch(std::uint64_t ticket, Deliver deliver) {
  auto found = tickets_.find(ticket);
  if (found == tickets_.end() || found->second.deliver) {
    deliver(ReplyBody{kUnknownReplyTicket, false});
    return;
  }
  if (!found->second.reply) {
    found->second.deliver = std::move(deliver);
    return;
  }
  ReplyBody body = found->second.reply->release();
  tickets_.erase(found);
  deliver(std::move(body));
}

void ParkedReplies::page_gone() {
  // Entries with a waiting fetch stay for answer to complete; erasing the others also uncounts
  // their parked bytes.
  std::erase_if(tickets_, [](const auto& entry) { return !entry.second.deliver; });
}

std::optional<std::uint64_t> reply_ticket_of(std::string_view query) {
  if (!query.starts_with(kReplyQuery)) return std::nullopt;
  const std::string_view digits = query.substr(kReplyQuery.size());
  // 2^53 - 1 is 9007199254740991, 16 digits, and no 16-digit number overflows 64 bits.
  if (digits.empty() || digits.size() > 16) return std::nullopt;
  std::uint64_t ticket = 0;
  for (char digit : digits) {
    if (digit < '0' || digit > '9') return std::nullopt;
    ticket = ticket * 10 + static_cast<std::uint64_t>(digit - '0');
  }
  return ticket;
}

}  // namespace nymra
