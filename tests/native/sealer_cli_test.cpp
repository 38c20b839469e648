// The console tool's run over an in-memory protector and environment: arguments, exit
// codes, messages, and that a refused run writes nothing.
#include <gtest/gtest.h>
#include "result_assert.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "store/character_document.hpp"
#include "store/character_store.hpp"
#include "store/file_bytes.hpp"
#include "store/sheet_sealer.hpp"
#include "store_fakes.hpp"

namespace nymra {
namespace {

namespace fs = std::filesystem;
using testing::InMemoryProtector;
using testing::TempDir;

// Runs the tool in-process with its data folder inside a temporary directory. GoogleTest builds a
// new object for each test, so files, environment and protector state carry over between runs
// within one test but not between tests.
class SealerTest : public ::testing::Test {
 protected:
  TempDir dir;
  InMemoryProtector protector;
  // Uses dir in its initializer, so dir must stay declared above it.
  std::map<std::string, std::string> environment{{"XDG_DATA_HOME", (dir.path() / "data").string()}};
  // What the latest run printed; each run overwrites both.
  std::string out, err;

  // Follows the default environment only: a test that replaces the map has to spell out its own
  // path.
  fs::path characters() const { return dir.path() / "data" / "nymra-desktop" / "characters"; }

  // Calling it again with the same name overwrites the file, so a path returned earlier then leads
  // to the new content. The temporary stream closes at the end of its statement, before the path
  // is returned.
  fs::path input(const std::string& content, const std::string& name = "in.json") {
    std::ofstream(dir.path() / name, std::ios::binary) << content;
    return dir.path() / name;
  }

  int run(std::vector<std::string> args) {
    // The program name takes index 0 as in a real argv, so the input path is argument 1 and the id
    // is argument 2, which is how error messages number them.
    args.insert(args.begin(), "/usr/bin/sheet_sealer");
    EnvReader env = [this](const char* name) -> std::optional<std::string> {
      auto it = environment.find(name);
      // An unset variable gives nullopt while one set to "" gives an empty string, so tests can
      // tell the two apart.
      if (it == environment.end()) return std::nullopt;
      return it->second;
    };
    std::ostringstream out_stream, err_stream;
    int code = run_sheet_sealer(args, env, out_stream, err_stream, protector);
    out = out_stream.str();
    err = err_stream.str();
    return code;
  }

