// Sign-in, token refresh, the signed manifest and theme-pack downloads against the loopback
// stand-in of the web service, with an in-memory keyring and a private data folder.
#include <gtest/gtest.h>
#include "result_assert.hpp"
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <regex>
#include <set>

#include "base/raw_json.hpp"
#include "commands/desktop_login.hpp"
#include "commands/dlc_manifest.hpp"
#include "commands/dlc_themes.hpp"
#include "commands/service_exchanges.hpp"
#include "commands/session_refresh.hpp"
#include "platform/base64.hpp"
#include "platform/digest.hpp"
#include "standin.hpp"
#include "store_fakes.hpp"

namespace nymra {
namespace {

using testing::Standin;
namespace fs = std::filesystem;

// A keyring that several threads may use at once.
class SharedCredentials final : public CredentialStore {
 public:
  // The service name is ignored, so secrets is keyed by the user alone ("access", "refresh"). The
  // entry refers back to this object, which must outlive it.
  Result<std::unique_ptr<CredentialEntry>> open_entry(std::string_view, std::string_view user) override {
    return std::unique_ptr<CredentialEntry>(std::make_unique<Entry>(*this, std::string(user)));
  }
  std::optional<std::string> get(const std::string& user) {
    std::lock_guard lock(mutex);
    auto it = secrets.find(user);
    return it == secrets.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  // Guards secrets. Public get and the entries' methods take it themselves, so a caller must not
  // hold it when calling them.
  std::mutex mutex;
  std::map<std::string, std::string> secrets;

 private:
  struct Entry final : CredentialEntry {
    Entry(SharedCredentials& owner, std::string user) : owner(owner), user(std::move(user)) {}
    SecretRead get_password() override {
      std::lock_guard lock(owner.mutex);
      auto it = owner.secrets.find(user);
      return it == owner.secrets.end() ? SecretRead{SecretRead::missing, {}} : SecretRead{SecretRead::found, it->second};
    }
    Status set_password(std::string_view secret) override {
      std::lock_guard lock(owner.mutex);
      owner.secrets[user] = std::string(secret);
      return success();
    }
    SecretDelete delete_credential() override {
      std::lock_guard lock(owner.mutex);
      // erase answers how many keys went, 1 or 0, which becomes deleted or missing; an absent
      // secret is no failure.
      return {owner.secrets.erase(user) ? SecretDelete::deleted : SecretDelete::missing, {}};
    }
    SharedCredentials& owner;
    std::string user;
  };
};

class Account : public ::testing::Test {
 protected:
  void SetUp() override {
    s = Standin::get();
    // Skipping in SetUp keeps the test body from running, so the tests can use s without checking
    // it for null.
    if (!s) GTEST_SKIP() << "the web service stand-in needs node";
    s->reset();
  }

  // Builds a new environment from the fixture's present state. api_base is read here, so a test
  // that changes it must call env() again. The pointers and lambdas refer to the fixture, so the
  // result must not outlive it.
  AccountEnv env() {
    AccountEnv e;
    e.api_base_url = api_base.empty() ? s->url() : api_base;
    e.web_base_url = "https://web.example";
    e.dlc_manifest_key = s->public_key();
    e.http = HttpSettings{s->ca_file(), nullptr, {}};
    e.tokens = &tokens;
    e.pending = &pending;
    e.open_url = [this](const std::string& url) -> Status {
      std::lock_guard lock(mutex);
      // The URL is recorded before the failure is answered, so a test can also see the address
      // that could not be opened. opener_error is read at call time and may be set after env().
      opened.push_back(url);
      if (opener_error) return fail(*opener_error);
      return success();
    };
    e.emit = [this](const std::string& event, const Json& payload) -> Status {
      // The throw comes before the event is recorded, so an event that failed this way does not
      // appear in events.
      if (event == throwing_event) throw std::runtime_error("the page went away");
      std::lock_guard lock(mutex);
      events.emplace_back(event, payload);
      return success();
    };
    e.app_data_dir = [this]() -> Result<fs::path> { return data.path(); };
    return e;
  }

  // Stores a pair that the stand-in accepts.
  SessionTokens sign_in() {
    auto pair = s->issue_pair();
    SessionTokens t{pair["access"], pair["refresh"]};
    EXPECT_TRUE(succeeded(tokens.save_session(t.access, t.refresh)));
    return t;
  }
  // value() is fine here because the in-memory entries answer found or missing, never failed.
  std::optional<SessionTokens> stored() { return tokens.load_session().value(); }
  std::vector<std::string> paths() {
    std::vector<std::string> out;
    // Gives entries such as "GET /api/dlc/manifest" in order of arrival, so one comparison checks
    // which requests were sent, how many and in what order.
    for (const auto& r : s->requests()) out.push_back(r["method"].get<std::string>() + " " + r["pathname"].get<std::string>());
    return out;
  }
  // One pack object, or an array of them.
  void set_packs(const nlohmann::json& packs) {
    // A braced list with a single JSON value may become that value or an array holding it,
    // depending on the compiler, so both forms are taken.
    s->control({{"op", "packs"}, {"packs", packs.is_array() ? packs : nlohmann::json::array({packs})}});
  }
  static nlohmann::json pack(const std::string& id, const std::string& content, std::optional<std::string> sha = {}) {
    nlohmann::json p = {{"id", id}, {"title", id}, {"category", "theme"}, {"contentBase64", encode_base64(content)}};
    if (sha) p["sha256"] = *sha;
    return p;
  }
  static std::string pack_text(const std::string& id, const std::string& css) { return Json{{id + ".css", css}}.dump(); }

