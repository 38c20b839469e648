#include <gtest/gtest.h>
#include "result_assert.hpp"
#include <sodium.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "commands/updater.hpp"
#include "standin.hpp"

using namespace nymra;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, so a lost program shows up as a failed
// comparison.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string base64(const std::string& raw) {
  // The length macro counts the closing NUL that sodium writes: 3 raw bytes need 5 places, 4
  // characters and the NUL. The NUL is popped below, or it would end up inside the JSON string.
  std::string out(sodium_base64_ENCODED_LEN(raw.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(raw.data()), raw.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();
  return out;
}

// Directory order is unspecified, hence the sort. Hidden files are listed too, so a leftover
// temporary file cannot escape the comparison.
std::vector<std::string> folder_entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

const std::string kInstalled = "#!/bin/sh\necho the installed program\n";
// The literal is split after \x7f because E is a hex digit and would be read as part of the
// escape. The whole build is 34 + 70000 = 70034 bytes, the size the progress and ceiling tests
// count with.
const std::string kNewBuild = std::string("\x7f" "ELF the new build of the program\n") + std::string(70000, 'n');

class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin_ = nymra::testing::Standin::get();
    if (!standin_) GTEST_SKIP() << "the web service stand-in needs node";
    standin_->reset();
    folder_ = fs::temp_directory_path() / ("nymra-updater-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    program_ = folder_ / "nymra";
    std::ofstream(program_, std::ios::binary) << kInstalled;
    fs::permissions(program_, fs::perms(0755));
  }
  void TearDown() override {
    // TearDown runs after a skip as well; there is no folder to remove then.
    if (folder_.empty()) return;
    // A test may have taken the write permission away, and without it the entries could not be
    // deleted.
    fs::permissions(folder_, fs::perms(0755));
    fs::remove_all(folder_);
  }

  UpdaterConfig config(const std::string& current = "0.9.0") const {
    return UpdaterConfig{standin_->url() + "/api/update/manifest.json", standin_->info()["updateKey"],
                         *parse_semver(current), program_, HttpSettings{standin_->info()["caFile"], nullptr, {}}};
  }
  // The options are taken by value because two fields are added here. A test that names no
  // artefact gets kNewBuild, which is why later tests compare the program with it.
  void offer(nlohmann::json options) {
    options["op"] = "update";
    if (!options.contains("artefactBase64")) options["artefactBase64"] = base64(kNewBuild);
    standin_->control(options);
  }
  // The installed program is untouched and nothing else was left in its folder.
  void expect_untouched() {
    EXPECT_EQ(read_file(program_), kInstalled);
    EXPECT_EQ(folder_entries(folder_), std::vector<std::string>{"nymra"});
  }

  // Not owned: the object comes from Standin::get and is not deleted here.
  nymra::testing::Standin* standin_ = nullptr;
  fs::path folder_, program_;
};

TEST_F(UpdaterTest, OffersOnlyAStrictlyNewerVersionForThisPlatform) {
  struct Case {
    const char* current;
    nlohmann::json manifest;  // null: the stand-in's own for version 0.10.0
    bool offered;
  } cases[] = {
      {"0.9.0", nullptr, true},   // 0.10.0 is newer than 0.9.0, whatever the text order says
      {"0.10.0", nullptr, false},
      {"0.11.0", nullptr, false},
      {"0.10.0-rc.1", nullptr, true},
      {"0.9.0", {{"version", "1.0.0"}, {"platforms", {{"windows-x86_64", {{"url", "https://x/y"}, {"signature", ""}}}}}},
       false},
  };
  // 0.10.0-rc.1 is a pre-release and ranks below 0.10.0, so the release is offered to it. The last
  // manifest has a newer version but only a Windows build: the check still succeeds, with an empty
  // value and not an error.
  for (const auto& c : cases) {
    nlohmann::json options = {{"version", "0.10.0"}, {"notes", "Новые темы"}};
    if (!c.manifest.is_null()) options["manifest"] = c.manifest;
    offer(options);
    Updater updater(config(c.current));
    auto checked = updater.check();
    ASSERT_TRUE(succeeded(checked));
    // Two layers are tested: the check itself worked, and its optional value tells whether there
    // is an offer.
    ASSERT_EQ(checked.value().has_value(), c.offered) << c.current;
    if (c.offered) {
      EXPECT_EQ(checked.value()->to_json(),
                nlohmann::json({{"version", "0.10.0"}, {"currentVersion", c.current}, {"notes", "Новые темы"},
                                {"date", "2026-12-17T08:00:00Z"}}));
    }
  }
}

