#include <gtest/gtest.h>
#include "result_assert.hpp"

#include "context/app_context.hpp"
#include "context/capabilities.hpp"
#include "context/content_policy.hpp"
#include "context/window_icon.hpp"
#include "test_support.hpp"

using namespace nymra;

TEST(AppContext, CompiledInValues) {
  AppContext c = build_context(fakes::empty_table());
  EXPECT_EQ(c.identifier, "nymra-desktop");
  EXPECT_EQ(c.window.label, "main");
  EXPECT_EQ(c.window.page, "/play.html");
  EXPECT_EQ(c.window.title, "Nymra");
  EXPECT_EQ(std::make_pair(c.window.width, c.window.height), std::make_pair(1280, 800));
  EXPECT_EQ(std::make_pair(c.window.min_width, c.window.min_height), std::make_pair(1024, 700));
  EXPECT_EQ(c.deep_link_schemes, std::vector<std::string>{"nymra"});
  EXPECT_EQ(c.updater.endpoint, c.api_base_url + "/api/update/manifest.json");
  EXPECT_EQ(c.content_security_policy, window_content_policy());
  EXPECT_EQ(c.package.semver.minor, 3);
  EXPECT_NE(c.bridge_script.find("__NYMRA__"), std::string::npos);
}

TEST(AppContext, TakesTheGivenSettings) {
  const Settings settings{"https://127.0.0.1:4443", "https://127.0.0.1:4444", "a2V5", "bWFuaWZlc3Q=", "Testers",
                          "/tmp/ca.pem"};
  AppContext c = build_context(fakes::empty_table(), settings);
  EXPECT_EQ(c.updater.endpoint, "https://127.0.0.1:4443/api/update/manifest.json");
  EXPECT_EQ(c.updater.pubkey, "a2V5");
  EXPECT_EQ(c.dlc_manifest_key, "bWFuaWZlc3Q=");
  EXPECT_EQ(c.package.authors, "Testers");
  EXPECT_EQ(c.trust_file, "/tmp/ca.pem");
  ASSERT_NE(c.grants.find("plugin:opener|open_url"), nullptr);
  EXPECT_EQ(c.grants.find("plugin:opener|open_url")->url_scopes[0], "https://127.0.0.1:4444/**");
  EXPECT_TRUE(compiled_settings().trust_file.empty()) << "the program trusts the system's store";
}

TEST(AppContext, WindowIconIsACreamLetterOnDarkRed) {
  const WindowIcon icon = build_context(fakes::empty_table()).window_icon;
  ASSERT_EQ(icon.rgba.size(), 4096u);
  auto pixel = [&](int x, int y) { return &icon.rgba[(y * 32 + x) * 4]; };
  for (int i = 0; i < 32 * 32; ++i) EXPECT_EQ(icon.rgba[i * 4 + 3], 0xFF);
  const std::uint8_t* corner = pixel(0, 0);
  EXPECT_EQ(std::vector<int>(corner, corner + 3), (std::vector<int>{0x7A, 0x2C, 0x2C}));
  const std::uint8_t* stem = pixel(10, 16);  // inside the left stem
  EXPECT_EQ(std::vector<int>(stem, stem + 3), (std::vector<int>{0xFF, 0xFC, 0xE7}));
  const std::uint8_t* middle = pixel(16, 16);  // on the diagonal
  EXPECT_GT(middle[1], 0xC0);
}

TEST(AppContext, DesktopIconsAreTheWindowIconDrawnLarger) {
  EXPECT_EQ(draw_icon(32).rgba, make_window_icon().rgba);
  for (int size : {48, 256}) {
    const WindowIcon icon = draw_icon(size);
    ASSERT_EQ(icon.rgba.size(), static_cast<std::size_t>(size) * size * 4);
    auto pixel = [&](double x, double y) {  // on the 32 x 32 design grid
      const std::uint8_t* p = &icon.rgba[(static_cast<int>(y * size / 32) * size + static_cast<int>(x * size / 32)) * 4];
      return std::vector<int>(p, p + 4);
    };
    EXPECT_EQ(pixel(0, 0), (std::vector<int>{0x7A, 0x2C, 0x2C, 0xFF})) << size;
    EXPECT_EQ(pixel(10.5, 16), (std::vector<int>{0xFF, 0xFC, 0xE7, 0xFF})) << size;
  }
}

TEST(Capabilities, UrlScopeGlob) {
  EXPECT_TRUE(glob_match("https://nymra.app/**", "https://nymra.app/"));
  EXPECT_TRUE(glob_match("https://nymra.app/**", "https://nymra.app/a/b?c"));
  EXPECT_FALSE(glob_match("https://nymra.app/**", "https://nymra.app"));
  EXPECT_FALSE(glob_match("https://nymra.app/**", "https://nymra.apple.com/"));
  EXPECT_TRUE(glob_match("a/*/c", "a/b/c"));
  EXPECT_FALSE(glob_match("a/*/c", "a/b/x/c"));
  const CapabilityGrants grants = main_window_grants("https://nymra.app");
  const std::string inside = "HTTPS://NYMRA.APP/help", outside = "https://nymra.app.evil/";
  EXPECT_TRUE(succeeded(check_grant(grants, "plugin:opener|open_url", &inside)));
  EXPECT_FALSE(check_grant(grants, "plugin:opener|open_url", &outside));
  EXPECT_FALSE(check_grant(grants, "plugin:opener|open_url", nullptr));
  EXPECT_TRUE(succeeded(check_grant(grants, "plugin:process|restart", nullptr)));
  EXPECT_FALSE(check_grant(grants, "plugin:window|set_title", nullptr));
}

// The window's pages reach their own origin only: no host, wildcard or scheme of the network,
// no inline script and no eval (WebAssembly aside).
TEST(AppContext, ContentPolicyNamesNoOtherOrigin) {
  const std::string policy(window_content_policy());
  for (const char* refused : {"http", "ws:", "wss:", "*", "'unsafe-eval'", "script-src 'self' 'unsafe-inline'"}) {
    EXPECT_EQ(policy.find(refused), std::string::npos) << refused << " in " << policy;
  }
  for (const char* needed : {"default-src 'self';", "script-src 'self' 'wasm-unsafe-eval';", "object-src 'none';",
                             "base-uri 'none';"}) {
    EXPECT_NE(policy.find(needed), std::string::npos) << needed << " missing from " << policy;
  }
}
