// The character store and its data protection against the real Secret Service.
#include <gtest/gtest.h>
#include "../native/result_assert.hpp"

#include <algorithm>
#include <fstream>

#include "keyring_support.hpp"
#include "platform/data_protector.hpp"
#include "platform/keyring_data_protector.hpp"
#include "platform/secret_service.hpp"
#include "store/app_paths.hpp"
#include "store/character_store.hpp"
#include "store/file_bytes.hpp"
#include "store/temporary_files.hpp"

namespace nymra {
namespace {

namespace fs = std::filesystem;

const std::string kLockedText =
    "the keyring is locked: unlock it (for example with the Passwords and Keys program, or by signing in again) and "
    "try again";

CharacterStore store_with(DataProtector& protector) {
  return CharacterStore([] { return resolve_app_data_dir(); }, protector);
}

const keyring::Attributes kKeyAttributes = {{"service", "nymra-desktop"}, {"purpose", "data-protection-key"}};

class KeyringCharacterStore : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ignored;
    fs::remove_all(characters(), ignored);
  }
  static fs::path characters() { return resolve_app_data_dir().value() / "characters"; }
  CharacterStore store;
};

TEST_F(KeyringCharacterStore, SaveLoadListDeleteThroughTheUsersKey) {
  const Json sheet = Json::parse(R"({"identity":{"name":"Мирра"},"combat":{"hp":{"max":12}},"stats":{"str":8}})");
  ASSERT_TRUE(succeeded(store.save_character("default", sheet)));
  ASSERT_TRUE(succeeded(store.save_character("B", Json{{"hp", 2}})));

  auto loaded = store.load_character("default");
  ASSERT_TRUE(succeeded(loaded));
  EXPECT_EQ(loaded.value(), sheet);
  EXPECT_EQ(store.list_characters().value(), (std::vector<std::string>{"B", "default"}));

  // The file is the blob, not the text: nothing of the document shows through.
  const std::string file = read_whole_file(characters() / "default.json", SIZE_MAX).value();
  EXPECT_EQ(file[0], '\x01');
  EXPECT_EQ(file.find("identity"), std::string::npos);

  ASSERT_TRUE(succeeded(store.delete_character("default")));
  EXPECT_EQ(store.load_character("default").error(), "character default not found");
  EXPECT_EQ(store.list_characters().value(), std::vector<std::string>{"B"});

  // The sealing buffer is kept between saves: a small document after a large one opens whole.
  ASSERT_TRUE(succeeded(store.save_character("B", Json{{"notes", std::string(300000, 'x')}})));
  ASSERT_TRUE(succeeded(store.save_character_text("B", R"({"hp":1})")));
  EXPECT_EQ(store.load_character("B").value(), Json({{"hp", 1}}));
}

TEST_F(KeyringCharacterStore, KeyStaysInTheKeyringOnly) {
  ASSERT_TRUE(succeeded(store.save_character("default", Json{{"hp", 1}})));
  keyring::Lookup key = keyring::lookup(keyring::Schema::data_protection_key, kKeyAttributes);
  ASSERT_EQ(key.kind, keyring::Lookup::found);
  ASSERT_EQ(key.value.size(), 32u);

  const std::string file = read_whole_file(characters() / "default.json", SIZE_MAX).value();
  EXPECT_EQ(file.find(key.value), std::string::npos);
  std::ofstream(characters() / "plain.json") << "{}";
  EXPECT_EQ(store.load_character("plain").error().find(key.value), std::string::npos);

  // The key is not mistaken for a sign-in credential and vice versa.
  EXPECT_EQ(keyring::lookup(keyring::Schema::credential, {{"service", "nymra-desktop"}, {"user", "access"}}).kind,
            keyring::Lookup::missing);
}