TEST_F(UpdaterTest, RefusesWithoutKeyAndForAFolderThisUserCannotWrite) {
  // A missing or malformed key is reported by check, not by the constructor, so an Updater can be
  // built from any of these configurations.
  UpdaterConfig no_key = config();
  no_key.pubkey.clear();
  EXPECT_EQ(Updater(no_key).check().error(), "updates are off in this build: it carries no update key");
  UpdaterConfig bad_key = config();
  bad_key.pubkey = "bm90IGEga2V5";
  EXPECT_EQ(Updater(bad_key).check().error(), "update key: not a minisign public key file");

  // A folder that only its owner (root here) may write, checked by another user; without
  // root, a folder without write permission.
  const std::string expected = "the program's folder " + folder_.string() +
                               " is not writable: a system-wide install is updated by the system's package manager";
  offer({{"version", "0.10.0"}});
  // Root may write whatever the permission bits say, so as root the refusal can be seen only from
  // a process that runs as another user.
  if (geteuid() == 0) {
    fs::permissions(folder_, fs::perms(0755));
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    // A failed expectation in the child would not reach this process, so the child sends its
    // result through the pipe and the parent compares it.
    const pid_t child = fork();
    if (child == 0) {
      close(pipe_ends[0]);
      // The group goes first: once the user id is no longer root, the process may not change its
      // group. If either call fails nothing is written, and the comparison with the expected text
      // fails. _exit leaves without running the exit handlers and buffers copied from the parent.
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
      auto checked = Updater(config()).check();
      const std::string text = checked ? std::string("offered") : checked.error();
      (void)!write(pipe_ends[1], text.data(), text.size());
      _exit(0);
    }
    // The parent's copy of the write end must be closed, or the read loop would never see the end
    // of the pipe and would wait forever.
    close(pipe_ends[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    close(pipe_ends[0]);
    int status = 0;
    // Collects the ended child so that it does not stay as a zombie.
    waitpid(child, &status, 0);
    EXPECT_EQ(text, expected);
  } else {
    // Read and enter only; TearDown gives the write permission back.
    fs::permissions(folder_, fs::perms(0555));
    EXPECT_EQ(Updater(config()).check().error(), expected);
  }
  expect_untouched();
}

TEST_F(UpdaterTest, RefusesBrokenManifestsAndUntrustedServers) {
  // A real signature file for the http case, so that the address is the only thing wrong in that
  // manifest.
  const std::string signature = base64(read_file(std::string(NYMRA_SOURCE_DIR) +
                                                 "/tests/fixtures/minisign/artefact.bin.minisig"));
  const std::string url = standin_->url() + "/api/update/artefact";
  // Manifests are raw text because a JSON value could not hold a repeated key. Columns count from
  // 1 to the last character read: in the first case the opening brace, key, colon, value and comma
  // take 20 characters and the second key 9, so its closing quote is column 29.
  struct Case {
    std::string manifest, error;
  } cases[] = {
      {R"({"version":"0.10.0","version":"0.11.0","platforms":{}})", "manifest: duplicate field `version` at line 1 column 29"},
      {R"({"version":"v0.10","platforms":{}})", "manifest: version \"v0.10\" is not a semantic version"},
      {R"({"version":"0.10.0"})", "manifest: missing field `platforms` at line 1 column 20"},
      {R"({"version":10,"platforms":{}})", "manifest: invalid type: integer `10`, expected a string at line 1 column 13"},
      {R"([])", "manifest: invalid type: sequence, expected struct UpdateManifest at line 1 column 1"},
      {R"({"version":"0.10.0","platforms":{"linux-x86_64":{"url":"http://127.0.0.1/x","signature":")" + signature +
           R"("}}})",
       "manifest.platforms.linux-x86_64: url: not an https URL"},
      {R"({"version":"0.10.0","platforms":{"linux-x86_64":{"url":")" + url + R"(","signature":"bm8="}}})",
       "manifest.platforms.linux-x86_64: signature: not a minisign signature file"},
      {R"({"version":"0.10.0","platforms":{"linux-x86_64":{"url":")" + url + R"("}}})",
       "manifest.platforms.linux-x86_64: missing field `signature`"},
  };
  // The prefix "update check: " is 14 characters long, so the comparison takes 14 plus the length
  // of the expected text and ignores what follows.
  for (const auto& c : cases) {
    offer({{"version", "0.10.0"}, {"manifest", c.manifest}});
    auto checked = Updater(config()).check();
    ASSERT_FALSE(succeeded(checked)) << c.manifest;
    // The position after the last case depends on the stand-in's port: the text up to it.
    EXPECT_EQ(checked.error().substr(0, 14 + c.error.size()), "update check: " + c.error);
  }

  // The manifest is a good one again, so the refusals below come from the server's address alone.
  offer({{"version", "0.10.0"}});
  UpdaterConfig untrusted = config();
  untrusted.endpoint = std::string(standin_->info()["untrustedUrl"]) + "/api/update/manifest.json";
  auto refused = Updater(untrusted).check();
  ASSERT_FALSE(succeeded(refused));
  // The wording comes from the TLS layer, so only the word that matters is looked for.
  EXPECT_NE(refused.error().find("certificate"), std::string::npos) << refused.error();
  UpdaterConfig plain = config();
  plain.endpoint = std::string(standin_->info()["plainUrl"]) + "/api/update/manifest.json";
  EXPECT_EQ(Updater(plain).check().error(), "update check: the manifest's address is not https");
  expect_untouched();
}

