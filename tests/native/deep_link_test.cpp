/*
 * Follows a link from its text to the handler that completes a sign-in. Url gives the text its
 * normal form, DeepLinks picks a link out of a program's argument list, the hand-over record packs
 * such a list together with a working directory, and the intake starts a background task for a
 * link in an event's payload. The app runs over a recording host, so page events and focus
 * requests can be read back. Handlers run on other threads, so a test has to wait for their
 * results or stop the tasks before it judges them.
 */
#include <gtest/gtest.h>
#include "result_assert.hpp"

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "app/deep_link.hpp"
#include "base/handover.hpp"
#include "base/url.hpp"
#include "test_support.hpp"

using namespace nymra;
using nlohmann::json;

TEST(Url, ParsesAndWritesItsTextForm) {
  // Each pair is an input and the text it must be written back as. For https the host goes to
  // lower case, the default port 443 is dropped and dot segments are resolved, so "/a/../b/./c"
  // becomes "/b/c". A backslash there counts as "/", which ends the host: "@evil.example" lands in
  // the path and the host stays nymra.app.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"nymra://auth?state=abc&code=x1", "nymra://auth?state=abc&code=x1"},
      {"NYMRA://auth?state=abc", "nymra://auth?state=abc"},  // scheme to lower case, host kept
      {"nymra:auth", "nymra:auth"},
      {"  nymra://auth/a b?c d  ", "nymra://auth/a%20b?c%20d"},
      {"HTTPS://Nymra.App:443/a/../b/./c?x#f", "https://nymra.app/b/c?x#f"},
      {"https://nymra.app", "https://nymra.app/"},
      {"https://nymra.app\\@evil.example/", "https://nymra.app/@evil.example/"},
      {"http://h:8080/п", "http://h:8080/%D0%BF"},
  };
  for (const auto& [input, text] : cases) {
    auto url = Url::parse(input);
    ASSERT_TRUE(succeeded(url)) << input;
    EXPECT_EQ(url.value().text(), text) << input;
  }
  // Refused are texts without a scheme, a scheme that is empty or starts with a digit, an https
  // address with no host or with a space in it, and a port above 65535.
  for (std::string_view bad : {"", "auth?state=1", "/play.html", "1nymra://x", "://x", "https://", "http://h:99999/",
                               "https://a b/"}) {
    EXPECT_FALSE(succeeded(Url::parse(bad))) << bad;
  }
  // Both "%20" and "+" decode to a space, and a name without "=" is still listed, with an empty
  // value.
  auto pairs = Url::parse("nymra://auth?state=a%20b&code=c+d&flag").value().query_pairs();
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[0], (std::pair<std::string, std::string>{"state", "a b"}));
  EXPECT_EQ(pairs[1], (std::pair<std::string, std::string>{"code", "c d"}));
  EXPECT_EQ(pairs[2], (std::pair<std::string, std::string>{"flag", ""}));
}