  Standin* s = nullptr;
  std::string api_base;
  // Declared before tokens, which keeps a reference to it: members are destroyed in reverse order,
  // so the keyring goes last.
  SharedCredentials credentials;
  TokenStore tokens{credentials};
  PendingState pending;
  testing::TempDir data;
  std::mutex mutex;
  std::vector<std::string> opened;
  std::optional<std::string> opener_error;
  std::string throwing_event;
  std::vector<std::pair<std::string, Json>> events;
};

TEST_F(Account, StartDesktopLoginOpensTheBrowserWithAFreshState) {
  auto e = env();
  ASSERT_TRUE(succeeded(start_desktop_login(e)));
  ASSERT_EQ(opened.size(), 1u);
  // The state must have the form of a random UUID: the fixed 4 is its version digit and [89ab] its
  // variant digit. The group captures it for the comparison with the pending state.
  const std::regex form("^https://web\\.example/\\?desktop=1&state=([0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12})$");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(opened[0], match, form)) << opened[0];
  // peek leaves the state in place, so the check does not use up the sign-in.
  EXPECT_EQ(pending.peek(), match[1].str());

  opener_error = "no browser";
  auto second = start_desktop_login(e);
  ASSERT_FALSE(succeeded(second));
  EXPECT_EQ(second.error(), "shell.open: no browser");
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_NE(pending.peek(), match[1].str()) << "the new state replaces the old one, also when opening failed";
  EXPECT_EQ(opened[1], "https://web.example/?desktop=1&state=" + *pending.peek());
}

TEST_F(Account, DeepLinkTable) {
  // One link with the pending state before and after it. The two pending columns show when a state
  // is used up: a refusal before the match leaves S, while a matching state is gone even if the
  // service then refuses the code.
  struct Case {
    const char* name;
    std::optional<std::string> pending_before;
    std::string link;
    std::string error;  // empty: signed in
    std::optional<std::string> pending_after;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  // Query values are read as form data: a+b%2Fc becomes "a b/c", and the lone byte FF becomes
  // U+FFFD. With state=S and then state=T the pending T matches, so the last one counts. For "not
  // a URL" just the beginning of the message is given, as the check compares prefixes.
  const Case cases[] = {
      {"the link", "S", "nymra://auth?state=S&code=C", "", std::nullopt},
      {"scheme in capitals", "S", "NYMRA://auth?state=S&code=C", "", std::nullopt},
      {"another host and path", "S", "nymra://elsewhere/x?state=S&code=C", "", std::nullopt},
      {"the later state wins", "T", "nymra://auth?state=S&code=C&state=T", "", std::nullopt},
      {"form-encoded state", "a b/c", "nymra://auth?state=a+b%2Fc&code=C", "", std::nullopt},
      {"invalid UTF-8 reads as U+FFFD", "x" + fffd, "nymra://auth?state=x%FF&code=C", "", std::nullopt},
      {"no state", "S", "nymra://auth?code=C", "no state", "S"},
      {"no code", "S", "nymra://auth?state=S", "no code", "S"},
      {"empty code counts as present", "S", "nymra://auth?state=S&code=", "redeem status 400 Bad Request", std::nullopt},
      {"another scheme", "S", "https://auth?state=S&code=C", "not nymra scheme", "S"},
      {"not a URL", "S", "auth?state=S&code=C", "parse url: ", "S"},
      {"wrong state leaves the pending sign-in", "S", "nymra://auth?state=X&code=C", "state mismatch", "S"},
      {"nothing pending", std::nullopt, "nymra://auth?state=S&code=C", "no pending login", std::nullopt},
  };
  for (const auto& c : cases) {
    s->reset();
    s->control({{"op", "code"}, {"code", "C"}, {"user", {{"displayName", "Арвен"}}}});
    // Clearing succeeds on an empty keyring too, so the first row needs no special case. Without
    // it, a pair stored by an earlier row would break the check that a refused link stores
    // nothing.
    ASSERT_TRUE(succeeded(tokens.clear_session()));
    events.clear();
    // take empties the state first, so a row without pending_before really starts with nothing
    // pending.
    pending.take();
    if (c.pending_before) pending.replace(*c.pending_before);

    handle_deep_link(env(), c.link);

    EXPECT_EQ(pending.peek(), c.pending_after) << c.name;
    ASSERT_EQ(events.size(), 1u) << c.name << ": the page always hears";
    if (c.error.empty()) {
      EXPECT_EQ(events[0].first, "auth:logged-in") << c.name << " " << events[0].second.dump();
      EXPECT_EQ(events[0].second, (Json{{"user", {{"displayName", "Арвен"}}}})) << c.name;
      ASSERT_TRUE(stored()) << c.name;
      EXPECT_TRUE(stored()->access.starts_with("access-")) << c.name;
    } else {
      EXPECT_EQ(events[0].first, "auth:error") << c.name;
      EXPECT_TRUE(events[0].second["message"].get<std::string>().starts_with(c.error))
          << c.name << ": " << events[0].second["message"];
      EXPECT_FALSE(stored()) << c.name << ": nothing stored";
    }
  }
}

TEST_F(Account, AWrongLinkLeavesThePendingSignInForTheRightOne) {
  s->control({{"op", "code"}, {"code", "C"}, {"user", {{"displayName", "Арвен"}}}});
  pending.replace("S");
  // The four strays are a wrong state, an empty state, a missing code and another scheme; S must
  // outlast each of them.
  for (const char* stray : {"nymra://auth?state=X&code=C", "nymra://auth?state=&code=C", "nymra://auth?state=S",
                            "https://auth?state=S&code=C"}) {
    handle_deep_link(env(), stray);
    EXPECT_EQ(pending.peek(), "S") << stray;
  }
  events.clear();
  handle_deep_link(env(), "nymra://auth?state=S&code=C");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, "auth:logged-in") << events[0].second.dump();
  EXPECT_EQ(pending.peek(), std::nullopt) << "the right link used it up";
  // One redeem request after five links: the right link is the one that sent it.
  EXPECT_EQ(paths(), std::vector<std::string>{"POST /api/auth/desktop-exchange/redeem"}) << "no stray link reached the service";
}

TEST_F(Account, SignInFailuresAndTheirTexts) {
  // Runs one sign-in against a scripted answer and gives back the payload of its first event, or a
  // null Json when there was none. The reset inside drops the earlier requests, so afterwards
  // requests() holds this attempt's alone.
  auto attempt = [&](const nlohmann::json& answer) {
    s->reset();
    s->script("POST", "/api/auth/desktop-exchange/redeem", answer);
    events.clear();
    pending.replace("S");
    handle_deep_link(env(), "nymra://auth?state=S&code=C");
    return events.empty() ? Json() : events[0].second;
  };
  EXPECT_EQ(attempt({{"status", 200}, {"json", {{"access", "a"}, {"refresh", "r"}, {"user", nullptr}}}}), (Json{{"user", nullptr}}));
  EXPECT_EQ(stored(), (SessionTokens{"a", "r"}));
  // The successful attempt stored a pair; it is cleared so that the check after the failures shows
  // that none of them stored anything.
  ASSERT_TRUE(succeeded(tokens.clear_session()));
  EXPECT_EQ(attempt({{"status", 200}, {"json", {{"access", "a"}, {"refresh", "r"}}}}), (Json{{"message", "parse: error decoding response body"}}));
  EXPECT_EQ(attempt({{"status", 200}, {"body", R"({"access":"a","access":"b","refresh":"r","user":1})"}}),
            (Json{{"message", "parse: error decoding response body"}}));
  EXPECT_EQ(attempt({{"status", 500}}), (Json{{"message", "redeem status 500 Internal Server Error"}}));
  EXPECT_FALSE(stored());
  // The redeem request itself: a JSON body with the code and no token.
  attempt({{"status", 400}});
  auto request = s->requests().at(0);
  EXPECT_EQ(request["body"], R"({"code":"C"})");
  EXPECT_EQ(request["headers"]["content-type"], "application/json");
  EXPECT_FALSE(request["headers"].contains("authorization"));

  // The later env() call picks this address up. The message is compared by its beginning, since
  // what follows the address comes from the failed connection.
  api_base = s->closed_url();
  pending.replace("S");
  events.clear();
  handle_deep_link(env(), "nymra://auth?state=S&code=C");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].second["message"].get<std::string>().starts_with(
      "redeem request: error sending request for url (" + s->closed_url() + "/api/auth/desktop-exchange/redeem): "));

