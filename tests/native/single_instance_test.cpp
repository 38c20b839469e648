#include <gtest/gtest.h>
#include "result_assert.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/single_instance.hpp"

using namespace nymra;
namespace fs = std::filesystem;

namespace {

// A private runtime folder per test, as a session would have.
struct RuntimeDir : ::testing::Test {
  fs::path dir;
  std::string old;
  void SetUp() override {
    char pattern[] = "/tmp/nymra-si-test.XXXXXX";
    dir = mkdtemp(pattern);
    if (const char* v = std::getenv("XDG_RUNTIME_DIR")) old = v;
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  }
  void TearDown() override {
    if (old.empty()) unsetenv("XDG_RUNTIME_DIR"); else setenv("XDG_RUNTIME_DIR", old.c_str(), 1);
    fs::remove_all(dir);
  }
};

struct Inbox {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Handover> records;
  void add(Handover h) {
    std::lock_guard lock(mutex);
    records.push_back(std::move(h));
    changed.notify_all();
  }
  std::size_t wait_for(std::size_t count) {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(5), [&] { return records.size() >= count; });
    return records.size();
  }
};

// The listening socket of this process bound to `path`, or -1.
int own_listening_socket(const fs::path& path) {
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    sockaddr_un address{};
    socklen_t length = sizeof address;
    int listening = 0;
    socklen_t size = sizeof listening;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 && address.sun_family == AF_UNIX &&
        fs::path(address.sun_path) == path && getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 &&
        listening) {
      return fd;
    }
  }
  return -1;
}

// Waits until a connection waits to be accepted on the socket at `path`, which this process
// listens on (the bound only ends a test that fails).
bool connection_waits_at(const fs::path& path) {
  pollfd socket{own_listening_socket(path), POLLIN, 0};
  return socket.fd >= 0 && poll(&socket, 1, 30000) == 1;
}

// Tells when a file is next opened (by anyone but through descriptors opened before).
class OpenWatch {
 public:
  explicit OpenWatch(const fs::path& file) : fd_(inotify_init1(IN_CLOEXEC)) {
    EXPECT_GE(inotify_add_watch(fd_, file.c_str(), IN_OPEN), 0) << "cannot watch " << file;
  }
  ~OpenWatch() { ::close(fd_); }
  // Whether it was opened (the bound only ends a test that fails).
  bool wait() {
    pollfd watch{fd_, POLLIN, 0};
    return poll(&watch, 1, 30000) == 1;
  }

 private:
  int fd_;
};

int connect_to(const fs::path& socket_path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  strcpy(address.sun_path, socket_path.c_str());
  EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return fd;
}

}  // namespace