  Json stored(const std::string& id) {
    // A new store over the same folder and protector reads the document back from disk, so the
    // check doesn't rest on anything the run kept in memory.
    CharacterStore store([this]() -> Result<fs::path> { return dir.path() / "data" / "nymra-desktop"; }, protector);
    auto loaded = store.load_character(id);
    EXPECT_TRUE(succeeded(loaded));
    // A failed load has already failed the test; the null document lets the caller's comparison go
    // on without touching a missing value.
    return loaded ? loaded.value() : Json();
  }
};

TEST_F(SealerTest, SealsIntoTheStoreThatTheDesktopProgramReads) {
  fs::path file = input(R"({"b":1,"a":{"y":1,"x":2},"b":2})" "\n");
  ASSERT_EQ(run({file}), 0) << err;
  EXPECT_EQ(out, "OK: encrypted character written to " + (characters() / "default.json").string() + "\n");
  EXPECT_EQ(err, "");
  // Of the two "b" entries the later one wins, and keys come out sorted at both levels.
  EXPECT_EQ(stored("default").dump(), R"({"a":{"x":2,"y":1},"b":2})");

  // Rewrites in.json, the path that file already holds. Arguments after the id are ignored.
  input(R"({"hp":2})");
  ASSERT_EQ(run({file, "hero", "ignored", "also ignored"}), 0) << err;
  EXPECT_EQ(stored("hero"), Json::parse(R"({"hp":2})"));
  ASSERT_EQ(run({file, "hero"}), 0);  // replaces, and says so again
  EXPECT_EQ(out, "OK: encrypted character written to " + (characters() / "hero.json").string() + "\n");
}

TEST_F(SealerTest, SealsOnlyIdsThatTheProgramOpens) {
  // The program lists and opens ids of 1 to 64 ASCII letters, digits, "_" and "-" only; any
  // other id is refused with that rule, before anything is read or written.
  const std::string rule = "; the program opens only ids of 1 to 64 ASCII letters, digits, \"_\" or \"-\"\n";
  struct Case {
    std::string id;
    std::string reason;  // empty: sealed
  } cases[] = {
      {"Hero_2-b", ""},
      {std::string(64, 'a'), ""},
      {std::string(65, 'a'), "id too long"},
      {"", "empty id"},
      {"имя", "invalid id (only a-zA-Z0-9_-)"},
      {"my hero", "invalid id (only a-zA-Z0-9_-)"},
      {"hero.json", "invalid id (only a-zA-Z0-9_-)"},
      {".", "invalid id (only a-zA-Z0-9_-)"},
      {"..", "invalid id (only a-zA-Z0-9_-)"},
      {"../escape", "invalid id (only a-zA-Z0-9_-)"},
      {"a/b", "invalid id (only a-zA-Z0-9_-)"},
      {"a\\b", "invalid id (only a-zA-Z0-9_-)"},
      {std::string("a\0b", 3), "invalid id (only a-zA-Z0-9_-)"},
  };
  const fs::path file = input("{}");
  for (const Case& c : cases) {
    const int code = run({file, c.id});
    if (c.reason.empty()) {
      EXPECT_EQ(code, 0) << c.id << ": " << err;
      EXPECT_TRUE(fs::exists(characters() / (c.id + ".json"))) << c.id;
      continue;
    }
    EXPECT_EQ(code, 1) << c.id;
    // The id is joined as a std::string, so the one with a NUL inside is compared at its full
    // length.
    EXPECT_EQ(err, "invalid id \"" + c.id + "\": " + c.reason + rule);
    EXPECT_EQ(out, "");
  }
  std::vector<std::string> written;
  // Listing the folder, rather than probing for names, also finds a file that a refused id left
  // under an unexpected name. The iteration order is unspecified, hence the sort.
  for (const auto& entry : fs::directory_iterator(characters())) written.push_back(entry.path().filename().string());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"Hero_2-b.json", std::string(64, 'a') + ".json"}));
  EXPECT_FALSE(fs::exists(dir.path() / "escape.json"));
  // This is where "../escape" would land if it were simply appended to the characters folder.
  EXPECT_FALSE(fs::exists(dir.path() / "data" / "nymra-desktop" / "escape.json"));
}

TEST_F(SealerTest, ArgumentFaults) {
  EXPECT_EQ(run({}), 2);
  EXPECT_EQ(err, "usage: sheet_sealer <plain-json-path> [id]\n");
  EXPECT_EQ(out, "");

  // 0xC3 opens a two-byte UTF-8 sequence, and the text ends before its second byte.
  EXPECT_EQ(run({input("{}"), "caf\xC3"}), 101);
  EXPECT_EQ(err, "sheet_sealer: argument 2 is not valid UTF-8 text\n");

  EXPECT_EQ(run({input("{}"), "../escape"}), 1);
  EXPECT_FALSE(fs::exists(dir.path() / "data"));  // a refused id makes no folder either
}