  // A failure of the page's event still ends in "auth:error" (the tokens stay stored).
  api_base.clear();
  s->reset();
  s->control({{"op", "code"}, {"code", "C"}, {"user", "x"}});
  pending.replace("S");
  events.clear();
  // The sign-in itself succeeds and the pair is saved before the page is told, so the throw costs
  // the event but not the tokens. The one event recorded is the "auth:error" that follows.
  throwing_event = "auth:logged-in";
  handle_deep_link(env(), "nymra://auth?state=S&code=C");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, "auth:error");
  EXPECT_EQ(events[0].second["message"], "internal error: the page went away");
  EXPECT_TRUE(stored());
}

TEST_F(Account, RefreshTable) {
  auto e = env();
  auto nothing = refresh_access_token(e);
  ASSERT_TRUE(succeeded(nothing));
  // With nothing stored the call succeeds with an empty optional: being signed out is not an
  // error.
  EXPECT_FALSE(nothing.value());
  EXPECT_TRUE(s->requests().empty()) << "nothing stored, nothing sent";

  const SessionTokens first = sign_in();
  auto renewed = refresh_access_token(e);
  ASSERT_TRUE(succeeded(renewed));
  ASSERT_TRUE(renewed.value());
  // The answered access token is the one now in the keyring, and the refresh token has changed
  // with it.
  EXPECT_EQ(stored()->access, *renewed.value());
  EXPECT_NE(stored()->refresh, first.refresh);
  auto request = s->requests().at(0);
  EXPECT_EQ(request["pathname"], "/api/auth/refresh");
  EXPECT_EQ(request["body"], (Json{{"refresh", first.refresh}}.dump()));
  EXPECT_FALSE(request["headers"].contains("authorization"));

  // The pair as it stands after the renewal. A 500 and an answer without a refresh token must both
  // leave it alone; the 401 further down is what removes it.
  const auto kept = stored();
  s->script("POST", "/api/auth/refresh", {{"status", 500}});
  EXPECT_EQ(refresh_access_token(e).error(), "refresh status 500 Internal Server Error");
  EXPECT_EQ(stored(), kept);
  s->script("POST", "/api/auth/refresh", {{"status", 200}, {"json", {{"access", "a"}}}});
  EXPECT_EQ(refresh_access_token(e).error(), "parse: error decoding response body");
  EXPECT_EQ(stored(), kept);
  s->script("POST", "/api/auth/refresh", {{"status", 401}});
  EXPECT_EQ(refresh_access_token(e).error(), "refresh rejected");
  EXPECT_FALSE(stored()) << "a refused refresh signs the user out";
}

