/*
 * Builds the application context and checks its values against what they must agree with: files of
 * the source tree, the project's version, the functions that make the policy and the bridge
 * script, and one another. The files are read through NYMRA_SOURCE_DIR, so the tests need the
 * source tree when they run. The icon tests judge raw RGBA bytes by colour text and contrast
 * ratio, while the scope and policy tests call their functions directly. The tests share no state
 * and may run in any order.
 */
#include <gtest/gtest.h>
#include "result_assert.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/app_identifier.hpp"
#include "context/app_context.hpp"
#include "context/bridge_script.hpp"
#include "context/capabilities.hpp"
#include "context/content_policy.hpp"
#include "context/window_icon.hpp"
#include "test_support.hpp"

using namespace nymra;
namespace fs = std::filesystem;

namespace {

std::string read_source_file(const std::string& relative) {
  std::ifstream in(fs::path(NYMRA_SOURCE_DIR) / relative, std::ios::binary);
  // A fatal assertion cannot be used in a function that returns a value, so an unreadable file
  // records a failure here and the caller goes on with an empty text.
  EXPECT_TRUE(in) << "cannot read " << relative;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// "#rrggbb" of a pixel's colour.
std::string hex_colour(const std::uint8_t* rgb) {
  // Seven characters and the terminating null. Two digits are padded per channel, so 10 gives
  // "0a", and the letters are lower case, which matters because the result is compared as text.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
  return text;
}

// The contrast ratio of two colours as the web's accessibility guidelines define it.
double contrast(const std::uint8_t* a, const std::uint8_t* b) {
  auto luminance = [](const std::uint8_t* rgb) {
    auto linear = [](std::uint8_t v) {
      // Undoes the sRGB curve, which is a straight line near black and a power above it: 10
      // (0.039) takes the first branch, 11 (0.043) the second.
      const double c = v / 255.0;
      return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(rgb[0]) + 0.7152 * linear(rgb[1]) + 0.0722 * linear(rgb[2]);
  };
  const double la = luminance(a), lb = luminance(b);
  // Taking the larger over the smaller makes the order of the arguments irrelevant. The 0.05 keeps
  // black from dividing by zero: white against black gives 1.05 / 0.05 = 21, equal colours give 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

// The context's values hang together with the rest of the program: the folders, the front
// end, the desktop entry, the policy, the bridge.
TEST(AppContext, ValuesAgreeWithWhatTheyName) {
  AppContext c = build_context(fakes::empty_table());
  EXPECT_EQ(c.identifier, kAppIdentifier) << "the identifier of the data folder, keyring and single instance";
  EXPECT_EQ(c.window.title, c.product_name);
  EXPECT_EQ(c.grants.window_label, c.window.label) << "refusals name the program's window";
  // relative_path drops a leading slash; joined with an absolute path, the source folder would be
  // discarded.
  EXPECT_TRUE(fs::is_regular_file(fs::path(NYMRA_SOURCE_DIR) / "public" / fs::path(c.window.page).relative_path()))
      << "the window opens a page of the front end: " << c.window.page;
  EXPECT_GT(c.window.min_width, 0);
  EXPECT_GT(c.window.min_height, 0);
  EXPECT_LE(c.window.min_width, c.window.width) << "the window opens at least at its smallest size";
  EXPECT_LE(c.window.min_height, c.window.height);
  const std::string entry = read_source_file("packaging/linux/nymra.desktop");
  // With no schemes the loop below would pass without checking anything.
  ASSERT_FALSE(c.deep_link_schemes.empty());
  for (const auto& scheme : c.deep_link_schemes) {
    // The closing semicolon keeps a scheme from matching as the mere beginning of a longer one in
    // the entry.
    EXPECT_NE(entry.find("x-scheme-handler/" + scheme + ";"), std::string::npos)
        << "the desktop entry registers the scheme " << scheme;
  }
  EXPECT_EQ(c.updater.endpoint, c.api_base_url + "/api/update/manifest.json");
  EXPECT_EQ(c.content_security_policy, window_content_policy());
  EXPECT_EQ(c.bridge_script, page_bridge_script());
}

// The program's version is the project's (CMakeLists.txt), a semantic version.
TEST(AppContext, VersionIsTheProjectVersion) {
  const PackageInfo package = build_context(fakes::empty_table()).package;
  EXPECT_EQ(package.version, NYMRA_PROJECT_VERSION);
  const auto parsed = parse_semver(package.version);
  ASSERT_TRUE(parsed.has_value()) << package.version << " is not a semantic version";
  EXPECT_EQ(compare(package.semver, *parsed), std::weak_ordering::equivalent);
  EXPECT_EQ(package.semver.text(), package.version);
}

TEST(AppContext, TakesTheGivenSettings) {
  // The values are given by position. The first address must end up in the updater's endpoint and
  // the second in the URL scope, so their different ports reveal a swap.
  const Settings settings{"https://127.0.0.1:4443", "https://127.0.0.1:4444", "a2V5", "bWFuaWZlc3Q=", "Testers",
                          "/tmp/ca.pem", {}};
  AppContext c = build_context(fakes::empty_table(), settings);
  EXPECT_EQ(c.updater.endpoint, "https://127.0.0.1:4443/api/update/manifest.json");
  EXPECT_EQ(c.updater.pubkey, "a2V5");
  EXPECT_EQ(c.dlc_manifest_key, "bWFuaWZlc3Q=");
  EXPECT_EQ(c.package.authors, "Testers");
  EXPECT_EQ(c.trust_file, "/tmp/ca.pem");
  EXPECT_EQ(c.grants.url_scopes, std::vector<std::string>{"https://127.0.0.1:4444/**"});
  EXPECT_TRUE(compiled_settings().trust_file.empty()) << "the program trusts the system's store";
}

// A light letter on the dark red of the web application's theme colour.
TEST(AppContext, WindowIconIsALightLetterOnTheThemeColour) {
  const WindowIcon icon = build_context(fakes::empty_table()).window_icon;
  // Fatal, because the pixel reads below index the buffer without a bounds check.
  ASSERT_EQ(icon.rgba.size(), static_cast<std::size_t>(icon.width) * icon.height * 4);
  auto pixel = [&](int x, int y) { return &icon.rgba[(y * icon.width + x) * 4]; };
  for (int i = 0; i < icon.width * icon.height; ++i) EXPECT_EQ(icon.rgba[i * 4 + 3], 0xFF) << "opaque";
  const auto manifest = nlohmann::json::parse(read_source_file("public/manifest.json"));
  const std::uint8_t* corner = pixel(0, 0);
  EXPECT_EQ(hex_colour(corner), manifest.at("theme_color").get<std::string>());
  const std::uint8_t* stem = pixel(10, 16);  // inside the left stem
  EXPECT_GE(contrast(stem, corner), 7.0) << hex_colour(stem) << " on " << hex_colour(corner);
  const std::uint8_t* middle = pixel(16, 16);  // on the diagonal
  EXPECT_GE(contrast(middle, corner), 3.0) << hex_colour(middle) << " on " << hex_colour(corner);
}

TEST(AppContext, DesktopIconsAreTheWindowIconDrawnLarger) {
  const WindowIcon small = make_window_icon();
  EXPECT_EQ(draw_icon(small.width).rgba, small.rgba);
  auto at = [&small](const WindowIcon& icon, double x, double y) {  // on the small icon's grid
    // Maps a point of the small grid onto the larger icon. If the small icon is 32 wide and the
    // large one 48, the scale is 1.5 and x = 10.5 lands on column 15. The half aims at the middle
    // of the enlarged pixel instead of its left edge.
    const double scale = static_cast<double>(icon.width) / small.width;
    const std::uint8_t* p = &icon.rgba[(static_cast<int>(y * scale) * icon.width + static_cast<int>(x * scale)) * 4];
    return std::vector<int>(p, p + 4);
  };
  for (int size : {48, 256}) {
    const WindowIcon icon = draw_icon(size);
    ASSERT_EQ(icon.rgba.size(), static_cast<std::size_t>(size) * size * 4);
    EXPECT_EQ(at(icon, 0, 0), at(small, 0, 0)) << size;
    EXPECT_EQ(at(icon, 10.5, 16), at(small, 10, 16)) << size;
  }
}

TEST(Capabilities, UrlScopeGlob) {
  EXPECT_TRUE(glob_match("https://nymra.app/**", "https://nymra.app/"));
  EXPECT_TRUE(glob_match("https://nymra.app/**", "https://nymra.app/a/b?c"));
  // "**" may match nothing, but the slash before it must be present; that slash also keeps out
  // longer host names. A single "*" stops at the next slash.
  EXPECT_FALSE(glob_match("https://nymra.app/**", "https://nymra.app"));
  EXPECT_FALSE(glob_match("https://nymra.app/**", "https://nymra.apple.com/"));
  EXPECT_TRUE(glob_match("a/*/c", "a/b/c"));
  EXPECT_FALSE(glob_match("a/*/c", "a/b/x/c"));
  const WindowGrants grants = main_window_grants("https://nymra.app");
  const std::string inside = "HTTPS://NYMRA.APP/help", outside = "https://nymra.app.evil/";
  EXPECT_TRUE(succeeded(check_url_scope(grants, "plugin:opener|open_url", &inside)));
  EXPECT_FALSE(succeeded(check_url_scope(grants, "plugin:opener|open_url", &outside)));
  // A call that brings no URL at all is refused too.
  EXPECT_FALSE(succeeded(check_url_scope(grants, "plugin:opener|open_url", nullptr)));
  EXPECT_EQ(not_granted(grants, "plugin:window|set_title").text,
            "plugin:window|set_title not allowed on window \"" + grants.window_label + "\": the command is not granted");
}

// The window's pages reach their own origin only: no host, wildcard or scheme of the network,
// no inline script and no eval (WebAssembly aside).
TEST(AppContext, ContentPolicyNamesNoOtherOrigin) {
  const std::string policy(window_content_policy());
  // These are searched as plain substrings. "http" covers https as well, and the opening quote of
  // 'unsafe-eval' keeps 'wasm-unsafe-eval' from matching. Inline code is refused here for scripts,
  // not for other directives.
  for (const char* refused : {"http", "ws:", "wss:", "*", "'unsafe-eval'", "script-src 'self' 'unsafe-inline'"}) {
    EXPECT_EQ(policy.find(refused), std::string::npos) << refused << " in " << policy;
  }
  // The closing semicolon pins the whole directive, so a source added after those listed fails the
  // test.
  for (const char* needed : {"default-src 'self';", "script-src 'self' 'wasm-unsafe-eval';", "object-src 'none';",
                             "base-uri 'none';"}) {
    EXPECT_NE(policy.find(needed), std::string::npos) << needed << " missing from " << policy;
  }
}
