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
  const auto early = *replies.open();
  const auto late = *replies.open();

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
  const auto ticket = *replies.open();
  replies.fetch(ticket + 1, received.into());
  replies.fetch(ticket, received.into());
  replies.fetch(ticket, received.into());  // another request for the same answer
  replies.answer(ticket, {"answer", false});
  replies.answer(ticket, {"twice", false});  // a second answer finds nothing open
  EXPECT_EQ(received.bodies, (std::vector<std::string>{kUnknownReplyTicket, kUnknownReplyTicket, "answer"}));
}

TEST(ParkedReplies, EveryAnswerWaitsForItsFetchHoweverManyOthersWait) {
  ParkedReplies replies;
  Received received;
  std::vector<std::uint64_t> tickets;
  for (int i = 0; i < 1000; ++i) tickets.push_back(*replies.open());
  for (int i = 0; i < 1000; ++i) replies.answer(tickets[i], {std::to_string(i), false});
  for (int i = 999; i >= 0; --i) replies.fetch(tickets[i], received.into());
  ASSERT_EQ(received.bodies.size(), 1000u);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(received.bodies[999 - i], std::to_string(i)) << "the answer of call " << i;
  EXPECT_EQ(replies.waiting(), 0u);
  EXPECT_EQ(replies.held_bytes(), 0u);
}

TEST(ParkedReplies, ACallPastTheBoundsIsRefusedAsItComesAndNoAnswerIsDropped) {
  ParkedReplies replies(/*max_open=*/2, /*max_bytes=*/10);
  Received received;
  const auto first = replies.open(), second = replies.open();
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(replies.open()) << "a third open call is past the count";
  replies.answer(*first, {"0123456789", false});  // 10 bytes wait: the byte bound is reached
  replies.fetch(*second, received.into());         // a fetch on its way holds its ticket
  replies.answer(*second, {"2", false});
  EXPECT_EQ(replies.held_bytes(), 10u) << "an answer handed straight to its waiting fetch is not held";
  EXPECT_FALSE(replies.open()) << "the waiting answer holds the byte bound";
  replies.fetch(*first, received.into());
  EXPECT_TRUE(replies.open()) << "a fetched answer makes room";
  EXPECT_EQ(received.bodies, (std::vector<std::string>{"2", "0123456789"}));
}

// An answer counts from the moment its thread has written it, before the main loop parks it:
// a burst posted at once is answered on other threads while the main loop still takes calls.
TEST(ParkedReplies, AnAnswerCountsFromTheMomentItIsWrittenUntilItIsHandedOverOrDropped) {
  ParkedReplies replies(/*max_open=*/100, /*max_bytes=*/10);
  Received received;
  const auto first = *replies.open(), second = *replies.open();
  {
    HeldReply written = replies.hold({"0123456789", false});  // on its way to the main loop
    EXPECT_EQ(replies.held_bytes(), 10u);
    EXPECT_FALSE(replies.has_room()) << "an answer not yet parked still holds its bytes";
    EXPECT_FALSE(replies.open());
  }
  EXPECT_TRUE(replies.has_room()) << "an answer dropped on its way holds nothing";
  replies.answer(first, replies.hold({"0123456789", false}));
  EXPECT_EQ(replies.held_bytes(), 10u);
  replies.answer(first, {"again", false});  // a second answer for the same ticket is dropped
  EXPECT_EQ(replies.held_bytes(), 10u);
  replies.page_gone();
  EXPECT_EQ(replies.held_bytes(), 0u) << "the answers of a page that went are held no longer";
  replies.answer(second, {"late", false});  // its page went: dropped as it comes
  EXPECT_EQ(replies.held_bytes(), 0u);
  const auto next = *replies.open();
  replies.answer(next, {"012", false});
  replies.fetch(next, received.into());
  EXPECT_EQ(replies.held_bytes(), 0u);
  EXPECT_EQ(received.bodies, (std::vector<std::string>{"012"}));
}

TEST(ParkedReplies, WhenThePageGoesItsUnfetchedAnswersGoWithItButAWaitingFetchIsAnswered) {
  ParkedReplies replies;
  Received received;
  const auto answered = *replies.open(), running = *replies.open(), fetching = *replies.open();
  replies.answer(answered, {"never fetched", false});
  replies.fetch(fetching, received.into());
  replies.page_gone();
  EXPECT_EQ(replies.waiting(), 1u) << "only the ticket whose fetch waits is left";
  EXPECT_EQ(replies.held_bytes(), 0u);
  replies.answer(running, {"after the page went", false});  // dropped as it comes
  replies.answer(fetching, {"fetched", false});
  const auto next = *replies.open();  // the next page's call
  replies.answer(next, {"next page", false});
  for (auto ticket : {answered, running, next}) replies.fetch(ticket, received.into());
  EXPECT_EQ(received.bodies,
            (std::vector<std::string>{"fetched", kUnknownReplyTicket, kUnknownReplyTicket, "next page"}));
  EXPECT_EQ(replies.waiting(), 0u);
}

TEST(ParkedReplies, TicketsAreDistinctNumbersAPageReadsExactly) {
  ParkedReplies replies;
  std::set<std::uint64_t> seen;
  for (int i = 0; i < 1000; ++i) {
    const auto ticket = *replies.open();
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