TEST_F(Account, ManifestFetch) {
  auto e = env();
  EXPECT_EQ(fetch_dlc_manifest(e).error(), "no session");
  EXPECT_TRUE(s->requests().empty());

  const SessionTokens pair = sign_in();
  // Pack b has no content, so its listed digest is that of the empty string. It also carries
  // coreBundle true, while theme-forest leaves it out and is listed with false.
  set_packs({pack("theme-forest", pack_text("theme-forest", ":root{}")), {{"id", "b"}, {"title", "Б"}, {"category", "c"}, {"coreBundle", true}, {"contentBase64", ""}}});
  auto list = fetch_dlc_manifest(e);
  ASSERT_TRUE(succeeded(list));
  const std::string text = raw_json_text(list.value()).value();
  EXPECT_EQ(text, R"([{"id":"theme-forest","title":"theme-forest","category":"theme","coreBundle":false,"sha256":")" +
                      hex_lower(sha256(pack_text("theme-forest", ":root{}"))) +
                      R"("},{"id":"b","title":"Б","category":"c","coreBundle":true,"sha256":")" + hex_lower(sha256("")) + R"("}])");
  EXPECT_EQ(s->requests().at(0)["headers"]["authorization"], "Bearer " + pair.access);

  s->script("GET", "/api/dlc/manifest", {{"status", 401}});
  EXPECT_EQ(fetch_dlc_manifest(e).error(), "manifest status 401 Unauthorized");
  EXPECT_EQ(stored(), pair) << "the manifest fetch never refreshes";
  s->script("GET", "/api/dlc/manifest", {{"status", 204}});
  EXPECT_EQ(fetch_dlc_manifest(e).error(), "parse: error decoding response body");
  // The signature was made over {"packs":[]} but the text sent has a space at its end. It is
  // refused although it is the same JSON, so the signature covers the exact bytes; the next call
  // sends the signed text unchanged and passes.
  s->control({{"op", "manifest"}, {"manifest", {{"manifestJson", R"({"packs":[]} )"}, {"sig", s->control({{"op", "sign"}, {"base64", encode_base64(R"({"packs":[]})")}})["sig"]}}}});
  EXPECT_EQ(fetch_dlc_manifest(e).error(), "manifest signature: bad_signature");
  s->control({{"op", "manifest"}, {"manifest", {{"manifestJson", R"({"packs":[]})"}, {"sig", s->control({{"op", "sign"}, {"base64", encode_base64(R"({"packs":[]})")}})["sig"]}}}});
  EXPECT_EQ(raw_json_text(fetch_dlc_manifest(e).value()), "[]");
  // The answered list, the 401, the 204, the bad signature and the empty list make five. The call
  // without a session sent nothing, and control calls are not counted.
  EXPECT_EQ(s->requests().size(), 5u);
  for (const auto& r : s->requests()) EXPECT_EQ(r["pathname"], "/api/dlc/manifest");

  // e still holds the old address, so a new environment is built.
  api_base = s->untrusted_url();
  EXPECT_TRUE(fetch_dlc_manifest(env()).error().starts_with("manifest req: error sending request for url (" + s->untrusted_url()));
}

TEST_F(Account, DownloadTable) {
  const std::string css = "[data-theme=\"theme-forest\"]{--bg:#102010}";
  const std::string good = pack_text("theme-forest", css);
  const std::string good_sha = hex_lower(sha256(good));
  std::string changed = good;
  // The text ends in }"} and the third character from the end is the style sheet's own brace.
  // Flipping its lowest bit turns } (7D) into | (7C), which is still valid JSON, so the digest
  // alone can reveal the change.
  changed[changed.size() - 3] ^= 0x01;
  std::string upper = good_sha;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string theme = "theme-forest";

  struct Case {
    const char* name;
    nlohmann::json pack;
    std::string error;  // empty: installed
  };
  // The rows without a digest pass the digest check, so their errors come from the later steps.
  // Index 21 counts from 0: the brace, the quoted 16-letter name, the colon and the opening quote
  // take 0 to 20. Column 33 counts from 1 and is the 5 itself. A digest in capitals is refused
  // because the comparison is by exact text.
  const Case cases[] = {
      {"a good pack", pack(theme, good), ""},
      {"one changed byte", pack(theme, changed, good_sha), "sha256 mismatch: " + hex_lower(sha256(changed)) + " != " + good_sha},
      {"digest in capitals", pack(theme, good, upper), "sha256 mismatch: " + good_sha + " != " + upper},
      {"a byte-order mark", pack(theme, "\xEF\xBB\xBF" + good), "pack json invalid: expected value at line 1 column 1"},
      {"not UTF-8", pack(theme, "{\"theme-forest.css\":\"\xC3\x28\"}"), "pack utf8: invalid utf-8 sequence from index 21"},
      {"a value that is no string", pack(theme, R"({"x.css":"a","theme-forest.css":5})"),
       "pack json invalid: invalid type: integer `5`, expected a string at line 1 column 33"},
      {"no css of its own", pack(theme, R"({"other.css":"a"})"), "no css in pack theme-forest"},
      {"the last of two keys", pack(theme, R"({"theme-forest.css":"a","theme-forest.css":"b"})"), ""},
  };
  for (const auto& c : cases) {
    s->reset();
    // Starts the row without the file, so that its absence after a refusal shows that this row
    // wrote nothing.
    fs::remove_all(data.path() / "dlc");
    sign_in();
    set_packs({c.pack});
    auto loaded = load_dlc_theme(env(), theme);
    const fs::path file = data.path() / "dlc" / "themes" / "theme-forest.css";
    if (c.error.empty()) {
      ASSERT_TRUE(succeeded(loaded)) << c.name;
      std::ifstream in(file, std::ios::binary);
      const std::string written((std::istreambuf_iterator<char>(in)), {});
      // The command answers the same text that it wrote, so the file is read as raw bytes and
      // compared with the answer.
      EXPECT_EQ(loaded.value(), Json(written)) << c.name;
    } else {
      ASSERT_FALSE(succeeded(loaded)) << c.name;
      EXPECT_EQ(loaded.error(), c.error) << c.name;
      EXPECT_FALSE(fs::exists(file)) << c.name << ": nothing written";
    }
    // Refused packs were downloaded too: the content checks need the bytes, so both requests
    // appear in every row.
    EXPECT_EQ(paths(), (std::vector<std::string>{"GET /api/dlc/manifest", "POST /api/dlc/download/theme-forest"})) << c.name;
  }
  // The last row's pack is still being served and its file is still there, so this call writes
  // over an existing file. The answer is "b" because the later of two equal keys counts.
  EXPECT_EQ(load_dlc_theme(env(), theme).value(), Json("b")) << "the same pack again replaces its file";
}

