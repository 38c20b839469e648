// The answers to posted page messages, kept until the page fetches them by ticket.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/parked_replies.hpp"

namespace nymra {
namespace {

// What each fetch received, in order.
struct Received {
  std::vector<std::string> bodies;
  ParkedReplies::Deliver into() {
    return [this](ReplyBody body) { bodies.push_back(body.bytes + (body.deflated ? " (deflated)" : "")); };
  }
};

TEST(ParkedReplies, AnAnswerReachesItsFetchOnceWhicheverComesFirst) {
  ParkedReplies replies;
  Received received;
  const auto early = replies.open();
  const auto late = replies.open();

  replies.answer(early, {"early", false});  // answered, then fetched
  replies.fetch(early, received.into());
  replies.fetch(late, received.into());  // fetched, then answered
  EXPECT_EQ(received.bodies.size(), 1u) << "a fetch must wait for an answer that has not come";
  replies.answer(late, {"late", true});
  replies.fetch(early, received.into());  // fetched already

  EXPECT_EQ(received.bodies, (std::vector<std::string>{"early", "late (deflated)", kUnknownReplyTicket}));
  EXPECT_EQ(replies.waiting(), 0u);
}

TEST(ParkedReplies, UnknownTicketsAndASecondFetchOfAWaitingTicketAreRefused) {
  ParkedReplies replies;
  Received received;
  const auto ticket = replies.open();
  replies.fetch(ticket + 1, received.into());
  replies.fetch(ticket, received.into());
  replies.fetch(ticket, received.into());  // another request for the same answer
  replies.answer(ticket, {"answer", false});
  replies.answer(ticket, {"twice", false});  // a second answer finds nothing open
  EXPECT_EQ(received.bodies, (std::vector<std::string>{kUnknownReplyTicket, kUnknownReplyTicket, "answer"}));
}

TEST(ParkedReplies, AnswersNeverFetchedAreDroppedOldestFirstByCountAndBytes) {
  ParkedReplies replies(/*max_parked=*/3, /*max_bytes=*/10);
  Received received;
  const auto first = replies.open(), second = replies.open(), third = replies.open(), big = replies.open();
  replies.answer(first, {"1", false});
  replies.answer(second, {"2", false});
  replies.answer(third, {"3", false});
  replies.answer(big, {"123456789", false});  // four parked: the first goes; then 11 bytes: the second
  for (auto ticket : {first, second, third, big}) replies.fetch(ticket, received.into());
  EXPECT_EQ(received.bodies,
            (std::vector<std::string>{kUnknownReplyTicket, kUnknownReplyTicket, "3", "123456789"}));
}

TEST(ParkedReplies, TicketsAreDistinctNumbersAPageReadsExactly) {
  ParkedReplies replies;
  std::set<std::uint64_t> seen;
  for (int i = 0; i < 1000; ++i) {
    const auto ticket = replies.open();
    EXPECT_GT(ticket, 0u);
    EXPECT_LE(ticket, (std::uint64_t{1} << 53) - 1) << "a larger number loses digits as a script number";
    seen.insert(ticket);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(ParkedReplies, AFetchNamesItsTicketByDigitsOnly) {
  EXPECT_EQ(reply_ticket_of("reply=9007199254740991"), 9007199254740991u);
  EXPECT_EQ(reply_ticket_of("reply=1"), 1u);
  for (const char* query : {"reply=", "reply=12ab", "reply=-1", "reply=12345678901234567", "replyx=1", "{\"cmd\":1}"}) {
    EXPECT_FALSE(reply_ticket_of(query)) << query;
  }
}

}  // namespace
}  // namespace nymra
