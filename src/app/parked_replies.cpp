#include "app/parked_replies.hpp"

#include <sodium.h>

#include <utility>

#include "platform/sodium_init.hpp"

namespace nymra {

namespace {
constexpr std::uint64_t kLargestExactNumber = (std::uint64_t{1} << 53) - 1;
constexpr std::string_view kReplyQuery = "reply=";
}  // namespace

std::optional<std::uint64_t> ParkedReplies::open() {
  if (tickets_.size() >= max_open_ || parked_bytes_ >= max_bytes_) return std::nullopt;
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
  unpark(found->second);
  ReplyBody body = std::move(*found->second.body);
  tickets_.erase(found);
  deliver(std::move(body));
}

void ParkedReplies::page_gone() {
  std::erase_if(tickets_, [this](const auto& entry) {
    if (entry.second.deliver) return false;
    unpark(entry.second);
    return true;
  });
}

void ParkedReplies::unpark(const Ticket& ticket) {
  if (ticket.body) parked_bytes_ -= ticket.body->bytes.size();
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