TEST_F(Account, UnsafeOrUnknownPackIdsSendNoDownload) {
  sign_in();
  set_packs({pack("a", pack_text("a", "x"))});
  // The explicit length keeps the NUL and the b after it; a plain literal would end at "a", which
  // is a valid id.
  const std::vector<std::string> unsafe = {"",    ".",   "..",  "../a",  "a/b", "a\\b", "a:b", std::string("a\0b", 3),
                                           "a\nb", "a\x7f", "q?x", "q#x",   "q x", "q%2Fx", "a+b", "тема",
                                           "a\"b", "a<b"};
  for (const std::string& id : unsafe) {
    // The keyring still holds the pair from sign_in, so a missing session cannot be what stops the
    // request.
    s->reset();
    auto loaded = load_dlc_theme(env(), id);
    ASSERT_FALSE(succeeded(loaded));
    EXPECT_TRUE(loaded.error().starts_with("pack id is not a plain file name: ")) << loaded.error();
    EXPECT_TRUE(s->requests().empty()) << "refused before any request: " << Json(id).dump();
  }
  s->reset();
  sign_in();
  set_packs({pack("a", pack_text("a", "x"))});
  // "b" is a plain file name, so the manifest is fetched; the id is not listed there and no
  // download follows.
  EXPECT_EQ(load_dlc_theme(env(), "b").error(), "pack b not in manifest");
  EXPECT_EQ(paths(), std::vector<std::string>{"GET /api/dlc/manifest"});
}

TEST_F(Account, RefusedDownloadRefreshesOnceAndResends) {
  const std::string content = pack_text("p", "css");
  // A row scripts the download answers and, where wanted, the refresh answer. Scripted answers are
  // used first and the service's own follow, so a single 401 means that the resend succeeds.
  struct Case {
    const char* name;
    nlohmann::json download_answers;  // scripted before the service answers
    nlohmann::json refresh_answer;    // null: the service's own
    std::string error;
    bool signed_out;
    std::vector<std::string> requests;
  };
  const std::vector<std::string> refreshed = {"GET /api/dlc/manifest", "POST /api/dlc/download/p", "POST /api/auth/refresh",
                                              "POST /api/dlc/download/p"};
  // Only a 401 starts a refresh, and the download is resent once: two 401 answers end after four
  // requests instead of looping. When the refresh fails, the error is still the download's own
  // 401. A refused refresh signs the user out, while a 502 keeps the pair.
  const Case cases[] = {
      {"401, refresh, resend", {{{"status", 401}}}, nullptr, "", false, refreshed},
      {"401 and the refresh refused", {{{"status", 401}}}, {{"status", 401}}, "download status 401 Unauthorized", true,
       {"GET /api/dlc/manifest", "POST /api/dlc/download/p", "POST /api/auth/refresh"}},
      {"401 on the resend too", {{{"status", 401}}, {{"status", 401}}}, nullptr, "download status 401 Unauthorized", false, refreshed},
      {"403, no refresh", {{{"status", 403}}}, nullptr, "download status 403 Forbidden", false,
       {"GET /api/dlc/manifest", "POST /api/dlc/download/p"}},
      {"refresh fails otherwise: the first answer stands", {{{"status", 401}}}, {{"status", 502}},
       "download status 401 Unauthorized", false, {"GET /api/dlc/manifest", "POST /api/dlc/download/p", "POST /api/auth/refresh"}},
  };
  for (const auto& c : cases) {
    s->reset();
    // Signs in for each row, since one row ends signed out and the others may have changed the
    // pair.
    const SessionTokens first = sign_in();
    set_packs({pack("p", content)});
    s->script("POST", "/api/dlc/download/p", c.download_answers);
    if (!c.refresh_answer.is_null()) s->script("POST", "/api/auth/refresh", c.refresh_answer);
    auto loaded = load_dlc_theme(env(), "p");
    if (c.error.empty()) {
      ASSERT_TRUE(succeeded(loaded)) << c.name;
    } else {
      ASSERT_FALSE(succeeded(loaded)) << c.name;
      EXPECT_EQ(loaded.error(), c.error) << c.name;
    }
    EXPECT_EQ(paths(), c.requests) << c.name;
    EXPECT_EQ(!stored().has_value(), c.signed_out) << c.name;
    auto requests = s->requests();
    // Four requests mean that the download was resent: index 1 is the first try and index 3 the
    // resend, which must carry the token stored by the refresh between them.
    if (requests.size() == 4) {
      EXPECT_EQ(requests[1]["headers"]["authorization"], "Bearer " + first.access) << c.name;
      EXPECT_EQ(requests[3]["headers"]["authorization"], "Bearer " + stored()->access) << c.name << ": the new token";
      EXPECT_NE(stored()->access, first.access) << c.name;
    }
  }
}

