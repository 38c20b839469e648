// Base64, digests, random UUIDs and the strict Ed25519 check, with the public suites of
// ../shared/vectors/ (every Wycheproof case and the twelve speccheck edge cases; see vectors.hpp).
#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "commands/account_records.hpp"
#include "commands/dlc_manifest.hpp"
#include "platform/base64.hpp"
#include "platform/digest.hpp"
#include "platform/ed25519.hpp"
#include "platform/random_uuid.hpp"
#include "vectors.hpp"

namespace nymra {
namespace {

// Reads two digits per byte, so "00ff" gives the bytes 0x00 and 0xff. Writing the bound as i + 1 <
// size keeps empty input from wrapping below zero and leaves a lone last digit unread. The result
// may contain zero bytes, so callers must use its size and not treat it as a C string.
std::string from_hex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// A key pair from a fixed seed, and a signature over `message`.
struct Signer {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  // In libsodium the secret key is 64 bytes, the seed followed by the public key, so signing needs
  // no separate public key.
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  Signer() {
    unsigned char seed[crypto_sign_SEEDBYTES];
    // Gives 1, 8, 15 and so on up to 31 * 7 + 1 = 218, which still fits a byte. Every Signer
    // therefore holds the same pair, and as Ed25519 signatures are deterministic, each run checks
    // the same bytes.
    for (unsigned i = 0; i < sizeof seed; ++i) seed[i] = static_cast<unsigned char>(i * 7 + 1);
    crypto_sign_seed_keypair(pk, sk, seed);
  }
  // The raw key, not base64. The length is passed because a key may contain zero bytes.
  std::string key() const { return std::string(reinterpret_cast<const char*>(pk), sizeof pk); }
  std::string sign(const std::string& message) const {
    unsigned char sig[crypto_sign_BYTES];
    // The length output may be null since a detached signature is always 64 bytes.
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(), sk);
    return std::string(reinterpret_cast<const char*>(sig), sizeof sig);
  }
};

using testing::read_vectors;
using testing::vectors_absent;

TEST(Base64, StrictStandardAlphabet) {
  struct Case {
    std::string text;
    // No value means the text must be refused, which differs from the empty string that "" decodes
    // to.
    std::optional<std::string> bytes;
  };
  const Case cases[] = {
      {"", std::string()},
      {"QUJD", std::string("ABC")},
      {"QUI=", std::string("AB")},
      {"QQ==", std::string("A")},
      {"+/+/", std::string("\xfb\xff\xbf")},
      {"QUI", std::nullopt},          // padding missing
      {"QUJD\n", std::nullopt},       // trailing line break
      {"QU JD", std::nullopt},        // white space
      {"QUI=QUI=", std::nullopt},     // data after the padding
      {"QUJ=", std::nullopt},         // spare bits not zero
      {"-_-_", std::nullopt},         // the URL alphabet
      {"QQ=", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_base64_strict(c.text), c.bytes) << c.text;
  EXPECT_EQ(encode_base64("AB"), "QUI=");

  // Every byte outside the alphabet, in the place of a "/", is refused: some libsodium builds
  // would read 0x80 to 0xFF as "/" and accept a second form of the same text.
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Shows that the unmodified text decodes, so each refusal below comes from the one byte put in
  // its second place.
  ASSERT_TRUE(decode_base64_strict("+/+/"));
  // An int counter can reach 256 and end the loop; an unsigned char would wrap to 0. The 64
  // alphabet bytes are skipped, which leaves 192 to refuse, among them "=" and the zero byte.
  for (int byte = 0; byte < 256; ++byte) {
    if (alphabet.find(static_cast<char>(byte)) != std::string::npos) continue;
    const std::string text = std::string("+") + static_cast<char>(byte) + "+/";
    EXPECT_FALSE(decode_base64_strict(text)) << "byte " << byte;
  }
  for (const char* misplaced : {"=QUJ", "Q=UJ", "QU=J", "QUI=\x80"}) EXPECT_FALSE(decode_base64_strict(misplaced)) << misplaced;
  // The explicit length 3 keeps the leading zero byte, at which a plain literal would end.
  EXPECT_EQ(decode_base64_strict(encode_base64(std::string("\0\xff\x10", 3))), std::string("\0\xff\x10", 3));
}

TEST(Digest, Sha256AsLowerHex) {
  EXPECT_EQ(hex_lower(sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex_lower(sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // 0x00 must keep both its digits, and bytes above 0x7f must not be widened as negative chars.
  EXPECT_EQ(hex_lower(std::string("\x00\xab\xff", 3)), "00abff");
}

TEST(RandomUuid, Version4TextForm) {
  // The fixed 4 is the version digit; the digit 8, 9, a or b carries the variant, whose top two
  // bits are 10.
  const std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string uuid = random_uuid_v4();
    EXPECT_TRUE(std::regex_match(uuid, form)) << uuid;
    seen.insert(uuid);
  }
  // A repeated value would collapse in the set and make it smaller than the number of draws.
  EXPECT_EQ(seen.size(), 200u);
}

TEST(Ed25519, StrictVerdicts) {
  Signer signer;
  const std::string message = R"({"packs":[]})";
  const std::string sig = signer.sign(message);
  // No error means accepted. This baseline proves the signature good before the cases below spoil
  // one part at a time.
  EXPECT_EQ(verify_ed25519(message, sig, signer.key()), std::nullopt);

  std::string changed = message;
  // Turns the "a" of "packs" (0x61) into 0x60, so the length stays the same.
  changed[3] ^= 0x01;
  std::string sig_changed = sig;
  // Byte 10 lies in R, the first 32 bytes of the signature; S is the second half.
  sig_changed[10] ^= 0x01;
  // S + L: the same point equation, a non-canonical S.
  static const unsigned char kOrder[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                           0xa2, 0xde, 0xf9, 0xde, 0x14, 0, 0, 0, 0, 0, 0,
                                           0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10};
  std::string s_plus_l = sig;
  unsigned carry = 0;
  // Adds the group order to S byte by byte, lowest byte first. For example 0x20 + 0xed = 0x10d
  // stores 0x0d and carries 1. S is below L, so the sum stays under 2^254 and no carry is left
  // after the last byte.
  for (int i = 0; i < 32; ++i) {
    // The cast stops a signature byte above 0x7f from entering the sum as a negative number.
    unsigned sum = static_cast<unsigned char>(s_plus_l[32 + i]) + kOrder[i] + carry;
    s_plus_l[32 + i] = static_cast<char>(sum & 0xff);
    carry = sum >> 8;
  }
  const std::string identity = std::string(1, '\x01') + std::string(31, '\0');  // a small-order key
  // Encodes the y coordinate 2, lowest byte first. It has the right length, so its refusal must
  // come from decoding the point.
  const std::string not_a_point = std::string(1, '\x02') + std::string(31, '\0');

  struct Case {
    const char* name;
    std::string message, sig, key;
    std::optional<SignatureError> verdict;
  };
  const Case cases[] = {
      {"one changed message byte", changed, sig, signer.key(), SignatureError::BadSignature},
      {"one changed signature byte", message, sig_changed, signer.key(), SignatureError::BadSignature},
      {"S + L", message, s_plus_l, signer.key(), SignatureError::BadSignature},
      {"63 bytes", message, sig.substr(0, 63), signer.key(), SignatureError::BadSignature},
      {"small-order key", message, sig, identity, SignatureError::BadSignature},
      {"key that is no point", message, sig, not_a_point, SignatureError::BadKey},
      {"short key", message, sig, signer.key().substr(1), SignatureError::BadKey},
  };
  // A small-order key counts as BadSignature, while a wrong length or an undecodable point is
  // BadKey.
  for (const auto& c : cases) EXPECT_EQ(verify_ed25519(c.message, c.sig, c.key), c.verdict) << c.name;
  EXPECT_EQ(signature_error_text(SignatureError::BadKey), "bad_key");
  EXPECT_EQ(signature_error_text(SignatureError::BadSignature), "bad_signature");
}

TEST(Ed25519, WycheproofSuite) {
  auto suite = read_vectors("wycheproof/ed25519_test.json");
  if (!suite) GTEST_SKIP() << vectors_absent("wycheproof/ed25519_test.json");
  int checked = 0;
  for (const auto& group : (*suite)["testGroups"]) {
    const std::string key = from_hex(group["publicKey"]["pk"]);
    for (const auto& t : group["tests"]) {
      // The suite states only a result, so both error kinds count as a refusal here.
      const bool valid = !verify_ed25519(from_hex(t["msg"]), from_hex(t["sig"]), key).has_value();
      EXPECT_EQ(valid, t["result"] == "valid") << "tcId " << t["tcId"] << " " << t["comment"];
      ++checked;
    }
  }
  // Comparing with the suite's own total makes the test fail if groups or cases were passed over.
  EXPECT_EQ(checked, (*suite)["numberOfTests"].get<int>());
}

TEST(Ed25519, SpeccheckEdgeCases) {
  auto cases = read_vectors("ed25519-speccheck/cases.json");
  if (!cases) GTEST_SKIP() << vectors_absent("ed25519-speccheck/cases.json");
  // Stops the test on any other count, because the expected verdict below depends on the position
  // in the list.
  ASSERT_EQ(cases->size(), 12u);
  for (std::size_t i = 0; i < cases->size(); ++i) {
    const auto& c = (*cases)[i];
    const bool accepted = !verify_ed25519(from_hex(c["message"]), from_hex(c["signature"]), from_hex(c["pub_key"])).has_value();
    EXPECT_EQ(accepted, i == 3) << "case " << i;  // only the mixed-order case that passes without the cofactor
  }
}

TEST(DlcManifest, VerifyBeforeReading) {
  Signer signer;
  const std::string key = encode_base64(signer.key());
  // The pack lacks sha256. Its closing brace is character 47, which is the column the expected
  // error names.
  const std::string text = R"({"packs":[{"id":"a","title":"A","category":"c"}]})";
  // Reduces the outcome to one string, "ok" or the error text, so the table also pins which check
  // failed first.
  auto verdict = [&](const std::string& manifest_json, const std::string& sig, const std::string& manifest_key) {
    auto read = verify_dlc_manifest({manifest_json, sig}, manifest_key);
    return read ? std::string("ok") : read.error();
  };
  const std::string good_sig = encode_base64(signer.sign(text));
  const std::string array_text = "[]";
  const std::string empty_text = R"({"packs":[]})";
  struct Case {
    const char* name;
    std::string manifest_json, sig, key, result;
  };
  // A 64-byte signature takes 88 base64 characters ending in "==", so substr(0, 86) removes just
  // the padding. A key that fails base64 or has the wrong length is reported under "dlc key"; one
  // that decodes to 32 bytes but is no point is reported under "manifest signature". The last two
  // rows are correctly signed, so they reach the JSON reader.
  const Case cases[] = {
      {"signed text", empty_text, encode_base64(signer.sign(empty_text)), key, "ok"},
      {"a space added after signing", " " + empty_text, encode_base64(signer.sign(empty_text)), key,
       "manifest signature: bad_signature"},
      {"signature with a line break", empty_text, encode_base64(signer.sign(empty_text)) + "\n", key, "bad sig base64"},
      {"signature without padding", empty_text, encode_base64(signer.sign(empty_text)).substr(0, 86), key, "bad sig base64"},
      {"63-byte signature", empty_text, encode_base64(signer.sign(empty_text).substr(0, 63)), key,
       "manifest signature: bad_signature"},
      {"key not base64", empty_text, encode_base64(signer.sign(empty_text)), "not base64", "dlc key: bad_key"},
      {"31-byte key", empty_text, encode_base64(signer.sign(empty_text)), encode_base64(signer.key().substr(1)),
       "dlc key: bad_key"},
      {"empty key (an unset build setting)", empty_text, encode_base64(signer.sign(empty_text)), "", "dlc key: bad_key"},
      {"key that is no point", empty_text, encode_base64(signer.sign(empty_text)),
       encode_base64(std::string(1, '\x02') + std::string(31, '\0')), "manifest signature: bad_key"},
      {"signed, a pack without sha256", text, good_sig, key, "manifest json: missing field `sha256` at line 1 column 47"},
      {"signed, an array at the top", array_text, encode_base64(signer.sign(array_text)), key,
       "manifest json: invalid length 0, expected struct Manifest with 1 element at line 1 column 2"},
  };
  for (const auto& c : cases) EXPECT_EQ(verdict(c.manifest_json, c.sig, c.key), c.result) << c.name;
}

}  // namespace
}  // namespace nymra