TEST_F(KeyringCharacterStore, BlobOfAnotherKeyDoesNotOpen) {
  // Each protector stands for a process of its own: it keeps the key it fetched.
  KeyringDataProtector first_process;
  ASSERT_TRUE(succeeded(store_with(first_process).save_character("mine", Json{{"hp", 5}})));
  keyring::Lookup original = keyring::lookup(keyring::Schema::data_protection_key, kKeyAttributes);
  ASSERT_EQ(original.kind, keyring::Lookup::found);

  // A keyring without the key (another user's, or a new one) cannot open the file...
  ASSERT_TRUE(keyring::remove(keyring::Schema::data_protection_key, kKeyAttributes).value());
  KeyringDataProtector later_process;
  CharacterStore later = store_with(later_process);
  auto without_key = later.load_character("mine");
  ASSERT_FALSE(succeeded(without_key));
  EXPECT_EQ(without_key.error(),
            "dpapi: DPAPI: CryptUnprotectData failed: this user's keyring holds no data-protection key, so the "
            "blob was sealed for another user or another keyring");

  // ...nor can a different key, which the next save creates.
  ASSERT_TRUE(succeeded(later.save_character("theirs", Json{{"hp", 6}})));
  auto other_key = later.load_character("mine");
  ASSERT_FALSE(succeeded(other_key));
  EXPECT_TRUE(other_key.error().starts_with(
      "dpapi: DPAPI: CryptUnprotectData failed: authentication failed: the blob was sealed with another user's key"))
      << other_key.error();
  EXPECT_EQ(later.load_character("theirs").value(), Json({{"hp", 6}}));

  // Put the first key back: a blob that does not open under the kept key makes the process
  // fetch the key again, so the first file opens again and the second no longer does.
  ASSERT_TRUE(succeeded(keyring::store(keyring::Schema::data_protection_key, kKeyAttributes, "restored",
                                       original.value, "application/octet-stream")));
  EXPECT_EQ(later.load_character("mine").value(), Json({{"hp", 5}}));
  EXPECT_FALSE(succeeded(later.load_character("theirs")));
}

TEST_F(KeyringCharacterStore, SheetSealerWritesWhatTheStoreReads) {
  const fs::path input = fs::temp_directory_path() / "nymra-sealer-input.json";
  std::ofstream(input) << R"({"stats":{"dex":14},"identity":{"name":"Ёж"},"stats":{"dex":15}})" "\n";
  const std::string sealer = std::string(NYMRA_BINARY_DIR) + "/sheet_sealer";

  auto sealed = testing::run_process({sealer, input.string(), "hero", "ignored"});
  ASSERT_EQ(sealed.exit_code, 0) << sealed.err;
  EXPECT_EQ(sealed.out, "OK: encrypted character written to " + (characters() / "hero.json").string() + "\n");
  EXPECT_EQ(store.load_character("hero").value().dump(), R"({"identity":{"name":"Ёж"},"stats":{"dex":15}})");

  ASSERT_EQ(testing::run_process({sealer, input.string()}).exit_code, 0);
  EXPECT_EQ(store.list_characters().value(), (std::vector<std::string>{"default", "hero"}));

  auto unsafe = testing::run_process({sealer, input.string(), "../escape"});
  EXPECT_EQ(unsafe.exit_code, 1);
  EXPECT_TRUE(unsafe.err.starts_with("invalid id \"../escape\"")) << unsafe.err;
  EXPECT_FALSE(fs::exists(characters().parent_path() / "escape.json"));

  // An id the program would neither list nor open is refused, not sealed for nothing.
  auto unlisted = testing::run_process({sealer, input.string(), "имя"});
  EXPECT_EQ(unlisted.exit_code, 1);
  EXPECT_EQ(unlisted.out, "");
  EXPECT_EQ(unlisted.err, "invalid id \"имя\": invalid id (only a-zA-Z0-9_-); the program opens only ids of "
                          "1 to 64 ASCII letters, digits, \"_\" or \"-\"\n");
  EXPECT_FALSE(fs::exists(characters() / "имя.json"));
  EXPECT_EQ(store.list_characters().value(), (std::vector<std::string>{"default", "hero"}));

  // Without a reachable keyring nothing is written and the stored character stays.
  const std::string before = read_whole_file(characters() / "hero.json", SIZE_MAX).value();
  auto cut_off = testing::run_process({sealer, input.string(), "hero"},
                                      {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}});
  EXPECT_EQ(cut_off.exit_code, 1);
  EXPECT_TRUE(cut_off.err.starts_with("write_encrypted_json " + (characters() / "hero.json").string() +
                                      ": dpapi: DPAPI: CryptProtectData failed: the keyring is unreachable: "
                                      "no Secret Service (such as gnome-keyring) answers in this session: "))
      << cut_off.err;
  EXPECT_EQ(read_whole_file(characters() / "hero.json", SIZE_MAX).value(), before);
  fs::remove(input);
}