// The cases also fix the order of the steps. A missing input is reported even when no data folder
// can be derived, so reading comes first, and the environment is complained about only once the
// input has parsed. In the nesting case 128 brackets are accepted and the 129th is refused, hence
// column 129.
TEST_F(SealerTest, StepFailuresEachHaveTheirMessage) {
  struct Case {
    std::string content;  // empty: no input file
    std::map<std::string, std::string> env;
    std::string message;
  } cases[] = {
      {"", {{"XDG_DATA_HOME", "/tmp"}}, "read " + (dir.path() / "absent.json").string() + ": No such file or directory (os error 2)\n"},
      {"", {}, "read " + (dir.path() / "absent.json").string() + ": No such file or directory (os error 2)\n"},
      {"\xEF\xBB\xBF{}", {}, "parse json: unexpected byte-order mark at line 1 column 1\n"},
      {"{} x", {}, "parse json: syntax error while parsing value - invalid literal; last read: '{} x'; expected end of input at line 1 column 4\n"},
      {std::string(200, '['), {}, "parse json: nesting deeper than 128 levels at line 1 column 129\n"},
      // The reader would stop at a NUL byte: what follows one must not slip through.
      {std::string("{}\0{\"evil\":1}", 13), {}, "parse json: syntax error while parsing value - unexpected NUL byte; expected end of input at line 1 column 3\n"},
      {std::string("{\"a\":\0}", 7), {}, "parse json: syntax error while parsing value - unexpected NUL byte at line 1 column 6\n"},
      {"{}", {}, "XDG_DATA_HOME and HOME env vars not set (an absolute path is needed)\n"},
      {"{}", {{"XDG_DATA_HOME", ""}, {"HOME", ""}}, "XDG_DATA_HOME and HOME env vars not set (an absolute path is needed)\n"},
  };
  for (const Case& c : cases) {
    // Replaces the whole map, so the fixture's own XDG_DATA_HOME doesn't reach a case that wants
    // it unset.
    environment = c.env;
    fs::path file = c.content.empty() ? dir.path() / "absent.json" : input(c.content);
    EXPECT_EQ(run({file}), 1);
    EXPECT_EQ(err, c.message);
    EXPECT_EQ(out, "");
  }
}

// The program calls any document but an object damaged: the tool must not say OK for one.
TEST_F(SealerTest, RefusesADocumentThatIsNotAnObjectAndWritesNothing) {
  ASSERT_EQ(run({input(R"({"hp":1})")}), 0) << err;
  const std::string before = read_whole_file(characters() / "default.json", SIZE_MAX).value();
  struct Case {
    std::string content, kind;
  } cases[] = {{"[1,2,3]", "an array"}, {"42\n", "a number"}, {R"("abc")", "a text"}, {"null", "null"}, {"true", "true"}};
  for (const Case& c : cases) {
    // "default" already holds a character that must survive, while "fresh" doesn't exist and must
    // not be created.
    for (const char* id : {"default", "fresh"}) {
      EXPECT_EQ(run({input(c.content), id}), 1) << c.content;
      EXPECT_EQ(err, "not a character: a character document is a JSON object, not " + c.kind + "\n");
      EXPECT_EQ(out, "");
    }
  }
  EXPECT_EQ(read_whole_file(characters() / "default.json", SIZE_MAX).value(), before);
  EXPECT_FALSE(fs::exists(characters() / "fresh.json"));
}