TEST(DeepLinks, LinkRule) {
  // A link counts only in a list of exactly two, the program and the link; a third argument
  // refuses the whole list. The scheme is compared whole, so "nymra-other" does not pass for
  // "nymra". What is accepted comes back in its normal form.
  const std::pair<std::vector<std::string>, std::optional<std::string>> cases[] = {
      {{"/usr/bin/nymra", "nymra://auth?state=s&code=c"}, "nymra://auth?state=s&code=c"},
      {{"/usr/bin/nymra", "NYMRA://auth?state=s&code=c"}, "nymra://auth?state=s&code=c"},
      {{"/usr/bin/nymra", "nymra://auth", "--extra"}, std::nullopt},
      {{"/usr/bin/nymra", "https://nymra.app/"}, std::nullopt},
      {{"/usr/bin/nymra", "nymra-other://x"}, std::nullopt},
      {{"/usr/bin/nymra", "not a url"}, std::nullopt},
      {{"/usr/bin/nymra"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& [arguments, accepted] : cases) {
    // A fresh object for each case, so that current() can show nothing left by an earlier one.
    DeepLinks links({"nymra"});
    EXPECT_EQ(links.accept(arguments), accepted);
    EXPECT_EQ(links.current(), accepted ? std::vector<std::string>{*accepted} : std::vector<std::string>{});
  }
}

TEST(Handover, RecordRoundTripAndSplitting) {
  const std::string data = encode_handover("/home/u", {"/usr/bin/nymra", "nymra://auth?state=s&code=c"});
  // The fields are joined by "|" and closed by one NUL: 7 + 1 + 14 + 1 + 27 + 1 = 51 bytes. The
  // length is given because a plain literal would lose its closing NUL.
  EXPECT_EQ(data, std::string("/home/u|/usr/bin/nymra|nymra://auth?state=s&code=c\0", 51));
  auto record = decode_handover(kHandoverTag, data);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->working_directory, "/home/u");
  EXPECT_EQ(record->arguments, (std::vector<std::string>{"/usr/bin/nymra", "nymra://auth?state=s&code=c"}));

  // An argument holding "|" arrives as two, and so never counts as a link.
  auto split = decode_handover(kHandoverTag, encode_handover("/", {"/usr/bin/nymra", "nymra://a|b"}));
  ASSERT_TRUE(split);
  EXPECT_EQ(split->arguments, (std::vector<std::string>{"/usr/bin/nymra", "nymra://a", "b"}));
  EXPECT_FALSE(DeepLinks({"nymra"}).accept(split->arguments));

  EXPECT_EQ(encode_handover("/bad\xFF", {"p"}), std::string("|p\0", 3));  // non-UTF-8 folder: empty text
  EXPECT_FALSE(decode_handover(1541, data));                              // another tag is ignored
  // The closing NUL may be missing; where there is one, as in the next record, what follows it is
  // dropped.
  auto unterminated = decode_handover(kHandoverTag, "cwd|a|b");
  ASSERT_TRUE(unterminated);
  EXPECT_EQ(unterminated->arguments, (std::vector<std::string>{"a", "b"}));
  auto after_zero = decode_handover(kHandoverTag, std::string("cwd|a\0|junk", 11));
  ASSERT_TRUE(after_zero);
  EXPECT_EQ(after_zero->arguments, (std::vector<std::string>{"a"}));
  // Empty data is still a record, only one without arguments; a wrong tag is what gives no record.
  auto empty = decode_handover(kHandoverTag, "");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->arguments.empty());
}

namespace {

// Collects links from the task threads. The handler holds a pointer to the sink, so the sink must
// outlive every task that may still call it.
struct LinkSink {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> links;
  DeepLinkHandler handler() {
    return [this](const AppHandle&, const std::string& link) {
      std::lock_guard lock(mutex);
      links.push_back(link);
      changed.notify_all();
    };
  }
  // The links once there are `count` of them (the bound only ends a test that fails).
  std::vector<std::string> wait_for(std::size_t count) {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(30), [&] { return links.size() >= count; });
    // Returns a copy made under the lock.
    return links;
  }
};

}  // namespace

TEST(DeepLinks, IntakeStartsOneTaskPerLinkOrNoneAtAll) {
  fakes::RecordingHost host;
  auto app = fakes::make_app(host);
  LinkSink sink;
  on_deep_link_urls(app->handle(), sink.handler(), json{"nymra://auth?state=1", "NYMRA://auth?state=2"});
  // The two links run as separate tasks and may finish in either order, so they are sorted before
  // the comparison.
  auto links = sink.wait_for(2);
  std::sort(links.begin(), links.end());
  EXPECT_EQ(links, (std::vector<std::string>{"nymra://auth?state=1", "nymra://auth?state=2"}));

  LinkSink dropped;
  // Braces make a JSON array and parentheses a bare string. So these are two arrays whose second
  // item is bad, then a string, an object and a null, none of them an array of links.
  for (const json& payload : {json{"nymra://ok", "not a url"}, json{"nymra://ok", 3}, json("nymra://ok"), json::object(),
                              json()}) {
    on_deep_link_urls(app->handle(), dropped.handler(), payload);
  }
  app->waiting_tasks().stop();  // every task the intake started has ended
  // Waiting for zero links returns at once, so this proves something only because the tasks were
  // stopped before it.
  EXPECT_TRUE(dropped.wait_for(0).empty()) << "a bad item drops the whole event";
}

