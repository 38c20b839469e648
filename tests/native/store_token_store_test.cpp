// The token store over an in-memory credential store: the load order, partial pairs,
// "missing" as success when clearing, and each error text.
#include <gtest/gtest.h>
#include "result_assert.hpp"

#include "store/token_store.hpp"
#include "store_fakes.hpp"

namespace nymra {
namespace {

using testing::InMemoryCredentials;

TEST(TokenStore, LoadAnswersAPairOnlyWhenBothEntriesExist) {
  // Half a pair counts as no session, not as an error: the load succeeds with an empty optional,
  // which session_tokens_json() turns into null.
  struct Case {
    std::map<std::string, std::string> stored;
    Json expected;
  } cases[] = {
      {{}, nullptr},
      {{{"access", "A"}}, nullptr},
      {{{"refresh", "R"}}, nullptr},
      {{{"access", "A"}, {"refresh", "R"}}, Json::parse(R"({"access":"A","refresh":"R"})")},
  };
  for (const Case& c : cases) {
    InMemoryCredentials credentials;
    credentials.secrets = c.stored;
    auto loaded = TokenStore(credentials).load_session();
    ASSERT_TRUE(succeeded(loaded));
    EXPECT_EQ(session_tokens_json(loaded.value()), c.expected);
    // A set, so opening several entries under the same service still leaves one name; a second
    // name would mean an entry was looked up elsewhere.
    EXPECT_EQ(credentials.services_seen, std::set<std::string>{"nymra-desktop"});
  }
}

TEST(TokenStore, SaveKeepsTheLatestPairWithAnyText) {
  InMemoryCredentials credentials;
  TokenStore tokens(credentials);
  ASSERT_TRUE(succeeded(tokens.save_session("first", "pair")));
  // Non-ASCII text on purpose: tokens must come back byte for byte.
  ASSERT_TRUE(succeeded(tokens.save_session("токен-доступа ✓", "刷新\u00e9")));
  EXPECT_EQ(tokens.load_session().value(), (SessionTokens{"токен-доступа ✓", "刷新\u00e9"}));
  // The second save replaced both entries instead of adding more.
  EXPECT_EQ(credentials.secrets.size(), 2u);
}

TEST(TokenStore, RefusesAnOversizedTokenOrOneNoHeaderMayCarryBeforeWritingEither) {
  // The limit is inclusive: 16384 bytes pass, 16385 are refused.
  const std::string fits(kMaxTokenBytes, 'a'), over(kMaxTokenBytes + 1, 'a');
  using namespace std::string_literals;
  const std::string control = "the token holds a NUL, CR or LF, which no request header may carry";
  // An empty error marks a pair that must be saved; a tab is allowed. The s suffix keeps the NUL:
  // "a\0b"s has three bytes, while the plain literal would end after "a". The row with CR and LF
  // shows why line breaks are refused: the rest would start a header line of its own.
  struct Case {
    std::string access, refresh, error;
  } cases[] = {
      {fits, fits, ""},
      {"a\tb", "r", ""},
      {over, "r", "set access: the token is longer than 16384 bytes"},
      {"a", over, "set refresh: the token is longer than 16384 bytes"},
      {"a\0b"s, "r", "set access: " + control},
      {"a", "r\0"s, "set refresh: " + control},
      {"a\r\nX-Other: 1", "r", "set access: " + control},
      {"a\nb", "r", "set access: " + control},
      {"a", "\rr", "set refresh: " + control},
  };
  for (const auto& c : cases) {
    InMemoryCredentials credentials;
    // An old pair is in place so that rows with a bad refresh token prove something: had access
    // been written before refresh was checked, "old" would be gone.
    credentials.secrets = {{"access", "old"}, {"refresh", "pair"}};
    auto saved = TokenStore(credentials).save_session(c.access, c.refresh);
    if (c.error.empty()) {
      EXPECT_TRUE(succeeded(saved));
      continue;
    }
    ASSERT_FALSE(succeeded(saved));
    EXPECT_EQ(saved.error(), c.error);
    EXPECT_EQ(credentials.secrets, (std::map<std::string, std::string>{{"access", "old"}, {"refresh", "pair"}}))
        << "neither entry written";
  }
}

TEST(TokenStore, ClearTreatsMissingEntriesAsDone) {
  // The vector type is spelled out because a loop cannot deduce a type from nested braces. The row
  // holding only refresh matters most: a clear that stopped at the missing access entry would
  // leave it behind.
  for (std::map<std::string, std::string> stored : std::vector<std::map<std::string, std::string>>{
           {}, {{"refresh", "R"}}, {{"access", "A"}, {"refresh", "R"}}}) {
    InMemoryCredentials credentials;
    credentials.secrets = stored;
    TokenStore tokens(credentials);
    ASSERT_TRUE(succeeded(tokens.clear_session()));
    EXPECT_TRUE(credentials.secrets.empty());
    // After a clear the load still succeeds, with no pair in it.
    EXPECT_FALSE(tokens.load_session().value().has_value());
  }
}

TEST(TokenStore, FailuresCarryTheirContext) {
  InMemoryCredentials unreachable;
  unreachable.open_error = "the keyring is unreachable: no bus";
  TokenStore closed(unreachable);
  // The three operations share one text because each fails while opening an entry, before any
  // token is read, written or deleted.
  EXPECT_EQ(closed.load_session().error(), "keyring entry: the keyring is unreachable: no bus");
  EXPECT_EQ(closed.save_session("a", "r").error(), "keyring entry: the keyring is unreachable: no bus");
  EXPECT_EQ(closed.clear_session().error(), "keyring entry: the keyring is unreachable: no bus");

  InMemoryCredentials credentials;
  TokenStore tokens(credentials);
  credentials.secrets = {{"access", "A"}, {"refresh", "R"}};
  // The read error wins although a secret is stored under the same name.
  credentials.read_errors = {{"access", "locked"}};
  EXPECT_EQ(tokens.load_session().error(), "get access: locked");
  // Assigning the map drops the access error, so the load now gets past access and fails on
  // refresh.
  credentials.read_errors = {{"refresh", "locked"}};
  EXPECT_EQ(tokens.load_session().error(), "get refresh: locked");
  credentials.secrets.erase("access");  // a missing access entry ends the load before refresh is read
  EXPECT_FALSE(tokens.load_session().value().has_value());
  credentials.read_errors.clear();

  credentials.write_errors = {{"access", "denied"}};
  EXPECT_EQ(tokens.save_session("A2", "R2").error(), "set access: denied");
  // Access is written first and its failure ends the save, so refresh keeps "R". Access is absent
  // because it was erased above.
  EXPECT_EQ(credentials.secrets, (std::map<std::string, std::string>{{"refresh", "R"}}));
  credentials.write_errors = {{"refresh", "denied"}};
  EXPECT_EQ(tokens.save_session("A2", "R2").error(), "set refresh: denied");
  // Nothing is rolled back when the second write fails: the new access token stays beside the old
  // refresh token.
  EXPECT_EQ(credentials.secrets, (std::map<std::string, std::string>{{"access", "A2"}, {"refresh", "R"}}));
  credentials.write_errors.clear();

  credentials.delete_errors = {{"refresh", "denied"}};
  EXPECT_EQ(tokens.clear_session().error(), "delete refresh: denied");
  // The failed refresh delete does not bring access back: "A2" is gone and only "R" remains.
  EXPECT_EQ(credentials.secrets, (std::map<std::string, std::string>{{"refresh", "R"}}));
}

}  // namespace
}  // namespace nymra
