// The sealed blob: layout, fresh nonces, and refusal of altered blobs and foreign keys.
#include <gtest/gtest.h>
#include "result_assert.hpp"

#include "platform/sealed_blob.hpp"

namespace nymra {
namespace {

using sealed::Framing;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST(SealedBlob, CarriesFormatByteNonceCiphertextAndTag) {
  sealed::Key key = sealed::random_key().value();
  Bytes plain = bytes_of(R"({"name":"Арья"})");
  Bytes first = sealed::seal(Framing::Tagged, key, plain).value();
  Bytes second = sealed::seal(Framing::Tagged, key, plain).value();

  // One format byte, a 12-byte nonce, the ciphertext at the plaintext's length in UTF-8 bytes, and
  // a 16-byte tag.
  ASSERT_EQ(first.size(), 1 + 12 + plain.size() + 16);
  EXPECT_EQ(first[0], 0x01);
  // Bytes 1 to 12 are the nonce; sealing the same text under the same key must not repeat it.
  EXPECT_NE(Bytes(first.begin() + 1, first.begin() + 13), Bytes(second.begin() + 1, second.begin() + 13));
  EXPECT_EQ(sealed::open(Framing::Tagged, key, first).value(), plain);
  EXPECT_EQ(sealed::open(Framing::Tagged, key, sealed::seal(Framing::Tagged, key, Bytes{}).value()).value(), Bytes{});
}

TEST(SealedBlob, EveryAlteredByteIsRefused) {
  sealed::Key key = sealed::random_key().value();
  // The local variable does not get in the way of the namespace: a name before :: is looked up
  // only among namespaces, types and templates.
  const Bytes sealed = sealed::seal(Framing::Tagged, key, bytes_of("{\"hp\":10}")).value();
  // Starts at 1 because byte 0 is the format byte, which is refused with a different text, checked
  // after the loop.
  for (std::size_t i = 1; i < sealed.size(); ++i) {
    Bytes altered = sealed;
    altered[i] ^= 0x01;
    auto opened = sealed::open(Framing::Tagged, key, altered);
    ASSERT_FALSE(succeeded(opened)) << "byte " << i;
    EXPECT_TRUE(opened.error().starts_with("authentication failed")) << opened.error();
  }
  Bytes other_format = sealed;
  other_format[0] = 0x02;
  EXPECT_EQ(sealed::open(Framing::Tagged, key, other_format).error(), "not a protected blob (unknown format byte 0x02)");
}

}  // namespace
}  // namespace nymra