TEST(DeepLinks, ALinkThatGetsNoTurnAmongTheNetworkCallsFailsAsTheSignInDoes) {
  fakes::RecordingHost host;
  auto app = fakes::make_app(host, NetworkLimits{{}, 1, std::chrono::milliseconds(50)});  // one call, a short turn
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> holding;
  app->waiting_tasks().spawn([&holding, released] {
    holding.set_value();
    released.wait();  // the one network call's turn stays taken
  });
  // The link must not be offered before the blocking task has its turn, or it could take the only
  // one itself and complete.
  holding.get_future().wait();
  LinkSink sink;
  on_deep_link_urls(app->handle(), sink.handler(), json{"nymra://auth?state=S&code=C"});
  // The event is recorded on another thread, hence the host's lock for each look.
  const auto told = [&] {
    std::lock_guard lock(host.mutex);
    return !host.page_events.empty();
  };
  for (auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60); !told() && std::chrono::steady_clock::now() < bound;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The release has to come before stop(), which waits for the running tasks: the blocking one
  // would otherwise never end.
  release.set_value();
  app->waiting_tasks().stop();
  std::lock_guard lock(host.mutex);
  ASSERT_EQ(host.page_events.size(), 1u) << "the page hears why the link went nowhere";
  EXPECT_EQ(host.page_events[0].first, "auth:error");
  EXPECT_EQ(host.page_events[0].second, (json{{"message", app->waiting_tasks().busy_text()}}));
  EXPECT_TRUE(sink.links.empty()) << "the completion never ran";
}

TEST(DeepLinks, SecondInstanceEmitsTheLinkAndFocusesTheWindow) {
  fakes::RecordingHost host;
  auto app = fakes::make_app(host);
  LinkSink sink;
  // Joins the two halves as in the program: the second instance emits an event, and the listener
  // passes its payload to the intake.
  app->listen(kDeepLinkEvent, [&](const json& payload) { on_deep_link_urls(app->handle(), sink.handler(), payload); });

  on_second_instance(app->handle(), {"/usr/bin/nymra", "Nymra://auth?state=s&code=c"}, "/tmp");
  EXPECT_EQ(sink.wait_for(1), (std::vector<std::string>{"nymra://auth?state=s&code=c"}));
  ASSERT_EQ(host.page_events.size(), 1u);
  EXPECT_EQ(host.page_events[0].first, "deep-link://new-url");
  EXPECT_EQ(host.page_events[0].second, json{"nymra://auth?state=s&code=c"});

  on_second_instance(app->handle(), {"/usr/bin/nymra"}, "/tmp");
  on_second_instance(app->handle(), {"/usr/bin/nymra", "nymra://x", "more"}, "/tmp");
  EXPECT_EQ(host.page_events.size(), 1u);  // nothing more emitted, but the window came forward each time
  // Three calls make three focus requests, though only the first carried a link. The refused lists
  // also leave the current link as it was.
  EXPECT_EQ(host.focus_requests, 3);
  EXPECT_EQ(app->deep_links().current(), (std::vector<std::string>{"nymra://auth?state=s&code=c"}));
}

TEST(PendingState, StartsEmptyReplacesAndIsTakenOnce) {
  fakes::RecordingHost host;
  auto app = fakes::make_app(host);
  PendingState& state = app->handle().pending_state();
  EXPECT_FALSE(state.peek());
  state.replace("first");
  state.replace("second");
  EXPECT_EQ(state.take(), "second");
  EXPECT_FALSE(state.take());

  // Concurrent takers: exactly one gets the value.
  state.replace("only");
  std::atomic<int> winners{0};
  std::vector<std::thread> threads;
  // Each thread adds 1 if it got the value and 0 if not, so the sum counts the takers that
  // succeeded.
  for (int i = 0; i < 8; ++i) threads.emplace_back([&] { winners += state.take().has_value(); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(winners, 1);
}
