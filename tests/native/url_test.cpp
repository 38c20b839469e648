// The URL's written form reads back as the same URL: a table of the forms that once changed
// their host or were refused when read again, and the same property over many generated
// texts built from the characters that delimit a URL's parts; and which texts are https URLs.
#include <gtest/gtest.h>
#include "result_assert.hpp"

#include <random>

#include "base/url.hpp"

using namespace nymra;

namespace {

// Writes the URL and reads the text again: the same parts and the same text.
void expect_written_form_reads_back(std::string_view input, const Url& url) {
  const std::string written = url.text();
  auto again = Url::parse(written);
  ASSERT_TRUE(succeeded(again)) << input << " -> " << written;
  const Url& back = again.value();
  EXPECT_EQ(back.text(), written) << input;
  EXPECT_EQ(back.scheme(), url.scheme()) << input;
  EXPECT_EQ(back.has_authority(), url.has_authority()) << input;
  EXPECT_EQ(back.userinfo(), url.userinfo()) << input;
  EXPECT_EQ(back.host(), url.host()) << input;
  EXPECT_EQ(back.port(), url.port()) << input;
  EXPECT_EQ(back.path(), url.path()) << input;
  EXPECT_EQ(back.query(), url.query()) << input;
  EXPECT_EQ(back.fragment(), url.fragment()) << input;
}

}  // namespace

TEST(UrlNormalForm, TrickyUrlsAreWrittenSoThatTheyReadBackAlike) {
  struct Case {
    std::string_view input;
    std::string_view text;  // the written form; empty: refused
    std::string_view host = {};
    std::string_view path = {};
  } cases[] = {
      // A ":" may not stay in a name: the written form would read back with another host
      // and a port, or be refused.
      {"nymra://a:b:/x", ""},
      {"nymra://a:1:/x", ""},
      {"http://a:b:80/", ""},
      {"nymra://a[b]/", ""},
      // A bracketed IPv6 literal keeps its colons.
      {"http://[::1]:8080/x", "http://[::1]:8080/x", "[::1]", "/x"},
      {"HTTP://[FE80::1]/", "http://[fe80::1]/", "[fe80::1]", "/"},
      {"nymra://[::1]", "nymra://[::1]", "[::1]", ""},
      {"http://[::1/", ""},
      {"http://[::1]x/", ""},
      {"http://[g::1]/", ""},
      // A path that begins with "//" without an authority is written with "/." before it.
      {"nymra:/.//x", "nymra:/.//x", "", "//x"},
      {"nymra:/..//x", "nymra:/.//x", "", "//x"},
      {"nymra:/a/..//x", "nymra:/.//x", "", "//x"},
      // After "//" the further slashes of a non-special URL are its path.
      {"nymra:////x", "nymra:////x", "", "//x"},
      {"nymra://h//x", "nymra://h//x", "h", "//x"},
      {"https:////h//x", "https://h//x", "h", "//x"},
      // "file:" has a host only after exactly "//".
      {"file:///:4430", "file:///:4430", "", "/:4430"},
      {"file:@\\:4430", "file:///@/:4430", "", "/@/:4430"},
      {"file:/x", "file:///x", "", "/x"},
      {"file:x", "file:///x", "", "/x"},
      {"file://h/x", "file://h/x", "h", "/x"},
      // Ports: leading zeros, the default, an empty port.
      {"http://h:0080/", "http://h/", "h", "/"},
      {"http://h:08080/", "http://h:8080/", "h", "/"},
      {"nymra://h:000/", "nymra://h:0/", "h", "/"},
      {"nymra://h:/", "nymra://h/", "h", "/"},
      {"http://h:000065535/", "http://h:65535/", "h", "/"},
      {"http://h:065536/", ""},
  };
  for (const Case& c : cases) {
    auto url = Url::parse(c.input);
    if (c.text.empty()) {
      EXPECT_FALSE(succeeded(url)) << c.input << " -> " << url.value().text();
      continue;
    }
    ASSERT_TRUE(succeeded(url)) << c.input;
    EXPECT_EQ(url.value().text(), c.text) << c.input;
    EXPECT_EQ(url.value().host(), c.host) << c.input;
    EXPECT_EQ(url.value().path(), c.path) << c.input;
    expect_written_form_reads_back(c.input, url.value());
  }
}

TEST(UrlNormalForm, EveryAcceptedTextIsWrittenSoThatItReadsBackAlike) {
  // Texts built from schemes, delimiters, dot segments, escapes and odd bytes; a fixed seed,
  // so a failure names a text that fails again.
  static const std::string_view kSchemes[] = {"nymra:", "NYMRA:", "http:", "https:", "file:", "x-y.z+1:"};
  static const std::string_view kPieces[] = {
      "/",  "//", "\\", ":",  "@",  "?",  "#",  "[",  "]",   ".",    "..",   "%2e", "%2E", "%",  "%zz",
      "a",  "H",  "1",  "80", "0",  " ",  "\t", "\n", "\"",  "<",    "`",    "{",   "|",   "^",  "'",
      "&",  "=",  "+",  "é",  "\x7f", "\xff", "::1", "[::1]", ":443", "user:pw@", "/./", "/../",
  };
  std::mt19937 random(20260101);
  int accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text(kSchemes[random() % std::size(kSchemes)]);
    const int pieces = static_cast<int>(random() % 12);
    for (int i = 0; i < pieces; ++i) text += kPieces[random() % std::size(kPieces)];
    auto url = Url::parse(text);
    if (!url) continue;
    ++accepted;
    expect_written_form_reads_back(text, url.value());
    if (::testing::Test::HasFailure()) break;  // one failing text is enough to read
  }
  EXPECT_GT(accepted, 5000);  // the generator must reach the parser's accepting paths
}

// Secrets and updates travel only over what is_https_url takes.
TEST(UrlHttps, OnlyAnAbsoluteHttpsUrlWithAHostIsHttps) {
  struct Case {
    std::string_view text;
    bool https;
  } cases[] = {
      {"https://api.example.test/x", true},
      {"HTTPS://api.example.test", true},  // the scheme reads in lower case
      {"https://127.0.0.1:8443/path?q=1", true},
      {"http://api.example.test", false},
      {"nymra://auth?state=s", false},
      {"https://", false},      // no host
      {"https:", false},        // no host
      {"/api/auth", false},     // not absolute
      {"not a url", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_https_url(c.text), c.https) << "\"" << c.text << "\"";
}
