/*
 * Checks the version reader and the newer-than comparison. The first test fixes which spellings
 * are accepted and that text() gives them back unchanged; the second relies on that reader to
 * build pairs and checks their order both ways.
 */
#include <gtest/gtest.h>

#include "base/semver.hpp"

using namespace nymra;

TEST(Semver, ReadsVersionsStrictly) {
  // The first number of the sixth text is 2^64 - 1, the largest a 64-bit field holds. "0A" may
  // start with a zero because it is not purely numeric.
  for (const char* good : {"0.3.0", "0.10.0", "1.2.3-rc.1", "1.0.0-alpha-1.0+build.7", "1.0.0+20261217",
                           "18446744073709551615.0.0", "1.0.0-0A.is.legal"}) {
    auto v = parse_semver(good);
    ASSERT_TRUE(v) << good;
    EXPECT_EQ(v->text(), good);
  }
  // "1.2.3-01" fails as a numeric identifier with a leading zero, and 18446744073709551616 is one
  // past the 64-bit range.
  for (const char* bad : {"", "1", "1.2", "1.2.3.4", "v1.2.3", "01.2.3", "1.02.3", "1.2.03", " 1.2.3", "1.2.3 ",
                          "1.2.3-", "1.2.3-01", "1.2.3-a..b", "1.2.3+", "1.2.3+a_b", "1.2.3-é", "-1.2.3", "1.2.x",
                          "18446744073709551616.0.0", "1.2.3\n"}) {
    EXPECT_FALSE(parse_semver(bad)) << '"' << bad << '"';
  }
}

TEST(Semver, OrdersByPrecedenceNotByText) {
  // Each version is older than the next one.
  const char* ascending[] = {"0.9.0",        "0.10.0",          "1.0.0-alpha",      "1.0.0-alpha.1",
                             "1.0.0-alpha.beta", "1.0.0-beta",  "1.0.0-beta.2",     "1.0.0-beta.11",
                             "1.0.0-rc.1",   "1.0.0",           "1.0.1",            "1.1.0",
                             "2.0.0",        "10.0.0"};
  // Only neighbours are compared. As text "0.9.0" would sort after "0.10.0", and "beta.2" after
  // "beta.11".
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    auto older = *parse_semver(ascending[i]), newer = *parse_semver(ascending[i + 1]);
    EXPECT_TRUE(is_newer(newer, older)) << ascending[i + 1] << " > " << ascending[i];
    EXPECT_FALSE(is_newer(older, newer)) << ascending[i] << " < " << ascending[i + 1];
  }
  EXPECT_FALSE(is_newer(*parse_semver("0.3.0"), *parse_semver("0.3.0")));
  EXPECT_FALSE(is_newer(*parse_semver("0.3.0+build.2"), *parse_semver("0.3.0+build.1")))
      << "build metadata does not make a version newer";
}
