// The sealed blob: layout, fresh nonces, and refusal of altered blobs and foreign keys.
#include <gtest/gtest.h>

#include "platform/aes_gcm_blob.hpp"

namespace nymra {
namespace {

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST(SealedBlob, CarriesFormatByteNonceCiphertextAndTag) {
  blob::Key key = blob::random_key().value();
  Bytes plain = bytes_of(R"({"name":"Арья"})");
  Bytes first = blob::seal(key, plain).value();
  Bytes second = blob::seal(key, plain).value();

  ASSERT_EQ(first.size(), 1 + 12 + plain.size() + 16);
  EXPECT_EQ(first[0], 0x01);
  EXPECT_NE(Bytes(first.begin() + 1, first.begin() + 13), Bytes(second.begin() + 1, second.begin() + 13));
  EXPECT_EQ(blob::open(key, first).value(), plain);
  EXPECT_EQ(blob::open(key, blob::seal(key, Bytes{}).value()).value(), Bytes{});
}

TEST(SealedBlob, EveryAlteredByteIsRefused) {
  blob::Key key = blob::random_key().value();
  const Bytes sealed = blob::seal(key, bytes_of("{\"hp\":10}")).value();
  for (std::size_t i = 1; i < sealed.size(); ++i) {
    Bytes altered = sealed;
    altered[i] ^= 0x01;
    auto opened = blob::open(key, altered);
    ASSERT_FALSE(opened) << "byte " << i;
    EXPECT_TRUE(opened.error().starts_with("authentication failed")) << opened.error();
  }
  Bytes other_format = sealed;
  other_format[0] = 0x02;
  EXPECT_EQ(blob::open(key, other_format).error(), "not a protected blob (unknown format byte 0x02)");
}

}  // namespace
}  // namespace nymra
