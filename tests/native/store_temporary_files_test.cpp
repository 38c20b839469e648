// Leftovers of the protected JSON writer: what a writer killed before its rename leaves goes
// with the next write of that target (or the store's start), a live writer's file never
// does, in this process or another, and nothing but the writer's own form is touched.
#include <gtest/gtest.h>
#include "result_assert.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "store/character_store.hpp"
#include "store/file_bytes.hpp"
#include "store/protected_json.hpp"
#include "store/temporary_files.hpp"
#include "store_fakes.hpp"

namespace nymra {
namespace {

namespace fs = std::filesystem;
using testing::InMemoryProtector;
using testing::TempDir;

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A file as a writer killed between creating and renaming leaves it: complete or not,
// and held by nobody.
void leave_leftover(const fs::path& path) { std::ofstream(path, std::ios::binary) << "half a blob"; }

// Creates a temporary file the way a writer does, in a child process that keeps it (and its
// lock) until it is killed.
struct WriterInAnotherProcess {
  pid_t pid = -1;
  fs::path file;

  explicit WriterInAnotherProcess(const fs::path& target) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    pid = ::fork();
    if (pid == 0) {
      FileDescriptor own;
      fs::path path;
      const int error = create_locked_temporary(target, own, path);
      const std::string line = error ? std::string() : path.string();
      (void)!::write(ready[1], line.data(), line.size());
      ::close(ready[1]);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char buffer[4096];
    ssize_t got = ::read(ready[0], buffer, sizeof buffer);  // the child closes its end once it holds the file
    ::close(ready[0]);
    if (got > 0) file = std::string(buffer, static_cast<std::size_t>(got));
  }
  void kill() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ~WriterInAnotherProcess() { kill(); }
};

class TemporaryFilesTest : public ::testing::Test {
 protected:
  TempDir dir;
  InMemoryProtector protector;
  fs::path target() const { return dir.path() / "default.json"; }
};

TEST_F(TemporaryFilesTest, NamesOfTheWritersOwnFormOnly) {
  struct Case {
    const char* name;
    bool temporary;
  } cases[] = {
      {".default.json.abcdeABCDE.tmp", true}, {".default.json.0123456789.tmp", true},
      {".default.json.tmp", false},           {"default.json", false},
      {".other.json.abcdeABCDE.tmp", false},  {".default.json.abcdeABCD.tmp", false},
      {".default.json.abcde-BCDE.tmp", false}, {".default.json.abcdeABCDE.tmp~", false},
      {".default.jsonXabcdeABCDE.tmp", false}, {"..default.json.abcdeABCDE.tmp", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_temporary_file_of(target(), c.name), c.temporary) << c.name;
}

TEST_F(TemporaryFilesTest, NextWriteRemovesLeftoversOfItsTargetAndTouchesNothingElse) {
  ASSERT_TRUE(succeeded(write_encrypted_json(target(), Json{{"hp", 10}}, protector)));
  for (const char* name : {".default.json.abcdeABCDE.tmp", ".default.json.0123456789.tmp"}) {
    leave_leftover(dir.path() / name);
  }
  // Not leftovers of this target, or not files a writer makes: all stay as they are.
  const fs::path outside = dir.path() / "outside.txt";
  std::ofstream(outside) << "someone else's";
  const std::vector<std::string> kept_names = {
      ".default.json.tmp", ".default.json.abcde-BCDE.tmp", ".other.json.abcdeABCDE.tmp", "notes.txt",
  };
  for (const std::string& name : kept_names) leave_leftover(dir.path() / name);
  fs::create_symlink(outside, dir.path() / ".default.json.linkLINK00.tmp");
  fs::create_directory(dir.path() / ".default.json.folderABCD.tmp");
  ASSERT_EQ(::mkfifo((dir.path() / ".default.json.fifoFIFO00.tmp").c_str(), 0600), 0);

  ASSERT_TRUE(succeeded(write_encrypted_json(target(), Json{{"hp", 7}}, protector)));
  EXPECT_EQ(read_encrypted_json(target(), protector).value(), Json({{"hp", 7}}));
  std::vector<std::string> expected = kept_names;
  for (const char* name : {".default.json.linkLINK00.tmp", ".default.json.folderABCD.tmp",
                           ".default.json.fifoFIFO00.tmp", "default.json", "outside.txt"}) {
    expected.emplace_back(name);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(dir.path()), expected);
  EXPECT_EQ(read_whole_file(outside, SIZE_MAX).value(), "someone else's");

  // The folder-wide round (the store's start) also takes the other target's leftover.
  remove_stale_temporaries_in(dir.path());
  expected.erase(std::find(expected.begin(), expected.end(), ".other.json.abcdeABCDE.tmp"));
  EXPECT_EQ(names_in(dir.path()), expected);
}

TEST_F(TemporaryFilesTest, LiveWritersKeepTheirFilesUntilTheyDie) {
  ASSERT_TRUE(succeeded(write_encrypted_json(target(), Json{{"hp", 10}}, protector)));

  // A writer in this process (another thread's descriptor counts the same).
  FileDescriptor own;
  fs::path own_path;
  ASSERT_EQ(create_locked_temporary(target(), own, own_path), 0);
  // A writer in another process.
  WriterInAnotherProcess other(target());
  ASSERT_FALSE(other.file.empty());

  ASSERT_TRUE(succeeded(write_encrypted_json(target(), Json{{"hp", 9}}, protector)));
  remove_stale_temporaries_in(dir.path());
  EXPECT_TRUE(fs::exists(own_path));
  EXPECT_TRUE(fs::exists(other.file));

  // kill -9: the lock ends with the process, and the next write removes its file.
  other.kill();
  ASSERT_TRUE(succeeded(write_encrypted_json(target(), Json{{"hp", 8}}, protector)));
  EXPECT_FALSE(fs::exists(other.file));
  EXPECT_TRUE(fs::exists(own_path));

  own = FileDescriptor();
  ASSERT_TRUE(succeeded(write_encrypted_json(target(), Json{{"hp", 7}}, protector)));
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"default.json"});
  EXPECT_EQ(read_encrypted_json(target(), protector).value(), Json({{"hp", 7}}));
}

TEST_F(TemporaryFilesTest, WriterBetweenCreatingAndLockingItsFileKeepsTheCleanerAway) {
  // A writer holds the folder shared from creating its file until it has locked it; a file
  // seen unlocked in that moment is not taken.
  ASSERT_TRUE(succeeded(write_encrypted_json(target(), Json{{"hp", 10}}, protector)));
  const fs::path just_created = dir.path() / ".default.json.abcdeABCDE.tmp";
  leave_leftover(just_created);
  FileDescriptor folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_EQ(::flock(folder.get(), LOCK_SH), 0);

  remove_stale_temporaries(target());
  EXPECT_TRUE(fs::exists(just_created));

  folder = FileDescriptor();
  remove_stale_temporaries(target());
  EXPECT_FALSE(fs::exists(just_created));
}

TEST_F(TemporaryFilesTest, StoreRemovesLeftoversOnDeleteAndAtItsStart) {
  CharacterStore store{[this]() -> Result<fs::path> { return dir.path() / "nymra-desktop"; }, protector};
  const fs::path characters = dir.path() / "nymra-desktop" / "characters";

  // Before anything was written, the start's round creates nothing.
  store.remove_leftovers();
  EXPECT_FALSE(fs::exists(dir.path() / "nymra-desktop"));

  ASSERT_TRUE(succeeded(store.save_character("hero", Json::object())));
  ASSERT_TRUE(succeeded(store.save_character("default", Json::object())));
  leave_leftover(characters / ".hero.json.abcdeABCDE.tmp");
  leave_leftover(characters / ".gone.json.abcdeABCDE.tmp");
  leave_leftover(characters / ".default.json.abcdeABCDE.tmp");

  ASSERT_TRUE(succeeded(store.delete_character("hero")));
  EXPECT_EQ(names_in(characters),
            (std::vector<std::string>{".default.json.abcdeABCDE.tmp", ".gone.json.abcdeABCDE.tmp", "default.json"}));

  store.remove_leftovers();
  EXPECT_EQ(names_in(characters), std::vector<std::string>{"default.json"});
  EXPECT_EQ(store.list_characters().value(), std::vector<std::string>{"default"});
}

}  // namespace
}  // namespace nymra
