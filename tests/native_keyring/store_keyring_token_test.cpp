// The token store against the real Secret Service: items other tools can read, partial
// pairs, clearing, and a locked or unreachable keyring.
#include <gtest/gtest.h>
#include "../native/result_assert.hpp"

#include "keyring_support.hpp"
#include "platform/keyring_credential_store.hpp"
#include "store/token_store.hpp"

namespace nymra {
namespace {

// Puts the program path in front of the arguments, so {"lookup", "service"} runs as
// /usr/bin/secret-tool lookup service. Reading through a separate client checks what the keyring
// really holds, not just what TokenStore reads back.
testing::ProcessOutcome secret_tool(std::vector<std::string> args) {
  args.insert(args.begin(), "/usr/bin/secret-tool");
  return testing::run_process(args);
}

class KeyringTokenStore : public ::testing::Test {
 protected:
  // Items in the keyring outlive a test, so each test first clears the pair. If the clearing
  // fails, the fatal assertion keeps the test body from running.
  void SetUp() override { ASSERT_TRUE(succeeded(tokens.clear_session())); }
  // Must stay declared before tokens: members are initialised in declaration order, and tokens is
  // built from it.
  KeyringCredentialStore credentials;
  TokenStore tokens{credentials};
};

TEST_F(KeyringTokenStore, PairRoundTripsAsUtf8TextItems) {
  // A pair is already stored when the second save runs, so the checks below also show that saving
  // replaces the items instead of adding to them.
  ASSERT_TRUE(succeeded(tokens.save_session("old", "pair")));
  ASSERT_TRUE(succeeded(tokens.save_session("доступ-✓-token", "обновление-🔑")));
  EXPECT_EQ(tokens.load_session().value(), (SessionTokens{"доступ-✓-token", "обновление-🔑"}));

  // One item per user, labelled "<user>.nymra-desktop", readable as text by other clients.
  auto lookup = secret_tool({"lookup", "service", "nymra-desktop", "user", "access"});
  EXPECT_EQ(lookup.out, "доступ-✓-token");
  auto search = secret_tool({"search", "--all", "service", "nymra-desktop", "user", "refresh"});
  EXPECT_NE(search.out.find("label = refresh.nymra-desktop"), std::string::npos) << search.out;
  // Searches again from one character past the first "label = ". Finding no second match means the
  // search listed a single item.
  EXPECT_EQ(search.out.find("label = ", search.out.find("label = ") + 1), std::string::npos) << "one item only";
}

TEST_F(KeyringTokenStore, PartialPairsLoadAsNothingAndClearAsDone) {
  // Each half is stored alone in turn, so neither loading nor clearing may depend on which of the
  // two is there.
  for (const char* user : {"access", "refresh"}) {
    ASSERT_TRUE(succeeded(tokens.clear_session()));
    ASSERT_TRUE(succeeded(credentials.open_entry("nymra-desktop", user).value()->set_password("alone")));
    EXPECT_FALSE(tokens.load_session().value().has_value()) << user;
    ASSERT_TRUE(succeeded(tokens.clear_session()));
    EXPECT_EQ(credentials.open_entry("nymra-desktop", user).value()->get_password().kind, SecretRead::missing);
  }
  EXPECT_TRUE(succeeded(tokens.clear_session()));
  EXPECT_EQ(credentials.open_entry("nymra-desktop", "access").value()->delete_credential().kind,
            SecretDelete::missing);
}

TEST(LockedKeyring, TokenStoreReportsTheLock) {
  if (!testing::in_mode("locked")) GTEST_SKIP() << "runs only inside LockedKeyring.TokenStoreReported";
  TokenStore tokens;
  // Saved while the keyring is still open, so that the calls below meet existing items behind the
  // lock.
  ASSERT_TRUE(succeeded(tokens.save_session("a", "r")));
  ASSERT_TRUE(testing::lock_default_collection());
  const std::string locked =
      "the keyring is locked: unlock it (for example with the Passwords and Keys program, or by signing in again) and "
      "try again";
  EXPECT_EQ(tokens.load_session().error(), "get access: " + locked);
  EXPECT_EQ(tokens.save_session("a2", "r2").error(), "set access: " + locked);
  EXPECT_EQ(tokens.clear_session().error(), "delete access: " + locked);
}

TEST(LockedKeyring, TokenStoreReported) {
  if (testing::in_mode("locked")) GTEST_SKIP();
  auto run = testing::run_self_in_fresh_keyring("LockedKeyring.TokenStoreReportsTheLock", "locked");
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  // The exit code alone is not enough: a run whose test was skipped or filtered out also exits
  // with 0, but does not report one passed test.
  EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
}

TEST(UnreachableKeyring, TokenStoreSaysSo) {
  if (!testing::in_mode("unreachable")) GTEST_SKIP() << "runs only inside UnreachableKeyring.Reported";
  TokenStore tokens;
  auto loaded = tokens.load_session();
  ASSERT_FALSE(succeeded(loaded));
  EXPECT_TRUE(loaded.error().starts_with("keyring entry: the keyring is unreachable: ")) << loaded.error();
}

TEST(UnreachableKeyring, Reported) {
  if (testing::in_mode("unreachable")) GTEST_SKIP();
  // The link is resolved here, in the parent, to get this test binary's own path. The child's bus
  // address names a socket that does not exist, so its connection fails without touching the real
  // session bus.
  auto run = testing::run_process({std::filesystem::read_symlink("/proc/self/exe").string(),
                                   "--gtest_filter=UnreachableKeyring.TokenStoreSaysSo"},
                                  {{"NYMRA_KEYRING_MODE", "unreachable"},
                                   {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace nymra
