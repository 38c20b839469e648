/*
 * Exercises the minisign reader and verifier against fixture files signed in advance, so expected
 * key ids, comments and error texts are fixed. Helpers load a fixture, rebuild its base64, or swap
 * one line of a signature file. Each refusal test starts from a good fixture and damages it before
 * handing it back to the code under test. Verification is covered both as one call on the whole
 * file and as a parsed signature plus a hash built up in pieces.
 */
#include <gtest/gtest.h>
#include "result_assert.hpp"

#include <fstream>
#include <sstream>

#include "platform/minisign.hpp"

using namespace nymra;

namespace {

// Binary mode keeps every byte as stored, which the hashes depend on. A fixture that can't be
// opened comes back as an empty string, not as an error.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(NYMRA_SOURCE_DIR) + "/tests/fixtures/minisign/" + name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The span only borrows the string's memory, so the string must outlive every use of the result.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string base64(const std::string& raw) {
  // The length macro counts a terminating NUL: 3 raw bytes need 5 characters here, and 4 remain
  // once the last one is popped.
  std::string out(sodium_base64_ENCODED_LEN(raw.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(raw.data()), raw.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating NUL
  return out;
}

// Replaces line `index` (0-based) of a signature file.
std::string with_line(const std::string& file, int index, const std::string& line) {
  std::istringstream in(file);
  std::string out, current;
  // getline strips each line break and one is put back, so a file without a final break gains one.
  // A replacement that itself ends in a break therefore adds an extra line.
  for (int i = 0; std::getline(in, current); ++i) out += (i == index ? line : current) + "\n";
  return out;
}

std::string signature_line(const std::string& file) {
  std::istringstream in(file);
  std::string line;
  std::getline(in, line);
  std::getline(in, line);
  return line;
}

MinisignKey test_key() { return read_minisign_key(fixture("test.pub")).value(); }

}  // namespace

TEST(Minisign, KeySettingIsTheBase64OfTheKeyFile) {
  const std::string setting = base64(fixture("test.pub"));
  EXPECT_EQ(setting.size(), 152u);
  auto key = read_minisign_key_setting(setting);
  ASSERT_TRUE(succeeded(key));
  EXPECT_EQ(key_id_text(key.value().id), "B6880191206927C3");  // as the key file's comment names it
  EXPECT_EQ(key.value().key, test_key().key);

  const std::string pub = fixture("test.pub");
  // Cutting to 148 characters keeps a multiple of four, so the base64 still decodes and the damage
  // lies in the key file inside it. The last entry has the full 42 bytes of a key line but an
  // unknown algorithm.
  for (const std::string& bad : {std::string(), setting + "\n", setting.substr(0, 148), base64("just text"),
                                 base64(with_line(pub, 1, "RWTDJ2kgkQGItjRDESba9R")),
                                 base64(with_line(pub, 1, base64("Ex" + std::string(40, 'k'))))}) {
    EXPECT_FALSE(succeeded(read_minisign_key_setting(bad))) << bad;
  }
}

TEST(Minisign, TheSignedFileVerifiesWholeOrInPieces) {
  const std::string data = fixture("artefact.bin");
  EXPECT_TRUE(succeeded(verify_minisign(test_key(), fixture("artefact.bin.minisig"), bytes_of(data))));

  auto signature = read_minisign_signature(fixture("artefact.bin.minisig")).value();
  EXPECT_EQ(signature.trusted_comment, "nymra 0.4.0 linux-x86_64");
  MinisignPrehash pieces;
  // The temporary substring lives until the end of the full expression, so the span stays valid
  // during update. substr shortens the last piece when fewer than 7 bytes remain.
  for (std::size_t at = 0; at < data.size(); at += 7) pieces.update(bytes_of(data.substr(at, 7)));
  EXPECT_TRUE(succeeded(verify_minisign_prehashed(test_key(), signature, pieces.finish())));
}

TEST(Minisign, RefusesTamperedFilesSignaturesAndComments) {
  const std::string data = fixture("artefact.bin");
  const std::string good = fixture("artefact.bin.minisig");
  std::string first = data, middle = data, last = data;
  first[0] ^= 1;
  middle[data.size() / 2] ^= 0x80;
  last.back() ^= 1;
  std::string sig_raw = decode_base64(signature_line(good)).value();
  // Offset 20 lies past the 2 algorithm bytes and 8 key id bytes, so the header still matches and
  // only the signature itself is wrong.
  sig_raw[20] ^= 1;
  // The other key's signature, relabelled with our key id.
  std::string relabelled = decode_base64(signature_line(fixture("artefact.bin.other.minisig"))).value();
  // Bytes 2 to 9 are the key id. With ours copied in, the id comparison passes and the
  // cryptographic check has to refuse.
  relabelled.replace(2, 8, decode_base64(signature_line(good)).value().substr(2, 8));

  struct Case {
    const char* what;
    std::string data, signature, error;
  } cases[] = {
      {"first byte changed", first, good, "signature verification failed"},
      {"middle byte changed", middle, good, "signature verification failed"},
      {"last byte changed", last, good, "signature verification failed"},
      {"one byte more", data + "x", good, "signature verification failed"},
      {"one byte less", data.substr(0, data.size() - 1), good, "signature verification failed"},
      {"empty file", "", good, "signature verification failed"},
      {"signature byte changed", data, with_line(good, 1, base64(sig_raw)), "signature verification failed"},
      {"another key's signature under our key id", data,
       with_line(fixture("artefact.bin.other.minisig"), 1, base64(relabelled)), "signature verification failed"},
      {"trusted comment changed", data, with_line(good, 2, "trusted comment: nymra 9.9.9 linux-x86_64"),
       "trusted comment verification failed"},
      {"wrong key id", data, fixture("artefact.bin.other.minisig"),
       "signature made with another key (key id " + key_id_text(read_minisign_key(fixture("other.pub")).value().id) +
           ", expected B6880191206927C3)"},
      {"legacy algorithm", data, fixture("artefact.bin.legacy.minisig"),
       "legacy signature refused: the file must be signed prehashed (ED)"},
  };
  for (const auto& c : cases) {
    auto verdict = verify_minisign(test_key(), c.signature, bytes_of(c.data));
    ASSERT_FALSE(succeeded(verdict)) << c.what;
    // Comparing the whole text catches a case that is refused for a different reason than
    // intended.
    EXPECT_EQ(verdict.error(), c.error) << c.what;
  }
}

TEST(Minisign, RefusesMalformedSignatureFiles) {
  const std::string good = fixture("artefact.bin.minisig");
  std::string unknown = decode_base64(signature_line(good)).value();
  // The replacement has the same length as the algorithm field, so the line keeps its size and
  // only the algorithm is unknown.
  unknown.replace(0, 2, "Ex");
  const std::string cases[] = {
      "",
      with_line(good, 0, "comment: missing its kind"),
      with_line(good, 2, "untrusted comment: in place of the trusted one"),
      with_line(good, 1, signature_line(good) + "\n"),           // a fifth line
      with_line(good, 1, signature_line(good).substr(4)),        // too short
      with_line(good, 1, signature_line(good) + "QUJD"),         // trailing base64 data
      with_line(good, 1, base64(unknown)),                       // unknown algorithm
      with_line(good, 3, "IwcSSe+W4ILEu4ZTE+aiYpryITPsKJsRBIPXZRUcegFk"),  // short global signature
  };
  // A signature line holds 74 bytes, which is 100 base64 characters. Dropping 4 leaves valid
  // base64 for 71 bytes, so the length check is what gets tested.
  for (const auto& file : cases) EXPECT_FALSE(succeeded(read_minisign_signature(file))) << file;
  EXPECT_TRUE(succeeded(read_minisign_signature(good.substr(0, good.size() - 1)))) << "the last line break may be missing";
}
