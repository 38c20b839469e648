// The page bridge's transport without a window: what the bridge's address hands over, what a
// posted message runs, and the reply's text and body.
#include <gtest/gtest.h>
#include <zlib.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <string>
#include <thread>

#include "app/bridge_message.hpp"
#include "app/bridge_routes.hpp"
#include "base/raw_json.hpp"
#include "test_support.hpp"

namespace nymra {
namespace {

using nlohmann::json;
using namespace std::string_literals;

// The page's side of a deflated reply (zlib format), for a reply of at most `room` bytes.
std::string inflate_for_test(const std::string& deflated, std::size_t room = 1 << 20) {
  std::string out(room, '\0');
  uLongf size = out.size();
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(deflated.data()),
                 deflated.size()) != Z_OK) {
    return "<not inflatable>";
  }
  out.resize(size);
  return out;
}

TEST(BridgeRoutes, TheBridgesAddressHandsOverAnswersByTicketAndNothingElse) {
  const auto address = [](std::string query) { return "nymra-app://app.localhost/__bridge__" + query; };
  ASSERT_TRUE(requested_ticket("GET", address("?reply=9007199254740991")));
  EXPECT_EQ(requested_ticket("GET", address("?reply=9007199254740991")).value(), 9007199254740991u);
  EXPECT_EQ(requested_ticket("GET", address("?reply=42#part")).value(), 42u);
  const std::pair<const char*, std::string> refused[] = {
      {"GET", address("?" + std::string(R"({"cmd":"save_character","args":{"id":"x","data":{}}})"))},
      {"GET", address("?%7B%22cmd%22%3A%22delete_character%22%2C%22args%22%3A%7B%22id%22%3A%22x%22%7D%7D")},
      {"GET", address("?reply=12ab")},
      {"GET", address("?reply=")},
      {"GET", address("")},
      {"POST", address("?reply=42")},
      {"", address("?reply=42")},
  };
  for (const auto& [method, uri] : refused) {
    auto ticket = requested_ticket(method, uri);
    ASSERT_FALSE(ticket) << method << " " << uri;
    EXPECT_EQ(ticket.error(), kRefusedNotATicket) << method << " " << uri;
  }
}

// A host whose main loop is a thread of its own, as the window's is: what is queued to it runs
// there, and only there is `on_main_thread` true. (The recording host runs everything inline on
// the caller's thread, so a call that skipped the main loop would pass unseen.)
class MainLoopThreadHost final : public Host {
 public:
  MainLoopThreadHost() : loop_([this] { run_loop(); }) {}
  ~MainLoopThreadHost() override {
    run_on_main([this] { stopping_ = true; });
    loop_.join();
  }
  void run_on_main(std::function<void()> fn) override {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(fn));
    ready_.notify_one();
  }
  bool on_main_thread() const override { return std::this_thread::get_id() == loop_.get_id(); }
  void emit_to_page(const std::string&, const nlohmann::json&) override {}
  bool focus_main_window() override { return false; }
  Status open_url(const std::string&) override { return success(); }
  void exit(int) override {}
  void restart() override {}
  std::optional<WindowState> main_window_state() override { return std::nullopt; }
  void toggle_maximize() override {}

 private:
  void run_loop() {
    while (!stopping_) {
      std::function<void()> next;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !queue_.empty(); });
        next = std::move(queue_.front());
        queue_.pop_front();
      }
      next();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;  // touched on the loop's thread only
  std::thread loop_;
};

struct PostedMessage : ::testing::Test {
  MainLoopThreadHost host;
  std::shared_ptr<Application> app = std::make_shared<Application>(build_context(fakes::empty_table()), host, 2);
  std::atomic<int> runs = 0;
  // Where each command ran: on the main loop or not.
  std::atomic<bool> page_command_on_main = true;
  CommandTable table = {
      {"list_characters", {}, Runs::AtOnce, [this](const AppHandle& app, const CommandArgs&) -> CommandResult {
         ++runs;
         page_command_on_main = app.host().on_main_thread();
         return json::array({"default"});
       }},
      {"plugin:app|name", Grant::Window, {}, Runs::AtOnce,
       [this](const AppHandle& app, const CommandArgs&) -> CommandResult {
         ++runs;
         return json(app.host().on_main_thread());
       }},
  };

  std::string run(std::string_view text) {
    std::promise<std::string> reply;
    run_bridge_message(text, app->handle(), table, [&](CommandResult result) { reply.set_value(bridge_reply_text(result)); });
    return reply.get_future().get();
  }
};