// An input past the store's bound is refused with an error line, not read whole: a regular
// file by its size, a pipe or a device (no size to ask) once it passes the bound. Unbounded,
// /dev/zero ran the tool out of memory.
TEST_F(SealerTest, RefusesAnInputPastTheStoresBound) {
  const std::string too_large = ": file too large: more than " + std::to_string(kMaxCharacterBytes) + " bytes\n";
  const fs::path sparse = input("{");
  // Grows the one-byte file to 1 GiB of apparent size; on file systems with sparse files the added
  // zeros take almost no disk space.
  fs::resize_file(sparse, std::uintmax_t{1} << 30);
  EXPECT_EQ(run({sparse}), 1);
  EXPECT_EQ(err, "read " + sparse.string() + too_large);

  // The device never reaches an end, so the run returns only because the tool counts what it has
  // read.
  EXPECT_EQ(run({"/dev/zero"}), 1);
  EXPECT_EQ(err, "read /dev/zero" + too_large);

  // A pipe that holds one byte more than the bound, then would hold more.
  const fs::path fifo = dir.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for writing blocks until a reader opens it, and the other way round, so the
  // writer needs its own thread, started before the run.
  std::thread writer([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ::signal(SIGPIPE, SIG_IGN);  // the tool stops reading: the rest of the write fails
    const std::string chunk(1 << 20, ' ');
    // Continues until more than the bound has been written. A write to a pipe may be partial, so
    // the returned counts are summed.
    for (std::size_t sent = 0; sent <= kMaxCharacterBytes;) {
      const ssize_t n = ::write(fd, chunk.data(), chunk.size());
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
  EXPECT_EQ(run({fifo}), 1);
  // Joined before the checks, since destroying a thread that is still joinable ends the process.
  // The writer can't hang here: once the read end is closed, its write fails and the loop breaks.
  writer.join();
  EXPECT_EQ(err, "read " + fifo.string() + too_large);
  // Has to come before the accepted input below, which creates this folder.
  EXPECT_FALSE(fs::exists(characters())) << "a refused input writes nothing";

  // The bound itself is taken.
  const std::string largest = R"({"n":")" + std::string(kMaxCharacterBytes - 8, 'x') + R"("})";
  // The 8 subtracted above are the 6 characters that open the object and its text plus the 2 that
  // close them.
  ASSERT_EQ(largest.size(), kMaxCharacterBytes);
  EXPECT_EQ(run({input(largest)}), 0) << err;
}

TEST_F(SealerTest, HomeStandsInForAnUnsetDataHome) {
  // XDG_DATA_HOME is absent here, not empty, and the expected path adds .local/share below HOME.
  environment = {{"HOME", (dir.path() / "home").string()}};
  ASSERT_EQ(run({input("{}")}), 0) << err;
  EXPECT_TRUE(fs::exists(dir.path() / "home" / ".local" / "share" / "nymra-desktop" / "characters" / "default.json"));
}

TEST_F(SealerTest, TheProgramsFoldersAreTheUsersAlone) {
  // A folder of the program made earlier with the usual 0755 is closed too; folders above
  // it that exist are not the program's and stay as they are.
  fs::create_directories(dir.path() / "data" / "nymra-desktop");
  // create_directories applies the process umask, so the modes are set explicitly to start from a
  // known 0755.
  fs::permissions(dir.path() / "data", fs::perms(0755));
  fs::permissions(dir.path() / "data" / "nymra-desktop", fs::perms(0755));
  ASSERT_EQ(run({input("{}")}), 0) << err;
  EXPECT_EQ(fs::status(dir.path() / "data").permissions(), fs::perms(0755));
  EXPECT_EQ(fs::status(dir.path() / "data" / "nymra-desktop").permissions(), fs::perms(0700));
  EXPECT_EQ(fs::status(characters()).permissions(), fs::perms(0700));
  EXPECT_EQ(fs::status(characters() / "default.json").permissions(), fs::perms(0600));

  environment = {{"XDG_DATA_HOME", (dir.path() / "fresh" / "share").string()}};
  ASSERT_EQ(run({input("{}")}), 0) << err;
  // Neither "fresh" nor "share" exists beforehand. A folder that the run itself makes is closed to
  // others, even one above the program's own.
  for (const fs::path& made : {dir.path() / "fresh", dir.path() / "fresh" / "share" / "nymra-desktop" / "characters"}) {
    EXPECT_EQ(fs::status(made).permissions(), fs::perms(0700)) << made;
  }
}

TEST_F(SealerTest, FolderAndWriteFailuresLeaveTheStoredCharacter) {
  ASSERT_EQ(run({input(R"({"hp":10})")}), 0);
  const std::string before = read_whole_file(characters() / "default.json", SIZE_MAX).value();

  // Makes sealing fail after the input has been read and parsed. The stored file must then stay
  // byte for byte the same, which the comparison with before checks.
  protector.refuse_protect = true;
  EXPECT_EQ(run({input(R"({"hp":0})")}), 1);
  EXPECT_EQ(err, "write_encrypted_json " + (characters() / "default.json").string() +
                     ": dpapi: DPAPI: CryptProtectData failed: the keyring is locked\n");
  EXPECT_EQ(read_whole_file(characters() / "default.json", SIZE_MAX).value(), before);

  // A regular file where the data folder should be makes creating folders below it fail with
  // ENOTDIR, number 20 on Linux. The protector still refuses at this point, so getting the mkdir
  // message also shows that folders are made before anything is sealed.
  std::ofstream(dir.path() / "file-home") << "not a folder";
  environment = {{"XDG_DATA_HOME", (dir.path() / "file-home").string()}};
  EXPECT_EQ(run({input("{}")}), 1);
  EXPECT_EQ(err, "mkdir " + (dir.path() / "file-home" / "nymra-desktop" / "characters").string() +
                     ": Not a directory (os error 20)\n");
}

}  // namespace
}  // namespace nymra
