// A writer killed at any moment leaves the previous character file or the new one, never a
// broken one: the temporary file takes the partial write, and only a complete, flushed file
// is renamed over the target. What it leaves behind goes with the next write: leftovers do
// not pile up.
#include <gtest/gtest.h>
#include "result_assert.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "store/protected_json.hpp"
#include "store_fakes.hpp"

namespace nymra {
namespace {

TEST(ProtectedJsonCrash, KilledWriterNeverLeavesABrokenTarget) {
  testing::TempDir dir;
  testing::InMemoryProtector protector;  // the forked writer inherits the same key
  const auto target = dir.path() / "default.json";
  const Json first{{"v", std::string(200000, 'a')}};
  const Json second{{"v", std::string(300000, 'b')}};
  ASSERT_TRUE(succeeded(write_encrypted_json(target, first, protector)));

  // The writer's temporary files in the folder (those it is writing, or left behind).
  auto leftovers = [&] {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      count += is_temporary_file_of(target, entry.path().filename().string());
    }
    return count;
  };
  std::mt19937 random(12345);
  int killed_mid_write = 0;
  for (int round = 0; round < 25; ++round) {
    pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      for (int i = 0;; ++i) (void)write_encrypted_json(target, i % 2 ? first : second, protector);
    }
    // Once the writer has begun its writes (a slow machine takes a while to serialise the
    // first document), the kill comes at a random moment of its loop.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         leftovers() == 0 && std::chrono::steady_clock::now() < until;) {
      std::this_thread::yield();
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    ::kill(writer, SIGKILL);
    int status = 0;
    ::waitpid(writer, &status, 0);

    auto value = read_encrypted_json(target, protector);
    ASSERT_TRUE(succeeded(value)) << "round " << round;
    EXPECT_TRUE(value.value() == first || value.value() == second) << "round " << round;
    killed_mid_write += leftovers();
    ASSERT_TRUE(succeeded(write_encrypted_json(target, first, protector)));
    EXPECT_EQ(leftovers(), 0) << "round " << round;
  }
  // The rounds must have caught the writer between opening and renaming its temporary file.
  EXPECT_GT(killed_mid_write, 0);
}

}  // namespace
}  // namespace nymra
