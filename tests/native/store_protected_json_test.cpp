// The protected JSON file: its text form, the writer's folder and temporary-file handling,
// and the reader's refusals.
#include <gtest/gtest.h>
#include "result_assert.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include "store/file_bytes.hpp"
#include "store/protected_json.hpp"
#include "store_fakes.hpp"

namespace nymra {
namespace {

namespace fs = std::filesystem;
using testing::InMemoryProtector;
using testing::TempDir;

// Opens the blob without the JSON reader, so a test sees the exact bytes the writer sealed, not a
// parsed and rewritten form.
std::string plain_text_of(const fs::path& file, DataProtector& protector) {
  std::string blob = read_whole_file(file, SIZE_MAX).value();
  auto opened = protector.unprotect({reinterpret_cast<const std::uint8_t*>(blob.data()), blob.size()});
  return std::string(opened.value().begin(), opened.value().end());
}

// Seals the text as given, without the JSON writer, so malformed text can reach the reader. The
// stream is a temporary: it closes at the end of its statement, and the file is complete before
// anyone reads it.
void write_sealed_text(const fs::path& file, std::string_view text, DataProtector& protector) {
  auto blob = protector.protect({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}).value();
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(blob.data()), blob.size());
}

// Names are sorted because directory order is unspecified. Dot files are listed too, so comparing
// the whole list also reveals a temporary file left behind.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Gives exactly depth levels with an empty array innermost: nested(2) is "[[]]".
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Googletest builds a new fixture for each test, so each starts with an empty folder and a new
// key.
class ProtectedJsonTest : public ::testing::Test {
 protected:
  TempDir dir;
  InMemoryProtector protector;
  fs::path target() const { return dir.path() / "default.json"; }
};

TEST_F(ProtectedJsonTest, StoresCompactTextWithKeysInByteOrder) {
  Json value = Json::parse(R"({"b":1,"a":{"d":2,"c":3},"Z":[1.5,"é\n",null,true],"_":-0.1})");
  ASSERT_TRUE(succeeded(write_encrypted_json(target(), value, protector)));
  // Byte order puts upper case first: 'Z' is 0x5A, '_' is 0x5F and 'a' is 0x61. The nested object
  // is sorted as well, c before d.
  EXPECT_EQ(plain_text_of(target(), protector), R"({"Z":[1.5,"é\n",null,true],"_":-0.1,"a":{"c":3,"d":2},"b":1})");

  auto back = read_encrypted_json(target(), protector);
  ASSERT_TRUE(succeeded(back));
  EXPECT_EQ(back.value(), value);
  // Json sorts its keys itself, so the first key is "Z" although the source text began with "b".
  EXPECT_EQ(back.value().begin().key(), "Z");
}

// A writer keeps its buffers between saves: each save holds its own document only, whatever
// size and form came before it.
TEST_F(ProtectedJsonTest, EachSaveHoldsItsOwnDocumentAfterLargerAndOtherForms) {
  const Json large{{"notes", std::string(300000, 'x')}, {"hp", 10}};
  const Json small{{"hp", 1}};
  // The text column picks the writer, while value is what either writer must produce.
  struct Save {
    const char* what;
    std::string text;  // empty: save the value itself
    Json value;
  };
  const Save saves[] = {
      {"large text", large.dump(), large},
      {"small text", small.dump(), small},
      {"large value", "", large},
      {"small value", "", small},
      {"large text", large.dump(), large},
      {"text the one pass leaves to the general reader", R"({"a\/b" : [1, 2]})", Json{{"a/b", {1, 2}}}},
      {"half a surrogate pair alone, read as U+FFFD", R"({"name":"\ud83d","\udc00":[1]})",
       Json{{"name", "\xEF\xBF\xBD"}, {"\xEF\xBF\xBD", {1}}}},
      {"small value", "", small},
  };
  for (const Save& save : saves) {
    Status written = save.text.empty() ? write_encrypted_json(target(), save.value, protector)
                                       : write_encrypted_json_text(target(), save.text, protector);
    ASSERT_TRUE(succeeded(written)) << save.what;
    // Text is stored in compact form, not as it was passed: {"a\/b" : [1, 2]} must end up as
    // {"a/b":[1,2]}, the dump of its value.
    EXPECT_EQ(plain_text_of(target(), protector), save.value.dump()) << save.what;
    auto back = read_encrypted_json(target(), protector);
    ASSERT_TRUE(succeeded(back)) << save.what;
    EXPECT_EQ(back.value(), save.value) << save.what;
  }
}

TEST_F(ProtectedJsonTest, ReaderAcceptsOnlyWellFormedTextWithinDepth) {
  struct Case {
    std::string text;
    std::string expected;  // the value's compact text, or the error text's beginning
  } cases[] = {
      {R"({"x":1,"x":2})", R"({"x":2})"},
      {"{}\r\n ", "{}"},
      {"{}\t", "{}"},
      {"{} x", "json: syntax error while parsing value"},
      {"{}\n{}", "json: syntax error"},
      {"", "json: syntax error while parsing value - unexpected end of input"},
      {"\xEF\xBB\xBF{}", "json: unexpected byte-order mark at line 1 column 1"},
      {nested(128), nested(128)},
      {nested(129), "json: nesting deeper than 128 levels at line 1 column 129"},
      {"{\"a\":\n" + nested(200), "json: nesting deeper than 128 levels at line 2 column 128"},
      {R"(["[[[[", "\"{"])", R"(["[[[[","\"{"])"},
      // A NUL byte anywhere: the reader would take it for the end of the text.
      {std::string("{}\0x", 4), "json: syntax error while parsing value - unexpected NUL byte; expected end of input at line 1 column 3"},
      {std::string("{}\n\0", 4), "json: syntax error while parsing value - unexpected NUL byte; expected end of input at line 2 column 1"},
      {std::string("[1,\0 2]", 7), "json: syntax error while parsing value - unexpected NUL byte at line 1 column 4"},
      {std::string("\"a\0b\"", 5), "json: syntax error while parsing value - unexpected NUL byte at line 1 column 3"},
  };
  for (const Case& c : cases) {
    write_sealed_text(target(), c.text, protector);
    auto value = read_encrypted_json(target(), protector);
    // One column serves both outcomes. Accepted text must match it exactly, so malformed text that
    // slips through fails against the error wording; refused text need only begin with it, as the
    // parser's details may follow.
    if (value) {
      EXPECT_EQ(value.value().dump(), c.expected) << c.text;
    } else {
      EXPECT_TRUE(value.error().starts_with(c.expected)) << c.text << " -> " << value.error();
    }
  }
}

TEST_F(ProtectedJsonTest, ParseErrorsEndWithLineAndColumn) {
  write_sealed_text(target(), "{\n  \"a\": 1,\n  \"b\" 2\n}", protector);
  auto value = read_encrypted_json(target(), protector);
  ASSERT_FALSE(succeeded(value));
  EXPECT_TRUE(value.error().ends_with(" at line 3 column 7")) << value.error();
}

TEST_F(ProtectedJsonTest, CreatesMissingParentFoldersAndLeavesNoTemporaryFile) {
  fs::path deep = dir.path() / "a" / "b" / "c" / "hero.json";
  // The longer document goes first: if the second save wrote over the old bytes without shortening
  // the file, the blob would carry a tail and not open.
  ASSERT_TRUE(succeeded(write_encrypted_json(deep, Json{{"long", std::string(5000, 'x')}}, protector)));
  ASSERT_TRUE(succeeded(write_encrypted_json(deep, Json{{"short", 1}}, protector)));

  EXPECT_EQ(plain_text_of(deep, protector), R"({"short":1})");
  EXPECT_EQ(names_in(deep.parent_path()), std::vector<std::string>{"hero.json"});
}

TEST_F(ProtectedJsonTest, FoldersItCreatesAreTheUsersAlone) {
  // The mask belongs to the whole process, so the old one is kept and put back. Under 022 an
  // ordinary mkdir gives 0755, so the owner-only mode checked below has to come from the writer.
  const mode_t old_mask = ::umask(022);
  fs::path deep = dir.path() / "a" / "b" / "hero.json";
  ASSERT_TRUE(succeeded(write_encrypted_json(deep, Json::object(), protector)));
  ::umask(old_mask);
  // Both levels are checked, because a writer could restrict the last folder and leave the ones
  // above it open.
  for (const fs::path& folder : {dir.path() / "a", dir.path() / "a" / "b"}) {
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << folder;
  }
  // The file is 0600: read and write for the owner, nothing for group or others.
  EXPECT_EQ(fs::status(deep).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ProtectedJsonTest, RefusedWritesLeaveThePreviousFileAsItWas) {
  ASSERT_TRUE(succeeded(write_encrypted_json(target(), Json{{"hp", 10}}, protector)));
  // Raw sealed bytes, so the comparison below needs no protector and covers the file as it lies on
  // disk.
  const std::string before = read_whole_file(target(), SIZE_MAX).value();

  Json too_deep = Json::array();
  // One array wrapped 199 times makes 200 levels, well past 128. Json::array() is named because
  // bare braces around a single Json may copy it instead of wrapping it.
  for (int i = 0; i < 199; ++i) too_deep = Json::array({too_deep});
  // The rows fail at different steps: the first two while the value is turned into text, the last
  // while that text is sealed.
  struct Case {
    Json value;
    bool refuse_protect;
    std::string error;
  } cases[] = {
      {too_deep, false, "json: nesting deeper than 128 levels"},
      {Json("\xFF"), false, "json: invalid UTF-8 byte at index 0: 0xFF"},
      {Json{{"hp", 1}}, true, "dpapi: DPAPI: CryptProtectData failed: the keyring is locked"},
  };
  for (const Case& c : cases) {
    // Set for each row, since the protector is shared by the whole test; the first save above
    // needed it off.
    protector.refuse_protect = c.refuse_protect;
    Status written = write_encrypted_json(target(), c.value, protector);
    ASSERT_FALSE(succeeded(written));
    EXPECT_EQ(written.error(), c.error);
    EXPECT_EQ(read_whole_file(target(), SIZE_MAX).value(), before);
    // A refusal must leave no temporary file beside the target either.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"default.json"});
  }
}

TEST_F(ProtectedJsonTest, PathWithoutParentFolderIsRefused) {
  // The bare name and the empty path have an empty parent_path(). "/" is its own parent_path(), so
  // a check for an empty parent alone would let it through.
  for (const char* path : {"default.json", "/", ""}) {
    Status written = write_encrypted_json(path, Json::object(), protector);
    ASSERT_FALSE(succeeded(written)) << path;
    EXPECT_EQ(written.error(), "io: no parent dir") << path;
  }
  // The bare name would resolve against the working directory, so that is where a stray file would
  // appear.
  EXPECT_FALSE(fs::exists("default.json"));
  EXPECT_FALSE(fs::exists("/..tmp"));  // the root has no name to put a temporary file beside
}

TEST_F(ProtectedJsonTest, ReaderNamesWhyAFileDoesNotOpen) {
  // Its key differs from the fixture's, so its blobs are intact but foreign to the protector that
  // reads them.
  InMemoryProtector other_user;
  ASSERT_TRUE(succeeded(write_encrypted_json(target(), Json{{"hp", 10}}, other_user)));
  std::string sealed = read_whole_file(target(), SIZE_MAX).value();

  // Each row gets one step further than a plain mistake would. Bare JSON fails on its first byte,
  // 0x7B, which is '{'. Twenty bytes fail the length check. A blob short of one byte is still long
  // enough and fails authentication instead. The full blob fails only because of the key.
  struct Case {
    std::string content;
    std::string error;
  } cases[] = {
      {R"({"hp":10})", "dpapi: DPAPI: CryptUnprotectData failed: not a protected blob (unknown format byte 0x7B)"},
      {"", "dpapi: DPAPI: CryptUnprotectData failed: the blob is empty"},
      {sealed.substr(0, 20), "dpapi: DPAPI: CryptUnprotectData failed: the blob is truncated (20 bytes, at least 29 expected)"},
      {sealed.substr(0, sealed.size() - 1), "dpapi: DPAPI: CryptUnprotectData failed: authentication failed"},
      {sealed, "dpapi: DPAPI: CryptUnprotectData failed: authentication failed: the blob was sealed with another user's key"},
  };
  for (const Case& c : cases) {
    // Written straight to the target with trunc, so nothing of the previous row's content remains.
    std::ofstream(target(), std::ios::binary | std::ios::trunc) << c.content;
    auto value = read_encrypted_json(target(), protector);
    ASSERT_FALSE(succeeded(value));
    // A prefix match: the expected text for the cut blob is also the beginning of the one for the
    // foreign key, so only the last row pins the hint about another user.
    EXPECT_TRUE(value.error().starts_with(c.error)) << value.error();
  }

  // Failures before unsealing carry the "io:" prefix and the system's own text and number: 2 is
  // ENOENT, 21 is EISDIR.
  EXPECT_EQ(read_encrypted_json(dir.path() / "missing.json", protector).error(),
            "io: No such file or directory (os error 2)");
  EXPECT_EQ(read_encrypted_json(dir.path(), protector).error(), "io: Is a directory (os error 21)");
}

TEST_F(ProtectedJsonTest, ReaderRefusesAnythingButARegularFileAtOnce) {
  // A FIFO would wait for a writer forever; a device could be read without end.
  ASSERT_EQ(::mkfifo(target().c_str(), 0600), 0);
  // The call returning at all is half of the check: a plain blocking open of a FIFO with no writer
  // would hang the test here.
  EXPECT_EQ(read_encrypted_json(target(), protector).error(), "io: not a regular file");
  EXPECT_EQ(read_encrypted_json("/dev/zero", protector).error(), "io: not a regular file");

  // A link to a regular file is followed, as before.
  fs::remove(target());
  ASSERT_TRUE(succeeded(write_encrypted_json(dir.path() / "real.json", Json{{"hp", 3}}, protector)));
  // Creating a link fails when the name is taken, so the FIFO had to be removed first.
  fs::create_symlink(dir.path() / "real.json", target());
  EXPECT_EQ(read_encrypted_json(target(), protector).value(), Json({{"hp", 3}}));
}

TEST_F(ProtectedJsonTest, OverlappingWritersEachRenameOnlyTheirOwnWholeFile) {
  // Writers on one target at once (two starts, the console tool beside the program): the
  // file that remains opens and is one writer's document, and no temporary file is left.
  const int kWriters = 6;
  std::vector<Json> documents;
  // Each document has its own letter and length, from 40000 'a' to 75000 'f', so a file mixed from
  // two writers cannot equal any of them.
  for (int w = 0; w < kWriters; ++w) documents.push_back(Json{{"writer", w}, {"pad", std::string(40000 + w * 7000, 'a' + w)}});
  std::atomic<int> failures{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    // w is captured by value because the loop changes it while threads run. The rest is captured
    // by reference and outlives the threads, which are joined below.
    writers.emplace_back([&, w] {
      for (int round = 0; round < 30; ++round) {
        if (!write_encrypted_json(target(), documents[w], protector)) ++failures;
      }
    });
  }
  // All 180 writes must be over before the file and the folder are examined.
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(failures.load(), 0);
  auto value = read_encrypted_json(target(), protector);
  ASSERT_TRUE(succeeded(value));
  // Which writer renames last is up to the scheduler, so any of the six documents is accepted.
  EXPECT_NE(std::find(documents.begin(), documents.end(), value.value()), documents.end());
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"default.json"});
}

TEST_F(ProtectedJsonTest, LeftoverTemporaryFileNeitherHarmsTheTargetNorOutlivesTheNextSave) {
  // What a writer killed between writing and renaming leaves behind.
  ASSERT_TRUE(succeeded(write_encrypted_json(target(), Json{{"hp", 10}}, protector)));
  const std::string leftover = ".default.json.abcdeABCDE.tmp";
  // Ties the literal name to the writer's own naming rule: if that rule changes, the test stops
  // here, not at the folder listing further down.
  ASSERT_TRUE(is_temporary_file_of(target(), leftover));
  // The stream closes at once and no lock is held, so the next save finds a file without a living
  // writer.
  std::ofstream(dir.path() / leftover, std::ios::binary) << "half a blob";

  // A read goes by the target's name alone, so the half-written neighbour does not affect it.
  EXPECT_EQ(read_encrypted_json(target(), protector).value(), Json({{"hp", 10}}));
  ASSERT_TRUE(succeeded(write_encrypted_json(target(), Json{{"hp", 7}}, protector)));
  EXPECT_EQ(read_encrypted_json(target(), protector).value(), Json({{"hp", 7}}));
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"default.json"});
}

}  // namespace
}  // namespace nymra