TEST_F(UpdaterTest, InstallsTheCheckedOfferWithProgress) {
  // The second round leaves out the content length, which the updater must cope with. Each round
  // starts from the old program again, since the round before replaced it.
  for (bool announced : {true, false}) {
    std::ofstream(program_, std::ios::binary | std::ios::trunc) << kInstalled;
    offer({{"version", "0.10.0"}, {"noLength", !announced}});
    Updater updater(config());
    EXPECT_EQ(updater.download_and_install(nullptr).error(), "no update on offer: check for one first");
    ASSERT_TRUE(succeeded(updater.check()));
    std::vector<nlohmann::json> events;
    auto installed = updater.download_and_install([&](const nlohmann::json& e) { events.push_back(e); });
    ASSERT_TRUE(succeeded(installed));

    EXPECT_EQ(read_file(program_), kNewBuild);
    // The new file must be executable like the old one; the mask leaves only the permission bits
    // to compare.
    EXPECT_EQ(fs::status(program_).permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(folder_entries(folder_), std::vector<std::string>{"nymra"}) << "no temporary file is left";
    ASSERT_GE(events.size(), 3u);
    // An unknown length leaves the field out; data stays an empty object.
    nlohmann::json started = {{"event", "Started"}, {"data", nlohmann::json::object()}};
    if (announced) started["data"]["contentLength"] = kNewBuild.size();
    EXPECT_EQ(events.front(), started);
    EXPECT_EQ(events.back(), nlohmann::json({{"event", "Finished"}, {"data", nlohmann::json::object()}}));
    std::size_t received = 0;
    // The bounds skip Started at the front and Finished at the back. How the body is cut into
    // pieces is up to the transfer, so only the sum is fixed: 70034 bytes.
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
      ASSERT_EQ(events[i]["event"], "Progress");
      received += events[i]["data"]["chunkLength"].get<std::size_t>();
    }
    EXPECT_EQ(received, kNewBuild.size());
  }
}

TEST_F(UpdaterTest, DownloadThenInstallAsTwoSteps) {
  offer({{"version", "0.10.0"}});
  Updater updater(config());
  // Nothing was checked or downloaded yet, and install names the download as the missing step.
  EXPECT_EQ(updater.install().error(), "no downloaded update: download it first");
  ASSERT_TRUE(succeeded(updater.check()));
  ASSERT_TRUE(succeeded(updater.download(nullptr)));
  EXPECT_EQ(read_file(program_), kInstalled) << "downloading alone changes nothing";
  ASSERT_TRUE(succeeded(updater.install()));
  EXPECT_EQ(read_file(program_), kNewBuild);
  EXPECT_EQ(folder_entries(folder_), std::vector<std::string>{"nymra"});

  // A download that is dropped instead of installed leaves nothing behind.
  ASSERT_TRUE(succeeded(updater.download(nullptr)));
  // The program and the held download make two entries. No new check was needed before this
  // download: the offer outlives an install.
  EXPECT_EQ(folder_entries(folder_).size(), 2u);
  updater.drop_download();
  EXPECT_EQ(folder_entries(folder_), std::vector<std::string>{"nymra"});
  // Dropping puts the updater back to where install has nothing to work with.
  EXPECT_EQ(updater.install().error(), "no downloaded update: download it first");
}