TEST_F(KeyringCharacterStore, ConcurrentSealersOnOneIdLeaveOneWholeDocument) {
  // Several sealers (and, in the same way, the desktop program beside one) write one id at
  // once: the file that remains opens and is one writer's document, with nothing left over.
  const std::string sealer = std::string(NYMRA_BINARY_DIR) + "/sheet_sealer";
  const int kWriters = 6;
  std::vector<Json> documents;
  std::vector<fs::path> inputs;
  for (int w = 0; w < kWriters; ++w) {
    documents.push_back(Json{{"writer", w}, {"notes", std::string(60000 + 9000 * w, static_cast<char>('a' + w))}});
    inputs.push_back(fs::temp_directory_path() / ("nymra-race-" + std::to_string(w) + ".json"));
    std::ofstream(inputs.back()) << documents.back().dump();
  }
  for (int round = 0; round < 3; ++round) {
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
      pid_t child = fork();
      if (child == 0) {
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execl(sealer.c_str(), sealer.c_str(), inputs[w].c_str(), "race", static_cast<char*>(nullptr));
        ::_exit(127);
      }
      children.push_back(child);
    }
    for (pid_t child : children) {
      int status = 0;
      ::waitpid(child, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    }
    auto loaded = store.load_character("race");
    ASSERT_TRUE(succeeded(loaded)) << "round " << round;
    EXPECT_NE(std::find(documents.begin(), documents.end(), loaded.value()), documents.end()) << "round " << round;
    EXPECT_EQ(std::distance(fs::directory_iterator(characters()), fs::directory_iterator()), 1) << "round " << round;
  }
  for (const fs::path& input : inputs) fs::remove(input);
}

TEST_F(KeyringCharacterStore, LeftoversOfKilledWritersGoWithTheNextSealSaveOrStart) {
  // What a sealer or the program killed mid-save leaves beside a character goes with the next
  // write of that character (the program's or the sealer's), the rest at the store's start;
  // a file a live writer holds stays.
  const std::string sealer = std::string(NYMRA_BINARY_DIR) + "/sheet_sealer";
  ASSERT_TRUE(succeeded(store.save_character("race", Json{{"hp", 1}})));
  auto leave = [](const fs::path& path) { std::ofstream(path, std::ios::binary) << "half a blob"; };
  const fs::path killed_sealer = characters() / ".race.json.abcdeABCDE.tmp";
  const fs::path killed_save = characters() / ".race.json.0123456789.tmp";
  const fs::path other_character = characters() / ".other.json.abcdeABCDE.tmp";
  FileDescriptor live;
  fs::path live_path;
  ASSERT_EQ(create_locked_temporary(characters() / "race.json", live, live_path), 0);

  leave(killed_sealer);
  const fs::path input = fs::temp_directory_path() / "nymra-leftover-input.json";
  std::ofstream(input) << R"({"hp":2})";
  auto sealed = testing::run_process({sealer, input.string(), "race"});
  ASSERT_EQ(sealed.exit_code, 0) << sealed.err;
  EXPECT_FALSE(fs::exists(killed_sealer));
  EXPECT_TRUE(fs::exists(live_path));

  leave(killed_save);
  leave(other_character);
  ASSERT_TRUE(succeeded(store.save_character("race", Json{{"hp", 3}})));
  EXPECT_FALSE(fs::exists(killed_save));
  EXPECT_TRUE(fs::exists(other_character));
  EXPECT_TRUE(fs::exists(live_path));

  store.remove_leftovers();
  EXPECT_FALSE(fs::exists(other_character));
  EXPECT_TRUE(fs::exists(live_path));
  live = FileDescriptor();
  store.remove_leftovers();
  EXPECT_EQ(std::distance(fs::directory_iterator(characters()), fs::directory_iterator()), 1);
  EXPECT_EQ(store.load_character("race").value(), Json({{"hp", 3}}));
  fs::remove(input);
}

// Runs in a keyring of its own (see LockedKeyring.Reported): saves once, locks the default
// collection, and checks that every keyring step reports the lock instead of prompting.
TEST(LockedKeyring, StoresReportTheLock) {
  if (!testing::in_mode("locked")) GTEST_SKIP() << "runs only inside LockedKeyring.Reported";
  KeyringDataProtector running_process;
  CharacterStore running = store_with(running_process);
  ASSERT_TRUE(succeeded(running.save_character("default", Json{{"hp", 1}})));

  ASSERT_TRUE(testing::lock_default_collection());
  KeyringDataProtector new_process;
  CharacterStore fresh = store_with(new_process);
  EXPECT_EQ(fresh.load_character("default").error(), "dpapi: DPAPI: CryptUnprotectData failed: " + kLockedText);
  EXPECT_EQ(fresh.save_character("default", Json{{"hp", 2}}).error(), "dpapi: DPAPI: CryptProtectData failed: " + kLockedText);

  // A process that fetched the key before the lock keeps it and goes on without the keyring.
  ASSERT_TRUE(succeeded(running.save_character("default", Json{{"hp", 3}})));
  EXPECT_EQ(running.load_character("default").value(), Json({{"hp", 3}}));
}

TEST(LockedKeyring, Reported) {
  if (testing::in_mode("locked")) GTEST_SKIP();
  auto run = testing::run_self_in_fresh_keyring("LockedKeyring.StoresReportTheLock", "locked");
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
}

