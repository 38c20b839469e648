// The character store over an in-memory protector: the id rule, save/load/list/delete, the
// folder resolver's failures, and files that must never be lost or changed by a failure.
#include <gtest/gtest.h>
#include "result_assert.hpp"

#include <fstream>

#include "store/app_paths.hpp"
#include "store/character_document.hpp"
#include "store/character_id.hpp"
#include "store/character_store.hpp"
#include "store/file_bytes.hpp"
#include "store_fakes.hpp"

namespace nymra {
namespace {

namespace fs = std::filesystem;
using testing::InMemoryProtector;
using testing::TempDir;

// Length is judged before characters: 65 dots are "id too long", although a dot is not allowed
// either. The limit is inclusive, so 64 letters pass and 65 fail. The id with a zero byte is built
// with an explicit length of 3; without it the string would end at "a", which is a valid id.
TEST(CharacterId, RuleAndItsThreeTextsInOrder) {
  struct Case {
    std::string id;
    std::string error;  // empty: accepted
  } cases[] = {
      {"default", ""},
      {"-_09AZaz", ""},
      {std::string(64, 'a'), ""},
      {std::string(65, 'a'), "id too long"},
      {std::string(65, '.'), "id too long"},
      {"", "empty id"},
      {"a.b", "invalid id (only a-zA-Z0-9_-)"},
      {"a b", "invalid id (only a-zA-Z0-9_-)"},
      {" default", "invalid id (only a-zA-Z0-9_-)"},
      {"ä", "invalid id (only a-zA-Z0-9_-)"},
      {"../x", "invalid id (only a-zA-Z0-9_-)"},
      {"..", "invalid id (only a-zA-Z0-9_-)"},
      {std::string("a\0b", 3), "invalid id (only a-zA-Z0-9_-)"},
  };
  for (const Case& c : cases) {
    auto valid = validate_character_id(c.id);
    if (c.error.empty()) {
      ASSERT_TRUE(succeeded(valid)) << c.id;
      EXPECT_EQ(valid.value(), c.id);
    } else {
      ASSERT_FALSE(succeeded(valid)) << c.id;
      EXPECT_EQ(valid.error(), c.error) << c.id;
    }
  }
}

// XDG_DATA_HOME counts only when it is an absolute path. Empty, relative or unset, it gives way to
// .local/share under HOME, and an empty HOME is treated like a missing one.
TEST(AppDataFolder, FollowsTheXdgDataHomeRule) {
  struct Case {
    std::optional<std::string> xdg, home;
    std::string expected;  // the folder, or the error text
  } cases[] = {
      {"/data", "/home/u", "/data/nymra-desktop"},
      {"", "/home/u", "/home/u/.local/share/nymra-desktop"},
      {"relative/dir", "/home/u", "/home/u/.local/share/nymra-desktop"},
      {std::nullopt, "/home/u", "/home/u/.local/share/nymra-desktop"},
      {std::nullopt, std::nullopt, "XDG_DATA_HOME and HOME env vars not set (an absolute path is needed)"},
      {"", "", "XDG_DATA_HOME and HOME env vars not set (an absolute path is needed)"},
  };
  for (const Case& c : cases) {
    // Any name other than HOME is answered with the XDG value.
    EnvReader env = [&](const char* name) { return std::string(name) == "HOME" ? c.home : c.xdg; };
    auto dir = resolve_app_data_dir(env);
    // Folder and error text are folded into one string, so a single column of the table can hold
    // either outcome.
    EXPECT_EQ(dir ? dir.value().string() : dir.error(), c.expected);
  }
}

// GoogleTest builds a new fixture object for each test, so no test sees another's files or
// protector state. The store is declared last because it is built from the two members before it;
// its resolver reads dir through this whenever it is called.
class CharacterStoreTest : public ::testing::Test {
 protected:
  TempDir dir;
  InMemoryProtector protector;
  // The folder named here does not exist at first; the store has to create it and the characters
  // folder beneath it.
  CharacterStore store{[this]() -> Result<fs::path> { return dir.path() / "nymra-desktop"; }, protector};
  fs::path characters() const { return dir.path() / "nymra-desktop" / "characters"; }
};

TEST_F(CharacterStoreTest, SavedDocumentComesBackWithKeysInByteOrder) {
  ASSERT_TRUE(succeeded(store.save_character("default", Json::parse(R"({"stats":{"str":10,"dex":12},"identity":{"name":"Лира"}})"))));
  auto loaded = store.load_character("default");
  ASSERT_TRUE(succeeded(loaded));
  // The input has "stats" before "identity" and "str" before "dex"; the expected text shows both
  // levels sorted, not just the outer one.
  EXPECT_EQ(loaded.value().dump(), R"({"identity":{"name":"Лира"},"stats":{"dex":12,"str":10}})");
  EXPECT_TRUE(fs::is_regular_file(characters() / "default.json"));
}

// The window calls any other document damaged: neither road of a save may store one.
TEST_F(CharacterStoreTest, ADocumentThatIsNotAnObjectIsRefusedAndNothingIsWritten) {
  ASSERT_TRUE(succeeded(store.save_character("kept", Json{{"hp", 1}})));
  // The sealed bytes are kept rather than the document, so that a change to the file itself shows.
  const std::string kept_file = read_whole_file(characters() / "kept.json", SIZE_MAX).value();
  struct Case {
    std::string text;
    std::string kind;
  } cases[] = {
      {"[1,2,3]", "an array"}, {"42", "a number"},    {" -0.5 ", "a number"}, {R"("abc")", "a text"},
      {"null", "null"},        {"true", "true"},      {"false", "false"},     {"\n [ {} ]", "an array"},
  };
  for (const Case& c : cases) {
    const std::string refusal = "json: a character document is a JSON object, not " + c.kind;
    // One id has a file and the other has none, so a refusal may neither replace a document nor
    // create one. Both ways of saving must give the same text.
    for (const char* id : {"kept", "fresh"}) {
      EXPECT_EQ(store.save_character_text(id, c.text).error(), refusal) << c.text;
      EXPECT_EQ(store.save_character(id, Json::parse(c.text)).error(), refusal) << c.text;
    }
  }
  EXPECT_EQ(read_whole_file(characters() / "kept.json", SIZE_MAX).value(), kept_file);
  EXPECT_EQ(store.list_characters().value(), std::vector<std::string>{"kept"});
  // The kind of document is checked before the protector is called, so the sixteen refusals for
  // each id add nothing to the count.
  EXPECT_EQ(protector.protect_calls, 1) << "only the first save may have sealed anything";
}

// A stray large file is refused by its size before it is read, and nothing past the bound is
// written: a gigabyte once took minutes and gigabytes of memory to load.
TEST_F(CharacterStoreTest, FilesAndDocumentsPastTheStoresBoundAreRefused) {
  ASSERT_TRUE(succeeded(store.save_character("default", Json::object())));
  const std::string too_large = "io: file too large: more than " + std::to_string(kMaxCharacterFileBytes) + " bytes";
  // One size is a single byte past the bound, the other is 2^30 bytes, far past it.
  for (std::uintmax_t size : {std::uintmax_t{kMaxCharacterFileBytes} + 1, std::uintmax_t{1} << 30}) {
    // The unnamed stream closes at the end of the statement, so the file is complete before it is
    // resized.
    std::ofstream(characters() / "huge.json", std::ios::binary | std::ios::trunc) << "x";
    fs::resize_file(characters() / "huge.json", size);  // sparse: nothing of it is on the disk
    // The content is no sealed blob, yet the error speaks of size: the bound is applied before the
    // protector gets to judge the bytes.
    EXPECT_EQ(store.load_character_text("huge").error(), too_large) << size;
    EXPECT_EQ(store.load_character("huge").error(), too_large) << size;
  }
  // The largest document the store takes is stored and read back whole; one byte more is not.
  const std::string padding(kMaxCharacterBytes - std::string(R"({"n":""})").size(), 'x');
  // The frame {"n":""} takes 8 bytes, so the padding is the limit minus 8 and the whole text lands
  // exactly on the limit. The refused text below adds a single "y" to it.
  const std::string largest = R"({"n":")" + padding + R"("})";
  ASSERT_EQ(largest.size(), kMaxCharacterBytes);
  ASSERT_TRUE(succeeded(store.save_character_text("largest", largest)));
  EXPECT_EQ(store.load_character_text("largest").value(), largest);
  const std::string refused = "json: document too large: more than " + std::to_string(kMaxCharacterBytes) + " bytes of text";
  const std::string larger = R"({"n":")" + padding + R"(y"})";
  // Text and value are held to the same limit, counted in bytes of the document's text and not of
  // the sealed file.
  EXPECT_EQ(store.save_character_text("default", larger).error(), refused);
  EXPECT_EQ(store.save_character("default", Json::parse(larger)).error(), refused);
  // Still the empty object from the top of the test: neither refused save touched it.
  EXPECT_EQ(store.load_character_text("default").value(), "{}");
}

// The page's calls: its own text in, the stored text out, without a value in between.
TEST_F(CharacterStoreTest, TextCallsStoreAndGiveTheStoredForm) {
  // The key "b" comes twice and the later value wins. In this raw literal \n is a backslash and a
  // letter, that is, a JSON escape, and it must come back as an escape.
  ASSERT_TRUE(succeeded(store.save_character_text("default", R"({"stats":{"str":10,"dex":12},"b":1,"b":{"x":"Лира\n"}})")));
  auto loaded = store.load_character_text("default");
  ASSERT_TRUE(succeeded(loaded));
  EXPECT_EQ(loaded.value(), R"({"b":{"x":"Лира\n"},"stats":{"dex":12,"str":10}})");
  EXPECT_EQ(store.load_character("default").value(), Json::parse(loaded.value()));

  auto malformed = store.save_character_text("default", "[1,]");
  ASSERT_FALSE(succeeded(malformed));
  EXPECT_TRUE(malformed.error().starts_with("json: syntax error")) << malformed.error();
  // Column 4 is the closing bracket, where a value was expected after the comma. The text would
  // also be an array, but a syntax error is reported before the kind of document is considered.
  EXPECT_TRUE(malformed.error().ends_with("at line 1 column 4")) << malformed.error();
  EXPECT_EQ(store.load_character_text("default").value(), loaded.value());
  EXPECT_EQ(store.load_character_text("ghost").error(), "character ghost not found");
}

// A file whose text is not in the stored form (another writer's) still reaches the page in it.
TEST_F(CharacterStoreTest, TextLoadBringsOtherFormsIntoTheStoredForm) {
  // This save is here to create the characters folder; the stream below would not make it.
  ASSERT_TRUE(succeeded(store.save_character("default", Json::object())));
  const std::string text = R"( {"b": 1, "a": [1.0, -0], "a": {"z": 2, "y": 1}} )";
  // Sealed with the protector directly, because a save through the store would already bring the
  // text into the stored form.
  auto blob = protector.protect({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}).value();
  std::ofstream(characters() / "default.json", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(blob.data()), static_cast<std::streamsize>(blob.size()));
  // The first "a" is dropped with its whole array, since the later one wins; the spaces go and the
  // keys are sorted at both levels.
  EXPECT_EQ(store.load_character_text("default").value(), R"({"a":{"y":1,"z":2},"b":1})");
}

// Folders are checked once per process; a folder removed since is made again by a save.
TEST_F(CharacterStoreTest, SaveRemakesAFolderRemovedSinceItWasChecked) {
  ASSERT_TRUE(succeeded(store.save_character("default", Json{{"hp", 1}})));
  // The whole application folder goes, so the next save has to make two levels again, not just the
  // last.
  fs::remove_all(dir.path() / "nymra-desktop");
  ASSERT_TRUE(succeeded(store.save_character_text("default", R"({"hp":2})")));
  EXPECT_EQ(store.load_character("default").value(), Json({{"hp", 2}}));
  // A folder made again must have exactly mode 0700, access for the owner alone, just as the check
  // after the second removal demands.
  EXPECT_EQ((fs::status(characters()).permissions() & fs::perms::all), fs::perms::owner_all);
  // The same for a value, with only the characters folder gone.
  fs::remove_all(characters());
  ASSERT_TRUE(succeeded(store.save_character("default", Json{{"hp", 3}})));
  EXPECT_EQ(store.load_character("default").value(), Json({{"hp", 3}}));
  EXPECT_EQ((fs::status(characters()).permissions() & fs::perms::all), fs::perms::owner_all);
}

TEST_F(CharacterStoreTest, MissingCharactersLoadAsNotFoundAndDeleteAsDone) {
  auto loaded = store.load_character("ghost");
  ASSERT_FALSE(succeeded(loaded));
  EXPECT_EQ(loaded.error(), "character ghost not found");
  // Even a load that finds nothing leaves the characters folder in place.
  EXPECT_TRUE(fs::is_directory(characters()));

  // Deleting is judged by its result: a character that is not there counts as deleted.
  EXPECT_TRUE(succeeded(store.delete_character("ghost")));

  ASSERT_TRUE(succeeded(store.save_character("hero", Json::object())));
  ASSERT_TRUE(succeeded(store.delete_character("hero")));
  EXPECT_FALSE(fs::exists(characters() / "hero.json"));
  EXPECT_EQ(store.load_character("hero").error(), "character hero not found");
}

TEST_F(CharacterStoreTest, InvalidIdsTouchNothing) {
  ASSERT_TRUE(succeeded(store.save_character("default", Json{{"hp", 1}})));
  for (const std::string& id : std::vector<std::string>{"../default", "", "a b", "héros", std::string(65, 'a')}) {
    // The expected text comes from the rule itself, so the three calls must pass its errors on
    // without a prefix of their own.
    auto expected = validate_character_id(id).error();
    EXPECT_EQ(store.save_character(id, Json::object()).error(), expected);
    EXPECT_EQ(store.load_character(id).error(), expected);
    EXPECT_EQ(store.delete_character(id).error(), expected);
  }
  EXPECT_EQ(store.list_characters().value(), std::vector<std::string>{"default"});
  EXPECT_EQ(store.load_character("default").value(), Json({{"hp", 1}}));
  // The temporary folder still has one entry, the application folder, so no id made a file beside
  // it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(CharacterStoreTest, ListingKeepsValidJsonIdsInByteOrder) {
  // This listing also creates the characters folder, which the streams below need in order to
  // write their files.
  EXPECT_EQ(store.list_characters().value(), std::vector<std::string>{});
  // The files hold just "x", which no protector would open, so listing must go by name and file
  // type without reading contents. The suffix is matched by case, and "a.b.json" drops out because
  // "a.b" is not a valid id.
  for (const char* name : {"default.json", "B.json", "a.json", ".default.json.tmp", "notes.txt", "x.JSON",
                           "bad id.json", "a.b.json"}) {
    std::ofstream(characters() / name) << "x";
  }
  // Only what can be loaded and deleted: a link to a character file is one, a folder or a
  // dangling link is not.
  fs::create_directory(characters() / "folder.json");
  // Its target is never created, so the link has a valid name but leads to no file.
  fs::create_symlink(characters() / "missing.json", characters() / "dangling.json");
  fs::create_symlink(characters() / "a.json", characters() / "linked.json");
  // Byte order puts capitals first: "B" is 0x42 and "a" is 0x61.
  EXPECT_EQ(store.list_characters().value(), (std::vector<std::string>{"B", "a", "default", "linked"}));
}

TEST_F(CharacterStoreTest, FolderFailuresCarryTheirContext) {
  // A resolver that fails stops all four operations with the same prefix, deletion included,
  // although deleting a missing character otherwise succeeds.
  CharacterStore unresolved([]() -> Result<fs::path> { return fail("no home"); }, protector);
  EXPECT_EQ(unresolved.save_character("default", Json::object()).error(), "app_data_dir failed: no home");
  EXPECT_EQ(unresolved.load_character("default").error(), "app_data_dir failed: no home");
  EXPECT_EQ(unresolved.list_characters().error(), "app_data_dir failed: no home");
  EXPECT_EQ(unresolved.delete_character("default").error(), "app_data_dir failed: no home");

  // With a regular file in the place of a parent folder, creating "characters" beneath it fails
  // with ENOTDIR, number 20 on Linux.
  std::ofstream(dir.path() / "blocker") << "a file where the folder should be";
  CharacterStore blocked([&]() -> Result<fs::path> { return dir.path() / "blocker"; }, protector);
  const std::string expected = "create_dir_all " + (dir.path() / "blocker" / "characters").string() +
                               ": Not a directory (os error 20)";
  EXPECT_EQ(blocked.save_character("default", Json::object()).error(), expected);
  EXPECT_EQ(blocked.list_characters().error(), expected);
}

TEST_F(CharacterStoreTest, UnreadableFilesFailWithTheirReasonAndStayUnchanged) {
  // Each protector has its own key, so a file saved through this one looks to the fixture's store
  // like another user's.
  InMemoryProtector other_user;
  CharacterStore other_store{[this]() -> Result<fs::path> { return dir.path() / "nymra-desktop"; }, other_user};
  ASSERT_TRUE(succeeded(other_store.save_character("foreign", Json{{"hp", 3}})));
  ASSERT_TRUE(succeeded(store.save_character("cut", Json{{"hp", 4}})));
  // Losing the last 5 bytes cuts into the tag, so the file fails authentication just like a
  // foreign one.
  fs::resize_file(characters() / "cut.json", fs::file_size(characters() / "cut.json") - 5);
  // Unsealed JSON begins with "{", which is 0x7B, the format byte named in the expected error.
  std::ofstream(characters() / "plain.json") << R"({"hp":5})";
  fs::create_directory(characters() / "dir.json");

  struct Case {
    std::string id, error;
  } cases[] = {
      {"foreign", "dpapi: DPAPI: CryptUnprotectData failed: authentication failed"},
      {"cut", "dpapi: DPAPI: CryptUnprotectData failed: authentication failed"},
      {"plain", "dpapi: DPAPI: CryptUnprotectData failed: not a protected blob (unknown format byte 0x7B)"},
      {"dir", "io: Is a directory (os error 21)"},
  };
  for (const Case& c : cases) {
    const fs::path file = characters() / (c.id + ".json");
    // A folder has no bytes to compare, so only regular files are read before and after the failed
    // load.
    const std::string before = fs::is_regular_file(file) ? read_whole_file(file, SIZE_MAX).value() : "";
    auto loaded = store.load_character(c.id);
    ASSERT_FALSE(succeeded(loaded)) << c.id;
    EXPECT_TRUE(loaded.error().starts_with(c.error)) << loaded.error();
    if (fs::is_regular_file(file)) {
      EXPECT_EQ(read_whole_file(file, SIZE_MAX).value(), before);
    }
  }
  // Deletion reports the system's reason without the "io: " prefix that loading puts before it.
  EXPECT_EQ(store.delete_character("dir").error(), "Is a directory (os error 21)");
}

TEST_F(CharacterStoreTest, FailedSaveKeepsThePreviousDocument) {
  ASSERT_TRUE(succeeded(store.save_character("default", Json{{"hp", 10}})));
  // From here the protector refuses to seal, so the save fails before there are any new bytes to
  // put in place of the old file. Opening still works, which lets the last check read the earlier
  // document.
  protector.refuse_protect = true;
  EXPECT_EQ(store.save_character("default", Json{{"hp", 0}}).error(),
            "dpapi: DPAPI: CryptProtectData failed: the keyring is locked");
  EXPECT_EQ(store.load_character("default").value(), Json({{"hp", 10}}));
}

}  // namespace
}  // namespace nymra