TEST_F(RuntimeDir, LaterStartHandsOverToTheListeningInstance) {
  SingleInstance first("nymra-test");
  ASSERT_EQ(first.start("/first", {"nymra"}), SingleInstance::Role::First);
  struct stat info {};
  ASSERT_EQ(stat((dir / "nymra-test").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // The first start listens from its start on: a start that comes while the first is still
  // busy starting (before it accepts) waits there and hands over, never opening a window.
  SingleInstance early("nymra-test");
  std::thread early_start([&] { EXPECT_EQ(early.start("/early", {"nymra"}), SingleInstance::Role::HandedOver); });
  EXPECT_TRUE(connection_waits_at(dir / "nymra-test" / "nymra-test-sic.sock")) << "the early start never connected";

  Inbox inbox;
  first.listen([&](Handover h) { inbox.add(std::move(h)); return true; });
  early_start.join();
  ASSERT_EQ(inbox.wait_for(1), 1u);
  EXPECT_EQ(inbox.records[0].working_directory, "/early");

  SingleInstance later("nymra-test");
  EXPECT_EQ(later.start("/work dir", {"/usr/bin/nymra", "nymra://auth?state=s&code=c"}), SingleInstance::Role::HandedOver);
  ASSERT_EQ(inbox.wait_for(2), 2u);
  EXPECT_EQ(inbox.records[1].working_directory, "/work dir");
  EXPECT_EQ(inbox.records[1].arguments, (std::vector<std::string>{"/usr/bin/nymra", "nymra://auth?state=s&code=c"}));
}

TEST_F(RuntimeDir, LaterStartThatFindsTheLockButNoSocketTriesAgainBriefly) {
  // The moment between another start's lock and its socket: the later start tries again.
  // Here the holder ends without listening once the later start has come to its lock file,
  // so the later start takes the lock itself.
  const fs::path folder = SingleInstance::runtime_folder("nymra-test").value();
  int lock = ::open((folder / "nymra-test-sim.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
  OpenWatch lock_file(folder / "nymra-test-sim.lock");
  std::thread holder([&] {
    EXPECT_TRUE(lock_file.wait()) << "the later start never opened the lock file";
    ::close(lock);
  });
  {
    SingleInstance later("nymra-test");
    EXPECT_EQ(later.start("/", {"nymra"}), SingleInstance::Role::First);
    holder.join();
  }

  // A lock that stays held with nobody listening: after that moment it goes on alone.
  lock = ::open((folder / "nymra-test-sim.lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
  SingleInstance alone("nymra-test");
  EXPECT_EQ(alone.start("/", {"nymra"}), SingleInstance::Role::Independent);
  ::close(lock);
}

TEST_F(RuntimeDir, MalformedMessagesAreDroppedAndTheListenerKeepsGoing) {
  SingleInstance first("nymra-test");
  ASSERT_EQ(first.start("/", {"nymra"}), SingleInstance::Role::First);
  Inbox inbox;
  first.listen([&](Handover h) { inbox.add(std::move(h)); return true; });
  const fs::path socket_path = dir / "nymra-test" / "nymra-test-sic.sock";

  {  // a short header, then hang up
    int fd = connect_to(socket_path);
    ASSERT_EQ(write(fd, "\x06\x06", 2), 2);
    close(fd);
  }
  {  // a length far beyond any command line
    int fd = connect_to(socket_path);
    const std::uint32_t header[2] = {kHandoverTag, 0x7fffffff};
    ASSERT_EQ(write(fd, header, sizeof header), static_cast<ssize_t>(sizeof header));
    close(fd);
  }
  {  // another tag: answered as handled, ignored
    int fd = connect_to(socket_path);
    ASSERT_TRUE(succeeded(write_handover_message(fd, 99, std::string("x|y\0", 4))));
    char ack = 0;
    EXPECT_EQ(read(fd, &ack, 1), 1);
    EXPECT_EQ(ack, 1);
    close(fd);
  }
  // A record over the limit is not sent: the later start says so and ends (no second window
  // beside a listening instance, and no silence either).
  SingleInstance oversized("nymra-test");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(oversized.start("/big", {"nymra", std::string(kMaxHandoverBytes, 'x')}), SingleInstance::Role::Refused);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("too large to hand to the running instance"), std::string::npos);
  SingleInstance at_limit("nymra-test");
  const std::string fits(kMaxHandoverBytes - std::string("/fits|nymra|").size() - 1, 'y');
  EXPECT_EQ(at_limit.start("/fits", {"nymra", fits}), SingleInstance::Role::HandedOver);
  SingleInstance later("nymra-test");
  EXPECT_EQ(later.start("/ok", {"nymra"}), SingleInstance::Role::HandedOver);
  ASSERT_EQ(inbox.wait_for(2), 2u);
  EXPECT_EQ(inbox.records[0].working_directory, "/fits");
  EXPECT_EQ(inbox.records[0].arguments.at(1).size(), fits.size());
  EXPECT_EQ(inbox.records[1].working_directory, "/ok");
}

TEST_F(RuntimeDir, RefusesAFolderThatOthersCanEnter) {
  fs::create_directories(dir / "nymra-test");
  chmod((dir / "nymra-test").c_str(), 0777);
  EXPECT_FALSE(succeeded(SingleInstance::runtime_folder("nymra-test")));
  SingleInstance instance("nymra-test");
  EXPECT_EQ(instance.start("/", {"nymra"}), SingleInstance::Role::Independent);
}

// A running instance whose window is closing: it refuses the record (or ends before it
// answers), and the later start waits until the lock is free, then starts as the first
// instance and listens itself, instead of ending with a window that is going away.
TEST_F(RuntimeDir, StartMadeWhileTheRunningInstanceClosesTakesOverOnceItIsGone) {
  // Each case has its own identifier; its instances end (and with them their listeners) before
  // the inboxes their listeners deliver to.
  std::deque<Inbox> inboxes;
  std::vector<std::unique_ptr<SingleInstance>> instances;
  for (const bool answers : {true, false}) {
    SCOPED_TRACE(answers ? "answers that it is closing" : "hangs up without an answer");
    const std::string identifier = answers ? "nymra-test" : "nymra-hup";
    const fs::path folder = SingleInstance::runtime_folder(identifier).value();
    const fs::path socket_path = folder / (identifier + "-sic.sock");
    // The closing instance: holds the lock and listens, like a first start.
    int lock = ::open((folder / (identifier + "-sim.lock")).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
    int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strcpy(address.sun_path, socket_path.c_str());
    ::unlink(socket_path.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    std::thread closing([&] {
      int peer = accept(listener, nullptr, nullptr);
      auto record = read_handover_message(peer);
      EXPECT_TRUE(succeeded(record));
      EXPECT_TRUE(record && record.value().has_value()) << "a record of the hand-over tag";
      if (answers) {
        const char ack = kHandoverClosing;
        EXPECT_EQ(write(peer, &ack, 1), 1);
      }
      close(peer);
      // The page's last save, then the process ends: socket and lock go.
      close(listener);
      ::unlink(socket_path.c_str());
      close(lock);
    });

    auto& later = instances.emplace_back(std::make_unique<SingleInstance>(identifier));
    EXPECT_EQ(later->start("/later", {"nymra", "nymra://auth?state=s&code=c"}), SingleInstance::Role::First);
    closing.join();
    Inbox& inbox = inboxes.emplace_back();
    later->listen([&inbox](Handover h) { inbox.add(std::move(h)); return true; });
    SingleInstance third(identifier);
    EXPECT_EQ(third.start("/third", {"nymra"}), SingleInstance::Role::HandedOver);
    ASSERT_EQ(inbox.wait_for(1), 1u);
    EXPECT_EQ(inbox.records[0].working_directory, "/third");
  }
}

TEST_F(RuntimeDir, ListenerAnswersWhetherItTookTheRecord) {
  SingleInstance first("nymra-test");
  ASSERT_EQ(first.start("/", {"nymra"}), SingleInstance::Role::First);
  std::atomic<bool> closing{false};
  Inbox inbox;
  first.listen([&](Handover h) {
    if (closing) return false;
    inbox.add(std::move(h));
    return true;
  });
  const fs::path socket_path = dir / "nymra-test" / "nymra-test-sic.sock";
  auto answer_to = [&](const std::string& working_directory) {
    int fd = connect_to(socket_path);
    EXPECT_TRUE(succeeded(write_handover_message(fd, kHandoverTag, working_directory + "|nymra")));
    char ack = 0;
    EXPECT_EQ(read(fd, &ack, 1), 1);
    close(fd);
    return ack;
  };
  EXPECT_EQ(answer_to("/open"), kHandoverTaken);
  closing = true;
  EXPECT_EQ(answer_to("/closing"), kHandoverClosing);
  ASSERT_EQ(inbox.wait_for(1), 1u);
  EXPECT_EQ(inbox.records.size(), 1u);
  EXPECT_EQ(inbox.records[0].working_directory, "/open");
}

// Without a session runtime folder: the user's own cache folder, never a shared one.
struct NoRuntimeDir : ::testing::Test {
  fs::path cache;
  std::optional<std::string> old_runtime, old_cache;
  static std::optional<std::string> take(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  }
  static void put_back(const char* name, const std::optional<std::string>& value) {
    if (value) setenv(name, value->c_str(), 1); else unsetenv(name);
  }
  void SetUp() override {
    char pattern[] = "/tmp/nymra-si-cache.XXXXXX";
    cache = mkdtemp(pattern);
    old_runtime = take("XDG_RUNTIME_DIR");
    old_cache = take("XDG_CACHE_HOME");
    unsetenv("XDG_RUNTIME_DIR");
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  }
  void TearDown() override {
    put_back("XDG_RUNTIME_DIR", old_runtime);
    put_back("XDG_CACHE_HOME", old_cache);
    fs::remove_all(cache);
  }
};

TEST_F(NoRuntimeDir, BothStartsFindTheSameFolderOfTheUsersOwn) {
  const fs::path folder = SingleInstance::runtime_folder("nymra-test").value();
  EXPECT_EQ(folder, cache / "nymra-runtime" / "nymra-test");
  for (const fs::path& made : {folder.parent_path(), folder}) {
    struct stat info {};
    ASSERT_EQ(::lstat(made.c_str(), &info), 0) << made;
    EXPECT_EQ(info.st_mode & 0777, 0700u) << made << " is closed to everyone else";
    EXPECT_EQ(info.st_uid, getuid()) << made;
  }
  EXPECT_EQ(SingleInstance::runtime_folder("nymra-test").value(), folder);

  SingleInstance first("nymra-test");
  ASSERT_EQ(first.start("/", {"nymra"}), SingleInstance::Role::First);
  Inbox inbox;
  first.listen([&](Handover h) { inbox.add(std::move(h)); return true; });
  SingleInstance later("nymra-test");
  EXPECT_EQ(later.start("/later", {"nymra"}), SingleInstance::Role::HandedOver);
  ASSERT_EQ(inbox.wait_for(1), 1u);
}

// A folder another user could have made or can still enter is refused before anything is made
// in it, and the start goes on as an independent instance.
TEST_F(NoRuntimeDir, RefusesAFolderThatIsNotTheUsersOwnBeforeMakingAnythingInIt) {
  const fs::path base = cache / "nymra-runtime";
  const fs::path elsewhere = cache / "elsewhere";
  struct Case {
    const char* name;
    std::function<void()> prepare;
  };
  std::vector<Case> cases = {
      {"open to everyone", [&] { fs::create_directory(base); ::chmod(base.c_str(), 0777); }},
      {"open to the group", [&] { fs::create_directory(base); ::chmod(base.c_str(), 0750); }},
      {"a link to a folder of the user's", [&] {
         fs::create_directory(elsewhere);
         ::chmod(elsewhere.c_str(), 0700);
         fs::create_directory_symlink(elsewhere, base);
       }},
      {"a file", [&] { ::close(::open(base.c_str(), O_CREAT | O_WRONLY, 0600)); }},
  };
  // Run as root, the tests can make the folder another user's for real.
  if (getuid() == 0) {
    cases.push_back({"another user's", [&] {
                       fs::create_directory(base);
                       ::chmod(base.c_str(), 0700);
                       ASSERT_EQ(::chown(base.c_str(), 4242, 4242), 0);
                     }});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(base);
    fs::remove_all(elsewhere);
    c.prepare();
    auto folder = SingleInstance::runtime_folder("nymra-test");
    ASSERT_FALSE(folder) << "took " << folder.value();
    EXPECT_NE(folder.error().find("unsafe runtime folder"), std::string::npos) << folder.error();
    SingleInstance instance("nymra-test");
    EXPECT_EQ(instance.start("/", {"nymra"}), SingleInstance::Role::Independent);
    std::error_code ignored;
    EXPECT_FALSE(fs::exists(base / "nymra-test", ignored)) << "nothing is made in a refused folder";
    EXPECT_FALSE(fs::exists(elsewhere / "nymra-test", ignored)) << "nothing is made through a link";
  }
}
