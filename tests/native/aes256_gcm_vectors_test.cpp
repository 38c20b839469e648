// The AES-256-GCM layer against the Wycheproof AES-GCM cases with a 256-bit key, a 96-bit
// nonce and a 128-bit tag (the form of the sealed files and the sealed reference data):
// the cipher itself with each case's associated data, and both blob forms for the cases
// without any. The cases live beside the repository (vectors.hpp); without them the test
// says so and skips.
#include <gtest/gtest.h>
#include "result_assert.hpp"

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/aes256_gcm.hpp"
#include "platform/sealed_blob.hpp"
#include "vectors.hpp"

namespace nymra {
namespace {

using Bytes8 = std::vector<std::uint8_t>;

Bytes8 hex(const std::string& text) {
  Bytes8 out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  }
  return out;
}

const char* const kSuite = "wycheproof/aes_gcm_test.json";

struct Case {
  int id;
  Bytes8 key, iv, aad, msg, ct, tag;
  bool valid;
};

std::vector<Case> wycheproof_cases() {
  std::vector<Case> cases;
  const auto suite = testing::read_vectors(kSuite);
  if (!suite) return cases;
  for (const auto& group : suite->at("testGroups")) {
    if (group.at("keySize") != 256 || group.at("ivSize") != 96 || group.at("tagSize") != 128) continue;
    for (const auto& t : group.at("tests")) {
      cases.push_back({t.at("tcId").get<int>(), hex(t.at("key")), hex(t.at("iv")), hex(t.at("aad")), hex(t.at("msg")),
                       hex(t.at("ct")), hex(t.at("tag")), t.at("result") == "valid"});
    }
  }
  return cases;
}

class Aes256GcmVectors : public ::testing::Test {
 protected:
  void SetUp() override {
    cases = wycheproof_cases();
    if (cases.empty()) GTEST_SKIP() << testing::vectors_absent(kSuite);
  }
  std::vector<Case> cases;
};

TEST_F(Aes256GcmVectors, CipherSealsAndOpensExactlyAsTheCasesSay) {
  int valid = 0, invalid = 0;
  for (const Case& c : cases) {
    Bytes8 plain(c.ct.size());
    const bool opened = aes256gcm::open(c.key.data(), c.iv.data(), c.aad, c.ct, c.tag.data(), plain.data());
    EXPECT_EQ(opened, c.valid) << "case " << c.id;
    if (!c.valid) {
      ++invalid;
      continue;
    }
    ++valid;
    EXPECT_EQ(plain, c.msg) << "case " << c.id;
    Bytes8 cipher(c.msg.size()), tag(aes256gcm::kTagSize);
    ASSERT_TRUE(aes256gcm::seal(c.key.data(), c.iv.data(), c.aad, c.msg, cipher.data(), tag.data())) << "case " << c.id;
    EXPECT_EQ(cipher, c.ct) << "case " << c.id;
    EXPECT_EQ(tag, c.tag) << "case " << c.id;
  }
  EXPECT_GT(valid, 0);
  EXPECT_GT(invalid, 0);
}

TEST_F(Aes256GcmVectors, BothBlobFormsOpenOnlyTheValidCases) {
  int seen = 0;
  for (const Case& c : cases) {
    if (!c.aad.empty()) continue;  // the blobs carry no associated data
    ++seen;
    Bytes8 body = c.iv;
    body.insert(body.end(), c.ct.begin(), c.ct.end());
    body.insert(body.end(), c.tag.begin(), c.tag.end());

    sealed::Key key;
    std::copy(c.key.begin(), c.key.end(), key.begin());

    // Reference data: nonce, ciphertext, tag.
    auto reference = sealed::open(sealed::Framing::Bare, key, body);
    EXPECT_EQ(reference.ok(), c.valid) << "case " << c.id;
    if (c.valid && reference) {
      EXPECT_EQ(reference.value(), c.msg) << "case " << c.id;
    }

    // Character files: the format byte, then the same.
    Bytes8 sealed_file{sealed::kFormatByte};
    sealed_file.insert(sealed_file.end(), body.begin(), body.end());
    auto file = sealed::open(sealed::Framing::Tagged, key, sealed_file);
    EXPECT_EQ(file.ok(), c.valid) << "case " << c.id;
    if (c.valid && file) {
      EXPECT_EQ(file.value(), c.msg) << "case " << c.id;
    }

    if (c.valid) {
      sealed::Nonce nonce;
      std::copy(c.iv.begin(), c.iv.end(), nonce.begin());
      auto resealed = sealed::seal_with_nonce(sealed::Framing::Bare, key, nonce, c.msg);
      ASSERT_TRUE(succeeded(resealed)) << "case " << c.id;
      EXPECT_EQ(resealed.value(), body) << "case " << c.id;
      auto resealed_file = sealed::seal_with_nonce(sealed::Framing::Tagged, key, nonce, c.msg);
      ASSERT_TRUE(succeeded(resealed_file)) << "case " << c.id;
      EXPECT_EQ(resealed_file.value(), sealed_file) << "case " << c.id;
    }
  }
  EXPECT_GT(seen, 0);
}

}  // namespace
}  // namespace nymra
