#include "app/parked_replies.hpp"

#include <sodium.h>

#include <algorithm>
#include <utility>

#include "platform/sodium_init.hpp"

namespace nymra {

namespace {
constexpr std::uint64_t kLargestExactNumber = (std::uint64_t{1} << 53) - 1;
constexpr std::string_view kReplyQuery = "reply=";
}  // namespace

std::uint64_t ParkedReplies::open() {
  ensure_sodium();
  std::uint64_t ticket = 0;
  while (ticket == 0 || tickets_.contains(ticket)) {
    randombytes_buf(&ticket, sizeof ticket);
    ticket &= kLargestExactNumber;
  }
  tickets_.emplace(ticket, Ticket{});
  return ticket;
}

void ParkedReplies::answer(std::uint64_t ticket, ReplyBody body) {
  auto found = tickets_.find(ticket);
  if (found == tickets_.end() || found->second.body) return;
  if (found->second.deliver) {
    Deliver deliver = std::move(found->second.deliver);
    tickets_.erase(found);
    deliver(std::move(body));
    return;
  }
  parked_bytes_ += body.bytes.size();
  found->second.body = std::move(body);
  parked_order_.push_back(ticket);
  drop_oldest_answers();
}

void ParkedReplies::fetch(std::uint64_t ticket, Deliver deliver) {
  auto found = tickets_.find(ticket);
  if (found == tickets_.end() || found->second.deliver) {
    deliver(ReplyBody{kUnknownReplyTicket, false});
    return;
  }
  if (!found->second.body) {
    found->second.deliver = std::move(deliver);
    return;
  }
  ReplyBody body = std::move(*found->second.body);
  parked_bytes_ -= body.bytes.size();
  parked_order_.erase(std::find(parked_order_.begin(), parked_order_.end(), ticket));
  tickets_.erase(found);
  deliver(std::move(body));
}

void ParkedReplies::drop_oldest_answers() {
  while (!parked_order_.empty() && (parked_order_.size() > max_parked_ || parked_bytes_ > max_bytes_)) {
    auto oldest = tickets_.find(parked_order_.front());
    parked_bytes_ -= oldest->second.body->bytes.size();
    tickets_.erase(oldest);
    parked_order_.pop_front();
  }
}

std::optional<std::uint64_t> reply_ticket_of(std::string_view query) {
  if (!query.starts_with(kReplyQuery)) return std::nullopt;
  const std::string_view digits = query.substr(kReplyQuery.size());
  if (digits.empty() || digits.size() > 16) return std::nullopt;
  std::uint64_t ticket = 0;
  for (char digit : digits) {
    if (digit < '0' || digit > '9') return std::nullopt;
    ticket = ticket * 10 + static_cast<std::uint64_t>(digit - '0');
  }
  return ticket;
}

}  // namespace nymra