TEST_F(Account, TwoRefusedDownloadsAtOnceLeaveAValidPair) {
  const SessionTokens pair = sign_in();
  set_packs({pack("p", pack_text("p", "one")), pack("q", pack_text("q", "two"))});
  // One 401 for each pack, so both downloads need a renewed token at about the same time.
  s->script("POST", "/api/dlc/download/p", {{"status", 401}});
  s->script("POST", "/api/dlc/download/q", {{"status", 401}});
  auto e = env();
  // launch::async forces real threads. Both use the same e, and so the same token store, which is
  // why the keyring of this fixture has a lock.
  auto p = std::async(std::launch::async, [&] { return load_dlc_theme(e, "p"); });
  auto q = std::async(std::launch::async, [&] { return load_dlc_theme(e, "q"); });
  // Both results are awaited before the checks, so the stored pair no longer changes while it is
  // compared.
  auto loaded_p = p.get();
  auto loaded_q = q.get();
  EXPECT_TRUE(succeeded(loaded_p));
  EXPECT_TRUE(succeeded(loaded_q));
  ASSERT_TRUE(stored()) << "the user stays signed in";
  EXPECT_NE(stored()->refresh, pair.refresh);
  // Comparing with the old pair is not enough: two refreshes could leave a token that the service
  // has already replaced. The service is asked which refresh tokens it still accepts.
  const auto valid = s->control({{"op", "valid"}})["refresh"];
  EXPECT_NE(std::find(valid.begin(), valid.end(), stored()->refresh), valid.end())
      << "the stored refresh token is one the service still takes";
}

// Every exchange carries a secret: a redirect to another origin is a failure, and the other
// origin's answer is never taken.
TEST_F(Account, APlainHttpServiceGetsNoRequestAndNoToken) {
  const SessionTokens pair = sign_in();
  set_packs(pack("theme-forest", pack_text("theme-forest", ":root{}")));
  // Set before the env() calls below, which all build their addresses from it.
  api_base = s->plain_url();
  const std::string refused = std::string("error sending request for url (") + s->plain_url();
  const std::string why = std::string("): ") + kNotHttpsRefusal;
  EXPECT_EQ(fetch_dlc_manifest(env()).error(), "manifest req: " + refused + "/api/dlc/manifest" + why);
  EXPECT_EQ(load_dlc_theme(env(), "theme-forest").error(), "manifest req: " + refused + "/api/dlc/manifest" + why);
  EXPECT_EQ(refresh_access_token(env()).error(), "refresh request: " + refused + "/api/auth/refresh" + why);
  pending.replace("S");
  handle_deep_link(env(), "nymra://auth?state=S&code=C");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].second["message"], "redeem request: " + refused + "/api/auth/desktop-exchange/redeem" + why);
  // load_dlc_theme already stops at the manifest, so the download request is sent directly to show
  // that it refuses plain http by itself.
  HttpClient client(env().http);
  EXPECT_EQ(send_pack_download(client, env(), "theme-forest", pair.access).error,
            refused + "/api/dlc/download/theme-forest" + why);
  EXPECT_EQ(s->requests(), nlohmann::json::array()) << "nothing reached the plain-http service";
  EXPECT_EQ(stored(), pair) << "the pair stays as it was";
}

TEST_F(Account, ASilentServiceEndsEachExchangeWithATimeOut) {
  const SessionTokens pair = sign_in();
  // The connect time-out also covers the TLS handshake, which a loaded machine can make slow:
  // only the silent handshake gets a short one; the other exchanges end through the 1 s stall.
  const auto with_limits = [&](std::chrono::milliseconds connect = std::chrono::seconds(15)) {
    AccountEnv e = env();
    e.http.limits = TransferLimits{connect, 1024, std::chrono::seconds(1)};
    return e;
  };
  // A server that never finishes the handshake, and one that takes the request and stays silent.
  api_base = s->silent_url();
  const std::string manifest = fetch_dlc_manifest(with_limits(std::chrono::milliseconds(300))).error();
  EXPECT_TRUE(manifest.starts_with("manifest req: error sending request for url (" + s->silent_url() +
                                   "/api/dlc/manifest): timed out: "))
      << manifest;
  api_base.clear();
  s->script("GET", "/api/dlc/manifest", {{{"hang", true}}});
  const std::string hung = fetch_dlc_manifest(with_limits()).error();
  EXPECT_TRUE(hung.starts_with("manifest req: error sending request for url (" + s->url() + "/api/dlc/manifest): timed out: "))
      << hung;
  // The answer promises 100 bytes, sends the 5 bytes {"acc and then stops. The request has
  // succeeded by then, so the error speaks of reading the body instead of sending.
  s->script("POST", "/api/auth/refresh", {{{"raw", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"acc"}, {"hang", true}}});
  const auto midway = refresh_access_token(with_limits());
  ASSERT_FALSE(midway);
  EXPECT_TRUE(midway.error().starts_with("refresh request: error reading response body: timed out: ")) << midway.error();
  EXPECT_EQ(stored(), pair) << "a refresh that timed out keeps the pair";
}

