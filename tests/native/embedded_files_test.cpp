/*
 * Checks how a request becomes a served file: the URI is cut down to its path, the path is decoded
 * and matched to a key of the file table, and the file found is decompressed and given a content
 * type. The rules are tried on a small table in memory, so they do not depend on the real pages;
 * the last two tests walk the table embedded in the program. A path that matches nothing ends at
 * the landing page, so a miss shows in the key that was found and not in an error.
 */
#include <gtest/gtest.h>
#include "result_assert.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <vector>

#include "context/request_resolver.hpp"
#include "test_support.hpp"

using namespace nymra;

namespace {

// Built once and shared by the tests, so the entries that resolve_request points to stay valid. It
// holds both a page "/wizard.html" and a folder "/wizard/", while "/docs" exists only as a folder
// with an index.
const fakes::MemoryFileTable& fixture() {
  static fakes::MemoryFileTable table({
      {"/index.html", "landing"},
      {"/play.html", "sheet"},
      {"/wizard.html", "wizard"},
      {"/wizard/main.js", "wizard main"},
      {"/docs/index.html", "docs index"},
      {"/сказка.html", "tale"},
      {"/a b.css", "spaced"},
  });
  return table;
}

std::string resolved(std::string_view path) {
  const EmbeddedFile* file = resolve_request(fixture(), path);
  return file ? std::string(file->key) : "<none>";
}

}  // namespace

TEST(EmbeddedFiles, RequestResolution) {
  // A path may leave out ".html" or name a folder by its index. "/play/" first loses its one
  // trailing "/" and then finds "/play.html"; "/docs" has no page of its own name and finds
  // "/docs/index.html".
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/play", "/play.html"},
      {"/play/", "/play.html"},
      {"/play.html", "/play.html"},
      {"/wizard", "/wizard.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/wizard/main.js", "/wizard/main.js"},
      {"/missing.js", "/index.html"},
      {"/Play.html", "/index.html"},           // keys are case-sensitive
      {"/play%2Ehtml", "/play.html"},          // an escaped dot is decoded first
      {"/play%2ehtml", "/play.html"},
      {"/%D1%81%D0%BA%D0%B0%D0%B7%D0%BA%D0%B0", "/сказка.html"},
      {"/a%20b.css", "/a b.css"},
      {"play.html", "/play.html"},             // no leading "/"
      {"/play.html//", "/index.html"},         // only one trailing "/" is removed
      {"/play%2F", "/index.html"},             // an escaped "/" is not a trailing "/"
  };
  for (const auto& [path, key] : cases) EXPECT_EQ(resolved(path), key) << "request " << path;
}

TEST(EmbeddedFiles, HostileRequestsEndAtTheLandingPage) {
  // Dot segments are not resolved: "/wizard/../play.html" misses although "/play.html" exists. Nor
  // does a NUL end the name, or "/play.html%00.js" and "/play%00" would find the play page.
  for (std::string_view path : {"/../play.html", "/..%2Fplay.html", "/wizard/../play.html", "/%2e%2e/%2e%2e/etc/passwd",
                                "/play.html%00.js", "/%00", "/play%00", "/%ZZ", "/%", "/%C3%28", "/%FF%FE",
                                "//etc/passwd"}) {
    EXPECT_EQ(resolved(path), "/index.html") << "request " << path;
  }
}

TEST(EmbeddedFiles, PercentDecoding) {
  EXPECT_EQ(percent_decode_path("/a%2Fb"), "/a/b");
  EXPECT_EQ(percent_decode_path("/%zz%4"), "/%zz%4");  // malformed escapes stay as written
  // The length keeps the NUL in the expected text; without it the literal would end after "/".
  EXPECT_EQ(percent_decode_path("/%00"), std::string("/\0", 2));
  // C3 opens a two-byte sequence and 28 cannot continue it, so only C3 is replaced and the "("
  // survives.
  EXPECT_EQ(percent_decode_path("/%C3%28"), "/\xEF\xBF\xBD(");  // invalid UTF-8 becomes U+FFFD
  EXPECT_EQ(percent_decode_path("/%D0%B0"), "/а");
}

TEST(EmbeddedFiles, RequestPathOfUri) {
  // The path ends at the first "?" or "#" and is not decoded yet. "%3F" therefore stays part of
  // the name and is not taken for the start of a query.
  EXPECT_EQ(request_path_of("nymra-app://app.localhost/wizard?mode=create#x"), "/wizard");
  EXPECT_EQ(request_path_of("nymra-app://app.localhost"), "");
  EXPECT_EQ(request_path_of("nymra-app://app.localhost/"), "/");
  EXPECT_EQ(request_path_of("nymra-app://app.localhost/a%3Fb?c"), "/a%3Fb");
}

TEST(EmbeddedFiles, ContentTypes) {
  // The last extension decides, so "Dice.js.map" is JSON and not a script. A key without an
  // extension counts as a page, and an unknown extension as plain bytes.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/play.html", "text/html"},          {"/play", "text/html"},
      {"/app.js", "text/javascript"},       {"/spec_render.mjs", "text/javascript"},
      {"/styles.css", "text/css"},          {"/themes/THEMES.json", "application/json"},
      {"/icons/icon-192.png", "image/png"}, {"/vendor/dice-box/assets/themes/default/specular.jpg", "image/jpeg"},
      {"/vendor/dice-box/assets/ammo/ammo.wasm.wasm", "application/wasm"},
      {"/vendor/dice-box/Dice.js.map", "application/json"},
      {"/file.unknownext", "application/octet-stream"},
  };
  for (const auto& [key, type] : cases) EXPECT_EQ(content_type_for(key), type) << key;
}