TEST_F(PostedMessage, IsReadWholeWithItsLengthAndRefusedWhenNotWellFormed) {
  EXPECT_EQ(run(R"({"cmd":"list_characters","args":{}})"), R"({"ok":["default"]})");
  EXPECT_FALSE(page_command_on_main) << "a page command runs on the bridge's own thread, never the main loop";
  EXPECT_EQ(run(R"({"cmd":"plugin:app|name"})"), R"({"ok":true})") << "a platform command runs on the main loop, "
                                                                     "not on the thread that read the message";
  EXPECT_EQ(runs, 2);
  const std::string malformed = R"({"err":"malformed bridge message"})";
  for (const std::string& text : {R"({"cmd":"list_characters","args":{}})"s + '\0' + "junk",
                                  R"({"cmd":"list_characters","args":{}})"s + '\0',
                                  R"({"cmd":"list_characters","args":{"x":"a)"s + '\0' + R"(b"}})",
                                  R"({"cmd":"list_characters","args":{}} x)"s}) {
    EXPECT_EQ(run(text), malformed) << json(text).dump();
  }
  EXPECT_EQ(run(std::string(kMaxBridgeMessageBytes + 1, ' ')), R"({"err":"bridge message too large: the limit is 16 MiB"})");
  EXPECT_EQ(run(R"({"cmd":"no_such"})"), R"({"err":"Command no_such not found"})");
  EXPECT_EQ(runs, 2) << "no refused message ran a command";
}

TEST_F(PostedMessage, TheSizeBoundTakesAMessageOfExactly16MiBAndRefusesOneByteMore) {
  const std::string call = R"({"cmd":"list_characters","args":{}})";
  // White space before the object pads a well-formed message to the length wanted.
  const auto padded_to = [&](std::size_t bytes) { return std::string(bytes - call.size(), ' ') + call; };
  EXPECT_EQ(run(padded_to(kMaxBridgeMessageBytes)), R"({"ok":["default"]})") << "a message of exactly 16 MiB is read";
  EXPECT_EQ(run(padded_to(kMaxBridgeMessageBytes + 1)), R"({"err":"bridge message too large: the limit is 16 MiB"})")
      << "one byte past 16 MiB is refused";
  EXPECT_EQ(runs, 1);
}

TEST(BridgeReply, TextsAreWrittenAsThePageReadsThemAndLargeBodiesDeflated) {
  EXPECT_EQ(bridge_reply_text(json()), R"({"ok":null})");
  EXPECT_EQ(bridge_reply_text(json{{"b", "Ё"}, {"a", 1}}), R"({"ok":{"a":1,"b":"Ё"}})");
  EXPECT_EQ(bridge_reply_text(raw_json(R"({"z":1,"a":2})")), R"({"ok":{"z":1,"a":2}})") << "kept as its maker wrote it";
  EXPECT_EQ(bridge_reply_text(fail("character \"x\" not found")), R"({"err":"character \"x\" not found"})");
  EXPECT_EQ(bridge_reply_text(json("bad \xFF byte")), "{\"ok\":\"bad \xEF\xBF\xBD byte\"}");

  // A reply travels deflated from 16 KiB of text on: one byte under it as it stands, exactly
  // 16 KiB and one byte more deflated. {"ok":"…"} adds 9 bytes to the string's.
  constexpr std::size_t kFrom = 16 * 1024;
  const struct {
    std::size_t text_bytes;
    bool deflated;
  } cases[] = {{kFrom - 1, false}, {kFrom, true}, {kFrom + 1, true}};
  for (const auto& c : cases) {
    const std::string text = R"({"ok":")" + std::string(c.text_bytes - 9, 'x') + R"("})";
    ASSERT_EQ(bridge_reply_text(json(std::string(c.text_bytes - 9, 'x'))), text);
    const ReplyBody body = bridge_reply_body(json(std::string(c.text_bytes - 9, 'x')));
    EXPECT_EQ(body.deflated, c.deflated) << "a reply text of " << c.text_bytes << " bytes";
    if (c.deflated) {
      EXPECT_LT(body.bytes.size(), 1024u);
      EXPECT_TRUE(inflate_for_test(body.bytes) == text) << "the page inflates it back to the reply's text";
    } else {
      EXPECT_TRUE(body.bytes == text) << "a reply text of " << c.text_bytes << " bytes travels as it stands";
    }
  }
}

}  // namespace
}  // namespace nymra
