// The bound on the bytes of waiting answers, as the bridge's worker keeps it for a burst of
// calls posted at once: every call was taken before the first of them was answered, so the
// bound is checked again just before each runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/bridge_routes.hpp"
#include "test_support.hpp"

namespace nymra {
namespace {

using nlohmann::json;

TEST(BridgeReplyBound, ABurstOfLargeAnswersNobodyFetchesStopsAtTheBound) {
  fakes::RecordingHost host;
  std::shared_ptr<Application> app = fakes::make_app(host);
  int runs = 0;
  const std::string document(1000, 'x');
  CommandTable table = {{"load_character", {}, Runs::AtOnce, [&](const CommandArgs&) -> CommandResult {
                           ++runs;
                           return json(document);
                         }}};
  const std::size_t reply_bytes = bridge_reply_body(json(document)).bytes.size();
  ASSERT_EQ(reply_bytes, std::string(R"({"ok":""})").size() + document.size()) << "not deflated";
  ParkedReplies replies(/*max_open=*/10000, /*max_bytes=*/10 * reply_bytes);

  // The page posts 30 loads at once: all are taken, since none is answered yet.
  std::vector<std::uint64_t> tickets;
  for (int i = 0; i < 30; ++i) {
    auto ticket = replies.open();
    ASSERT_TRUE(ticket) << "call " << i << " comes before any answer";
    tickets.push_back(*ticket);
  }
  // The worker runs them in order; each answer is counted as its thread writes it.
  std::vector<std::string> answers;
  for (std::uint64_t ticket : tickets) {
    run_posted_call(R"({"cmd":"load_character"})", replies, app->handle(), table, [&](CommandResult result) {
      answers.push_back(result ? "ok" : result.error());
      replies.answer(ticket, replies.hold(bridge_reply_body(result)));
    });
  }
  EXPECT_EQ(runs, 10) << "the 11th load would hold more than the bound";
  ASSERT_EQ(answers.size(), 30u);
  for (std::size_t i = 10; i < answers.size(); ++i) EXPECT_EQ(answers[i], kRefusedTooManyCalls) << "call " << i;
  const std::size_t refusal_bytes = bridge_reply_body(fail(kRefusedTooManyCalls)).bytes.size();
  EXPECT_EQ(replies.held_bytes(), 10 * reply_bytes + 20 * refusal_bytes);
  EXPECT_FALSE(replies.open()) << "the next call is refused as it comes";

  // Fetching makes room again.
  std::vector<std::string> fetched;
  for (std::uint64_t ticket : tickets) replies.fetch(ticket, [&](ReplyBody body) { fetched.push_back(body.bytes); });
  EXPECT_EQ(fetched.size(), 30u);
  EXPECT_EQ(replies.held_bytes(), 0u);
  const auto later = replies.open();
  ASSERT_TRUE(later);
  run_posted_call(R"({"cmd":"load_character"})", replies, app->handle(), table,
                  [&](CommandResult result) { EXPECT_TRUE(result) << result.error(); });
  EXPECT_EQ(runs, 11);
}

}  // namespace
}  // namespace nymra