TEST(EmbeddedFiles, ServeDecompressesTheResolvedFile) {
  auto served = serve_request(fixture(), "/wizard?ignored");
  ASSERT_TRUE(succeeded(served));
  auto page = serve_request(fixture(), "/wizard");
  ASSERT_TRUE(succeeded(page));
  EXPECT_EQ(page.value().body, "wizard");
  EXPECT_EQ(page.value().content_type, "text/html");
  // With no landing page to fall back on, a miss becomes a failure.
  fakes::MemoryFileTable no_landing(std::map<std::string, std::string>{{"/play.html", "sheet"}});
  EXPECT_FALSE(succeeded(serve_request(no_landing, "/nothing")));
}

// Of the dice kit, only what the pages load is embedded: the module the tray imports, every
// script it and its worlds import in turn (each by a "./name.js" in its text), the assets and
// the licence. Its source maps and unminified copies were half of the program's files.
TEST(EmbeddedFiles, OfTheDiceKitOnlyWhatThePagesLoad) {
  const FileTable& table = embedded_file_table();
  const std::string prefix = "/vendor/dice-box/";
  // A walk over the imports: scripts holds every name found so far, pending those whose text is
  // still to be read.
  std::set<std::string> scripts{"dice-box.es.min.js"};  // dice_tray.js imports it
  std::vector<std::string> pending(scripts.begin(), scripts.end());
  const std::regex imported(R"re(["']\./([A-Za-z.]+\.js)["'])re");
  while (!pending.empty()) {
    const std::string name = pending.back();
    pending.pop_back();
    const EmbeddedFile* file = table.find(prefix + name);
    ASSERT_NE(file, nullptr) << name << " is loaded but not embedded";
    const std::string text = brotli_decompress(file->data, file->size, file->original_size).value();
    for (std::sregex_iterator it(text.begin(), text.end(), imported), end; it != end; ++it) {
      // Only a name seen for the first time is queued, so scripts that import each other do not
      // keep the loop going.
      if (scripts.insert((*it)[1]).second) pending.push_back((*it)[1]);
    }
  }
  EXPECT_TRUE(scripts.contains("Dice.min.js") && scripts.contains("world.offscreen.min.js"))
      << "the module's worlds and their dice are found by their imports";
  std::vector<std::string> unloaded;
  for (const EmbeddedFile& file : table.files()) {
    const std::string key(file.key);
    // Assets and the licence are not imported by name, so they are excused here; any other key of
    // the kit must have been reached by the walk.
    if (!key.starts_with(prefix) || key.starts_with(prefix + "assets/") || key == prefix + "LICENSE") continue;
    if (!scripts.contains(key.substr(prefix.size()))) unloaded.push_back(key);
  }
  EXPECT_EQ(unloaded, std::vector<std::string>{}) << "embedded, and loaded by nothing";
}

// The generated table: every key is found by the perfect hash, near misses are not, and
// each entry decompresses to the file it was made from.
TEST(EmbeddedFiles, GeneratedTableMatchesItsSources) {
  namespace fs = std::filesystem;
  const FileTable& table = embedded_file_table();
  const fs::path source = NYMRA_SOURCE_DIR;
  ASSERT_NE(table.find("/index.html"), nullptr);
  ASSERT_NE(table.find("/play.html"), nullptr);
  for (const char* kit : {"/vendor/dice-box/dice-box.es.min.js", "/vendor/dice-box/world.onscreen.min.js",
                          "/vendor/dice-box/assets/ammo/ammo.wasm.wasm", "/vendor/dice-box/LICENSE",
                          "/vendor/dice-box/assets/themes/default/theme.config.json"}) {
    EXPECT_NE(table.find(kit), nullptr) << kit;
  }
  for (const EmbeddedFile& file : table.files()) {
    // Compares addresses: the lookup must return this very entry, not another with the same
    // content.
    EXPECT_EQ(table.find(file.key), &file) << file.key;
    // A perfect hash gives an unknown text a slot as well, so these near misses pass only if the
    // lookup also compares the key.
    EXPECT_EQ(table.find(std::string(file.key) + "x"), nullptr);
    EXPECT_EQ(table.find(std::string(file.key).substr(1)), nullptr);
    // The kit's files are checked for their lookup only, not against the public folder.
    if (file.key.starts_with("/vendor/")) continue;
    // The key's leading "/" has to go, since joining an absolute path would discard the source
    // folder. A file that cannot be opened reads as empty and so differs from any entry with
    // content.
    std::ifstream in(source / "public" / std::string(file.key.substr(1)), std::ios::binary);
    std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto body = brotli_decompress(file.data, file.size, file.original_size);
    ASSERT_TRUE(succeeded(body)) << file.key;
    EXPECT_EQ(body.value(), expected) << file.key;
  }
  EXPECT_EQ(table.find(""), nullptr);
  EXPECT_EQ(table.find("/PLAY.HTML"), nullptr);
}