TEST_F(Account, ExchangesRefuseARedirectToAnotherOrigin) {
  const std::string other = s->info()["localhostUrl"];  // the same stand-in under another name
  auto moved = [&](const std::string& method, const std::string& path, int status) {
    s->script(method, path, {{"status", status}, {"location", other + path}});
  };
  auto refused = [&](const std::string& prefix, const std::string& path) {
    return prefix + "error sending request for url (" + s->url() + path + "): redirect to another origin refused";
  };

  // The sign-in: the one-time code is not re-sent, nothing is stored.
  s->control({{"op", "code"}, {"code", "C"}, {"user", "u"}});
  // By HTTP rules 307 and 308 repeat the method and the body, so following one would hand the code
  // or the token to the other origin.
  moved("POST", "/api/auth/desktop-exchange/redeem", 307);
  pending.replace("S");
  handle_deep_link(env(), "nymra://auth?state=S&code=C");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].second["message"], refused("redeem request: ", "/api/auth/desktop-exchange/redeem"));
  EXPECT_FALSE(stored());

  // The refresh: the refresh token is not re-sent, the stored pair stays.
  const SessionTokens pair = sign_in();
  moved("POST", "/api/auth/refresh", 308);
  EXPECT_EQ(refresh_access_token(env()).error(), refused("refresh request: ", "/api/auth/refresh"));
  EXPECT_EQ(stored(), pair);

  // The manifest and the download, which carry the bearer.
  set_packs({pack("p", pack_text("p", "css"))});
  moved("GET", "/api/dlc/manifest", 302);
  EXPECT_EQ(fetch_dlc_manifest(env()).error(), refused("manifest req: ", "/api/dlc/manifest"));
  moved("POST", "/api/dlc/download/p", 307);
  // The scripted 302 was used up by the call above, so this manifest request gets a normal answer
  // and the download is reached. That is why the list below has two manifest requests.
  EXPECT_EQ(load_dlc_theme(env(), "p").error(), refused("download req: ", "/api/dlc/download/p"));
  EXPECT_FALSE(fs::exists(data.path() / "dlc" / "themes" / "p.css"));

  EXPECT_EQ(paths(), (std::vector<std::string>{"POST /api/auth/desktop-exchange/redeem", "POST /api/auth/refresh",
                                                "GET /api/dlc/manifest", "GET /api/dlc/manifest",
                                                "POST /api/dlc/download/p"}))
      << "no request reached the other origin";
}

TEST_F(Account, OversizedAnswersAndTokensAreRefused) {
  // 16385 bytes, one more than a token may have.
  const std::string huge_token(kMaxTokenBytes + 1, 't');
  // Sends the header alone and then hangs. The refusal must therefore come from the announced
  // length; waiting for the body would end in a time-out with another text.
  auto announced = [](std::uint64_t length) {
    return nlohmann::json{{"raw", "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n"}, {"hang", true}};
  };
  struct Case {
    const char* name;
    nlohmann::json redeem_answer;
    std::string error;
  };
  // An answer may have 262144 bytes, so one more is refused before it is parsed. The answer with
  // the oversized token is far below that limit, gets through the reader and is refused when the
  // pair is saved.
  const Case sign_in_cases[] = {
      {"an answer over the limit", {{"status", 200}, {"body", std::string(kMaxAnswerBytes + 1, ' ')}}, "parse: response body larger than 262144 bytes"},
      {"an announced length over the limit", announced(kMaxAnswerBytes + 1), "parse: response body larger than 262144 bytes"},
      {"a token over the limit", {{"status", 200}, {"json", {{"access", huge_token}, {"refresh", "r"}, {"user", 1}}}},
       "set access: the token is longer than 16384 bytes"},
      {"a number beyond a double", {{"status", 200}, {"body", R"({"access":"a","refresh":"r","user":{"level":1e999}})"}},
       "parse: error decoding response body"},
  };
  for (const auto& c : sign_in_cases) {
    s->reset();
    s->script("POST", "/api/auth/desktop-exchange/redeem", c.redeem_answer);
    events.clear();
    pending.replace("S");
    handle_deep_link(env(), "nymra://auth?state=S&code=C");
    ASSERT_EQ(events.size(), 1u) << c.name;
    EXPECT_EQ(events[0].first, "auth:error") << c.name;
    EXPECT_EQ(events[0].second["message"], c.error) << c.name;
    EXPECT_FALSE(stored()) << c.name;
  }

  const SessionTokens pair = sign_in();
  // The access token "a" is acceptable and is saved first, so an unchanged pair shows that both
  // tokens were checked before any writing.
  s->script("POST", "/api/auth/refresh", {{"status", 200}, {"json", {{"access", "a"}, {"refresh", huge_token}}}});
  EXPECT_EQ(refresh_access_token(env()).error(), "set refresh: the token is longer than 16384 bytes");
  EXPECT_EQ(stored(), pair) << "nothing of the oversized pair is stored";

  s->script("GET", "/api/dlc/manifest", announced(kMaxAnswerBytes + 1));
  EXPECT_EQ(fetch_dlc_manifest(env()).error(), "parse: response body larger than 262144 bytes");
  set_packs({pack("p", pack_text("p", "css"))});
  // One byte over the pack limit of 4194304. The manifest before it is normal, so the error comes
  // from the download.
  s->script("POST", "/api/dlc/download/p", announced(kMaxPackBytes + 1));
  EXPECT_EQ(load_dlc_theme(env(), "p").error(), "download bytes: response body larger than 4194304 bytes");
  EXPECT_FALSE(fs::exists(data.path() / "dlc" / "themes" / "p.css"));
}