// In the looped cases the check succeeds and the failure comes later, during the download or when
// the finished file is verified. Each must leave the old program and no partial file.
TEST_F(UpdaterTest, AFailedDownloadOrSignatureLeavesTheProgramByteIdentical) {
  struct Case {
    nlohmann::json options;
    std::string error;
  } cases[] = {
      {{{"version", "0.10.0"}, {"tamper", true}}, "update signature: signature verification failed"},
      {{{"version", "0.10.0"}, {"url", standin_->url() + "/api/update/none"}}, "download: status 404"},
      {{{"version", "0.10.0"}, {"url", std::string(standin_->info()["untrustedUrl"]) + "/api/update/artefact"}},
       ""},  // any TLS failure text
  };
  for (const auto& c : cases) {
    offer(c.options);
    Updater updater(config());
    auto checked = updater.check();
    ASSERT_TRUE(succeeded(checked)) << c.options.dump();
    auto installed = updater.download_and_install(nullptr);
    ASSERT_FALSE(succeeded(installed)) << c.options.dump();
    // An empty expected text means that any error will do.
    if (!c.error.empty()) {
      EXPECT_EQ(installed.error(), c.error);
    }
    expect_untouched();
  }
  // The artefact of another key, with a signature that names it.
  const std::string other = read_file(std::string(NYMRA_SOURCE_DIR) + "/tests/fixtures/minisign/artefact.bin");
  // This signature was made with another key, so the check already refuses it and the artefact is
  // not needed for that.
  const std::string other_sig =
      base64(read_file(std::string(NYMRA_SOURCE_DIR) + "/tests/fixtures/minisign/artefact.bin.other.minisig"));
  offer({{"version", "0.10.0"},
         {"artefactBase64", base64(other)},
         {"manifest", {{"version", "0.10.0"},
                       {"platforms", {{"linux-x86_64", {{"url", standin_->url() + "/api/update/artefact"},
                                                         {"signature", other_sig}}}}}}}});
  Updater updater(config());
  auto checked = updater.check();
  ASSERT_FALSE(succeeded(checked)) << "another key's release is no offer";
  // rfind with position 0 tests for a prefix; the rest of the message is left open.
  EXPECT_EQ(checked.error().rfind("update signature: signature made with another key", 0), 0u) << checked.error();
  EXPECT_EQ(updater.download_and_install(nullptr).error(), "no update on offer: check for one first");
  expect_untouched();
}

// The version and platform in a manifest are not signed, but the trusted comment in the signature
// is. The check compares that comment as a whole with "nymra 0.10.0 linux-x86_64", so a leading v
// or a trailing word is enough for a refusal.
TEST_F(UpdaterTest, ARelabelledReleaseIsNoOffer) {
  struct Case {
    const char* name;
    std::string comment;  // the trusted comment the offered file is signed with
  } cases[] = {
      {"an old release offered as 0.10.0", "nymra 0.2.0 linux-x86_64"},
      {"another platform's build", "nymra 0.10.0 windows-x86_64"},
      {"the version written otherwise", "nymra v0.10.0 linux-x86_64"},
      {"minisign's default comment", "timestamp:1765958400\tfile:nymra\thashed"},
      {"more after the platform", "nymra 0.10.0 linux-x86_64 beta"},
  };
  for (const auto& c : cases) {
    offer({{"version", "0.10.0"}, {"trustedComment", c.comment}});
    Updater updater(config());
    auto checked = updater.check();
    ASSERT_FALSE(succeeded(checked)) << c.name;
    EXPECT_EQ(checked.error(), "update signature: signed as \"" + c.comment + "\", offered as \"nymra 0.10.0 linux-x86_64\"")
        << c.name;
    EXPECT_EQ(updater.download_and_install(nullptr).error(), "no update on offer: check for one first") << c.name;
    expect_untouched();
  }
  for (const auto& request : standin_->requests()) {
    EXPECT_NE(request["pathname"], "/api/update/artefact") << "nothing is downloaded";
  }
}