// A keyring that is locked from the session's start on (its files were written in an
// earlier session): its items are found all the same, and the lock is named, not taken for
// a missing key (which read "sealed for another user" on load and "could not be created"
// on save). See LockedAtStart.Reported.
TEST(LockedAtStart, Seal) {
  if (!testing::in_mode("seal-then-lock")) GTEST_SKIP() << "runs only inside LockedAtStart.Reported";
  ASSERT_TRUE(succeeded(CharacterStore().save_character("default", Json{{"hp", 1}})));
}

TEST(LockedAtStart, ReportsTheLock) {
  if (!testing::in_mode("locked-at-start")) GTEST_SKIP() << "runs only inside LockedAtStart.Reported";
  CharacterStore store;
  EXPECT_EQ(store.load_character("default").error(), "dpapi: DPAPI: CryptUnprotectData failed: " + kLockedText);
  EXPECT_EQ(store.save_character("default", Json{{"hp", 2}}).error(), "dpapi: DPAPI: CryptProtectData failed: " + kLockedText);
}

TEST(LockedAtStart, Reported) {
  if (testing::in_mode("seal-then-lock") || testing::in_mode("locked-at-start")) GTEST_SKIP();
  char pattern[] = "/tmp/nymra-locked.XXXXXX";
  const std::string sandbox = ::mkdtemp(pattern);
  auto sealed = testing::run_self_in_fresh_keyring("LockedAtStart.Seal", "seal-then-lock", {{"NYMRA_KEYRING_SANDBOX", sandbox}});
  EXPECT_NE(sealed.out.find("[  PASSED  ] 1 test"), std::string::npos) << sealed.out << sealed.err;
  auto locked = testing::run_self_in_fresh_keyring("LockedAtStart.ReportsTheLock", "locked-at-start",
                                                   {{"NYMRA_KEYRING_SANDBOX", sandbox}, {"NYMRA_KEYRING_LOCKED", "1"}});
  EXPECT_EQ(locked.exit_code, 0) << locked.out << locked.err;
  EXPECT_NE(locked.out.find("[  PASSED  ] 1 test"), std::string::npos) << locked.out;
  std::error_code ignored;
  fs::remove_all(sandbox, ignored);
}

// A session whose keyring was never set up: the daemon runs but has no keyring at all (as
// gnome-keyring started without a login keyring), so there is no default collection to keep
// the key in. The save says so, with what to do, and never prompts. See NoDefaultKeyring.Reported.
TEST(NoDefaultKeyring, SaveNamesTheMissingDefault) {
  if (!testing::in_mode("no-default")) GTEST_SKIP() << "runs only inside NoDefaultKeyring.Reported";
  CharacterStore store;
  EXPECT_EQ(store.save_character("default", Json{{"hp", 1}}).error(),
            "dpapi: DPAPI: CryptProtectData failed: the data-protection key could not be created: the keyring has no "
            "default collection (none is set): make a keyring the default one (for example with the Passwords and Keys "
            "program) and try again");
  EXPECT_FALSE(fs::exists(resolve_app_data_dir().value() / "characters" / "default.json"));
}

TEST(NoDefaultKeyring, Reported) {
  if (testing::in_mode("no-default")) GTEST_SKIP();
  // A sandbox of its own without keyring files: the daemon, started locked, has none.
  auto run = testing::run_self_in_fresh_keyring("NoDefaultKeyring.SaveNamesTheMissingDefault", "no-default",
                                                {{"NYMRA_KEYRING_SANDBOX", ""}, {"NYMRA_KEYRING_LOCKED", "1"}});
  EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out << run.err;
}

// Runs in a keyring of its own that holds no key yet (see FirstUse.Reported): several
// programs that seal at the same moment must settle on one key, so every file opens.
TEST(FirstUse, ConcurrentFirstUsesShareOneKey) {
  if (!testing::in_mode("first-use")) GTEST_SKIP() << "runs only inside FirstUse.Reported";
  const fs::path input = fs::temp_directory_path() / "nymra-first-use.json";
  std::ofstream(input) << R"({"hp":3})";
  const std::string sealer = std::string(NYMRA_BINARY_DIR) + "/sheet_sealer";
  std::vector<pid_t> children;
  for (int i = 0; i < 8; ++i) {
    const std::string id = "first" + std::to_string(i);
    pid_t child = fork();
    if (child == 0) {
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::execl(sealer.c_str(), sealer.c_str(), input.c_str(), id.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  CharacterStore store;
  for (int i = 0; i < 8; ++i) {
    auto loaded = store.load_character("first" + std::to_string(i));
    EXPECT_TRUE(succeeded(loaded));
  }
  fs::remove(input);
}

TEST(FirstUse, Reported) {
  if (testing::in_mode("first-use")) GTEST_SKIP();
  auto run = testing::run_self_in_fresh_keyring("FirstUse.ConcurrentFirstUsesShareOneKey", "first-use");
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace nymra