// The names in the themes folder, temporary files included.
std::set<std::string> names_in(const fs::path& folder) {
  // A set makes the comparison independent of the order in which the folder lists its entries.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST_F(Account, ThemeInstallNeverFollowsLinks) {
  const fs::path dlc = data.path() / "dlc", themes = dlc / "themes", elsewhere = data.path() / "elsewhere";
  const std::string link_refused = " is a link or not this user's own folder";
  // prepare builds the trap after the folders were emptied and before the install. It captures the
  // paths by reference and so must run inside this test.
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::string error;  // empty: installed as a regular file of its own
  };
  // A link in place of a folder is refused. A link or pipe in place of the file is replaced by a
  // regular file, and its target stays untouched; a folder of that name cannot be replaced and
  // gives the write error.
  const Case cases[] = {
      {"the themes folder is a link", [&] { fs::create_directories(dlc); fs::create_directory_symlink(elsewhere, themes); },
       "themes folder refused: " + themes.string() + link_refused},
      {"the dlc folder is a link", [&] { fs::create_directories(elsewhere / "themes"); fs::create_directory_symlink(elsewhere, dlc); },
       "themes folder refused: " + dlc.string() + link_refused},
      {"the pack's file is a link to another file",
       [&] { fs::create_directories(themes); std::ofstream(elsewhere / "victim") << "keep"; fs::create_symlink(elsewhere / "victim", themes / "p.css"); },
       ""},
      {"the pack's file is a dangling link", [&] { fs::create_directories(themes); fs::create_symlink(elsewhere / "made", themes / "p.css"); }, ""},
      {"the pack's file is a named pipe", [&] { fs::create_directories(themes); ASSERT_EQ(::mkfifo((themes / "p.css").c_str(), 0600), 0); }, ""},
      {"the pack's file is a folder", [&] { fs::create_directories(themes / "p.css"); }, "write css: Is a directory (os error 21)"},
  };
  for (const auto& c : cases) {
    s->reset();
    // remove_all takes a link away without following it, so a linked folder from the row before
    // does not drag its target along.
    fs::remove_all(dlc);
    fs::remove_all(elsewhere);
    fs::create_directories(elsewhere);
    c.prepare();
    sign_in();
    set_packs({pack("p", pack_text("p", "css"))});
    auto loaded = load_dlc_theme(env(), "p");
    if (c.error.empty()) {
      ASSERT_TRUE(succeeded(loaded)) << c.name;
      // symlink_status does not follow links, so a link that leads to a regular file would fail
      // here.
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(themes / "p.css"))) << c.name;
      EXPECT_EQ(file_text(themes / "p.css"), "css") << c.name;
    } else {
      ASSERT_FALSE(succeeded(loaded)) << c.name;
      EXPECT_EQ(loaded.error(), c.error) << c.name;
      // With dlc as the link, themes below it is a real folder, so both have to be tested. The row
      // with a folder named p.css has no link and the listing is not asked there.
      if (fs::is_symlink(themes) || fs::is_symlink(dlc)) {
        EXPECT_EQ(list_installed_dlc_themes(env()).error(), c.error) << c.name << ": the listing refuses it too";
      }
    }
    // A linked themes folder would put the file in elsewhere, a linked dlc folder in
    // elsewhere/themes, and the dangling link would create "made".
    EXPECT_FALSE(fs::exists(elsewhere / "p.css")) << c.name << ": nothing written through a link";
    EXPECT_FALSE(fs::exists(elsewhere / "themes" / "p.css")) << c.name << ": nothing written through a link";
    EXPECT_FALSE(fs::exists(elsewhere / "made")) << c.name;
    if (fs::exists(elsewhere / "victim")) {
      EXPECT_EQ(file_text(elsewhere / "victim"), "keep") << c.name;
    }
    if (c.error.empty()) {
      EXPECT_EQ(names_in(themes), std::set<std::string>{"p.css"}) << c.name << ": no temporary file is left";
    }
  }
}

TEST_F(Account, ThemeInstallRemovesWhatAKilledInstallLeftButNotALiveOnesFile) {
  const fs::path themes = data.path() / "dlc" / "themes";
  fs::create_directories(themes);
  // Both names have the writer's form: a dot, the target's name, a dot, ten letters or digits and
  // ".tmp". They belong to q and r while p is installed, so the cleaning covers the whole folder
  // and not just p's own leftovers.
  const std::string killed = ".q.css.AbCdEfGh12.tmp", live = ".r.css.Zz99Yy88Xx.tmp";
  std::ofstream(themes / killed) << "half a pack";
  const int held = ::open((themes / live).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  // A flock belongs to the opened file and not to the process, so the cleaner's own descriptor is
  // refused the lock even though this test runs in the same process.
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  std::ofstream(themes / ".notes.tmp") << "not ours";

  sign_in();
  set_packs({pack("p", pack_text("p", "css"))});
  auto loaded = load_dlc_theme(env(), "p");
  ASSERT_TRUE(succeeded(loaded));
  // The unlocked q file is gone and the locked r file stays. ".notes.tmp" stays as well: with 10
  // characters it is too short for the form, which needs at least 17.
  EXPECT_EQ(names_in(themes), (std::set<std::string>{"p.css", live, ".notes.tmp"}));
  ::close(held);
}

TEST_F(Account, InstalledListing) {
  auto e = env();
  auto empty = list_installed_dlc_themes(e);
  ASSERT_TRUE(succeeded(empty));
  EXPECT_EQ(empty.value(), Json::array());
  EXPECT_TRUE(fs::is_directory(data.path() / "dlc" / "themes")) << "the folder is created";
  // The mask leaves the nine permission bits and the special bits, and they must equal 0700.
  EXPECT_EQ(fs::status(data.path() / "dlc").permissions() & fs::perms::all, fs::perms::owner_all) << "for the user alone";

  const fs::path dir = data.path() / "dlc" / "themes";
  for (const char* name : {"a.css", "b.CSS", "c.txt", ".css"}) std::ofstream(dir / name) << "x";
  fs::create_directory(dir / "d.css");
  auto listed = list_installed_dlc_themes(e);
  ASSERT_TRUE(succeeded(listed));
  const auto ids = listed.value().get<std::set<std::string>>();
  // The suffix must match by exact case, so b.CSS is left out. What precedes it is the id, even
  // when it is empty as for ".css", and the folder d.css is listed because the name alone decides.
  EXPECT_EQ(ids, (std::set<std::string>{"a", "", "d"}));

  fs::remove_all(data.path() / "dlc");
  // A plain file now has the folder's name, so creating the folder fails and the error names that
  // step.
  std::ofstream(data.path() / "dlc") << "a file where the folder belongs";
  EXPECT_TRUE(list_installed_dlc_themes(e).error().starts_with("mkdir dlc: "));
}

}  // namespace
}  // namespace nymra