TEST_F(UpdaterTest, OnlyTheLastCheckedOfferIsInstalled) {
  // Differs from kNewBuild, so an offer that falls back to the default artefact carries another
  // signature even when its version is the same.
  const std::string older_build = std::string("\x7f" "ELF 0.10.0\n") + std::string(5000, 'o');
  struct Case {
    const char* name;
    nlohmann::json second_offer;  // null: the second check finds no update
    bool installed;
  } cases[] = {
      {"a newer offer", {{"version", "0.11.0"}}, false},
      {"the same version signed anew", {{"version", "0.10.0"}}, false},
      {"no update any more", nullptr, false},
      {"the same offer again", {{"version", "0.10.0"}, {"artefactBase64", base64(older_build)}, {"same", true}}, true},
  };
  // Each case downloads the first offer, checks again and then tries to install. The download
  // survives only if the second check finds the identical offer; the version alone does not
  // decide, as the case signed anew shows.
  for (const auto& c : cases) {
    std::ofstream(program_, std::ios::binary | std::ios::trunc) << kInstalled;
    offer({{"version", "0.10.0"}, {"artefactBase64", base64(older_build)}});
    Updater updater(config());
    ASSERT_TRUE(succeeded(updater.check())) << c.name;
    ASSERT_TRUE(succeeded(updater.download(nullptr))) << c.name;
    if (c.second_offer.is_null()) {
      standin_->control({{"op", "no-update"}});
    } else if (!c.second_offer.contains("same")) {
      offer(c.second_offer);
    }
    auto second = updater.check();
    // In the case without an update only the effect on the download is tested, not the result of
    // the check.
    if (!c.second_offer.is_null()) {
      ASSERT_TRUE(succeeded(second)) << c.name;
    }
    auto installed = updater.install();
    if (c.installed) {
      ASSERT_TRUE(succeeded(installed)) << c.name;
      EXPECT_EQ(read_file(program_), older_build) << c.name;
    } else {
      ASSERT_FALSE(succeeded(installed)) << c.name;
      EXPECT_EQ(installed.error(), "no downloaded update: download it first") << c.name;
      expect_untouched();
    }
    // Holds in both outcomes: an installed download has become the program, and a stale one was
    // deleted.
    EXPECT_EQ(folder_entries(folder_), std::vector<std::string>{"nymra"}) << c.name << ": the stale download is gone";
  }
}

TEST_F(UpdaterTest, OversizedAnswersAreRefusedBeforeTheyAreWritten) {
  // A manifest over the answer limit.
  offer({{"version", "0.10.0"}, {"manifest", std::string(kMaxAnswerBytes + 1, ' ')}});
  // The body is one byte over the limit and nothing but spaces, yet the error is about size and
  // not about JSON: the limit is applied before parsing.
  EXPECT_EQ(Updater(config()).check().error(), "update check: the manifest is larger than 262144 bytes");

  // A download whose announced length is over the ceiling: refused before a byte of it is
  // read (the body never comes).
  offer({{"version", "0.10.0"}});
  // The announced length is 268435456 + 1, one byte over the default ceiling. Only the artefact's
  // path is scripted, so the check before it still gets a normal manifest.
  standin_->script("GET", "/api/update/artefact",
                   {{"raw", "HTTP/1.1 200 OK\r\nContent-Length: 268435457\r\n\r\n"}, {"hang", true}});
  Updater huge(config());
  ASSERT_TRUE(succeeded(huge.check()));
  std::vector<nlohmann::json> events;
  EXPECT_EQ(huge.download_and_install([&](const nlohmann::json& e) { events.push_back(e); }).error(),
            "download: the update is larger than 268435456 bytes");
  EXPECT_TRUE(events.empty()) << "no progress for a refused download";
  expect_untouched();

  // A download without a length is counted while it streams: it stops at the ceiling, and
  // the unsigned file is deleted, not kept whole.
  for (bool announced : {true, false}) {
    offer({{"version", "0.10.0"}, {"noLength", !announced}});
    UpdaterConfig small = config();
    // One byte short: the ceiling is 70033 for a build of 70034 bytes. With a length the header
    // gives it away; without one only the running count can.
    small.max_download_bytes = kNewBuild.size() - 1;
    Updater updater(small);
    ASSERT_TRUE(succeeded(updater.check()));
    EXPECT_EQ(updater.download_and_install(nullptr).error(),
              "download: the update is larger than " + std::to_string(kNewBuild.size() - 1) + " bytes");
    expect_untouched();
    // The ceiling itself is allowed. A second Updater is built because the first was made with the
    // smaller value.
    small.max_download_bytes = kNewBuild.size();
    Updater fits(small);
    ASSERT_TRUE(succeeded(fits.check()));
    auto installed = fits.download_and_install(nullptr);
    ASSERT_TRUE(succeeded(installed));
    EXPECT_EQ(read_file(program_), kNewBuild) << "exactly the ceiling fits";
    // The old program is put back, since the next round begins by expecting it untouched.
    std::ofstream(program_, std::ios::binary | std::ios::trunc) << kInstalled;
  }
}

}  // namespace
