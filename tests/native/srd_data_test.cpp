// The reference data service over small test bundles, and the built-in bundle.
#include <gtest/gtest.h>
#include "result_assert.hpp"
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sealed_blob.hpp"
#include "store/srd_data.hpp"

namespace nymra {
namespace {

using sealed::Framing;

// Byte i of the key is seed + i, cut to eight bits, so key_of(1) runs 1, 2, 3 and so on. Two
// different small seeds therefore give keys that differ at every position.
sealed::Key key_of(unsigned char seed) {
  sealed::Key key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>(seed + i);
  return key;
}

std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string seal(const std::string& plain, const sealed::Key& key) {
  auto blob = sealed::seal(Framing::Bare, key, {reinterpret_cast<const unsigned char*>(plain.data()), plain.size()});
  EXPECT_TRUE(succeeded(blob));
  return text_of(blob.value());
}

// Only a view: the string must outlive the span. A temporary passed straight into decrypt_blob
// lasts until the end of that full expression, and text_of copies the plaintext out before then.
std::span<const unsigned char> bytes(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// The reference data's opening, as the store does it.
Result<std::string> decrypt_blob(std::span<const unsigned char> blob, const sealed::Key& key) {
  // The error text is handed on unchanged, so the tests below can compare it word for word.
  auto plain = sealed::open(Framing::Bare, key, blob);
  if (!plain) return fail(plain.error());
  return text_of(plain.value());
}

// A store over a fixed blob that counts how often the bundle is opened.
struct CountingStore {
  // The bundle returned by the lambda views this string instead of copying it, so blob is declared
  // before store and is destroyed after it. The lambda also captures this; the atomic member keeps
  // the struct from being copied or moved, which would leave that pointer aimed at the old object.
  std::string blob;
  sealed::Key key;
  std::atomic<int> opens{0};
  SrdAreaStore store{[this] {
    // Counted before anything is decrypted, so an opening that later fails counts too.
    ++opens;
    return SrdBundle{bytes(blob), key};
  }};
  CountingStore(std::string b, sealed::Key k) : blob(std::move(b)), key(k) {}
};

const std::string kSpellsText = R"([{"id":"fire_bolt","level":0}])";
// Each area's value is a JSON string that itself holds JSON text, not a nested array or object.
// The name x-y_2 brings a hyphen, an underscore and a digit into an accepted area name.
const std::string kBundle =
    nlohmann::json{{"spells", kSpellsText}, {"skills", "[]"}, {"x-y_2", "{}"}}.dump();

TEST(SealedBlob, OpensWhatItSealedAndRefusesOtherKeysAndShortBlobs) {
  const std::string blob = seal("hello", key_of(1));
  // Bare framing adds 28 bytes, as the short-blob cases below show, so the five letters of "hello"
  // seal to 33.
  ASSERT_EQ(blob.size(), 5u + sealed::overhead(Framing::Bare));
  EXPECT_EQ(decrypt_blob(bytes(blob), key_of(1)).value(), "hello");

  const auto wrong = decrypt_blob(bytes(blob), key_of(2));
  ASSERT_FALSE(succeeded(wrong));
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // check.
  EXPECT_EQ(wrong.error().rfind("decrypt failed: ", 0), 0u) << wrong.error();

  std::string altered = blob;
  // The byte at this index is the first after the nonce, so one bit of the ciphertext changes. The
  // error must equal the one for a wrong key: the two cases are not told apart.
  altered[sealed::kNonceSize] ^= 1;
  EXPECT_EQ(decrypt_blob(bytes(altered), key_of(1)).error(), wrong.error());

  EXPECT_EQ(decrypt_blob(bytes(blob.substr(0, 27)), key_of(1)).error(),
            "blob too short: 27 bytes (need ≥28)");
  // An empty plaintext seals to exactly 28 bytes and opens.
  EXPECT_EQ(decrypt_blob(bytes(seal("", key_of(1))), key_of(1)).value(), "");
}

TEST(SrdAreaStore, ResourceNamesAreCheckedBeforeTheBundleIsOpened) {
  CountingStore s(seal(kBundle, key_of(1)), key_of(1));
  struct Case {
    const char* name;
    const char* reply;
  };
  // The suffix is checked first, then the area name left after removing it. "spells.JSON" thus
  // fails on its suffix, while "a.b.json" loses only the last ".json" and fails on the dot in
  // "a.b". A bare ".json" leaves nothing and has a text of its own.
  const Case refused[] = {
      {"SPELLS.json", "invalid srd area: SPELLS.json"},
      {"spells.JSON", "expected .json suffix: spells.JSON"},
      {"spells", "expected .json suffix: spells"},
      {"json", "expected .json suffix: json"},
      {"", "expected .json suffix: "},
      {"../x.json", "invalid srd area: ../x.json"},
      {"a.b.json", "invalid srd area: a.b.json"},
      {"sp ells.json", "invalid srd area: sp ells.json"},
      {".json", "empty area"},
  };
  for (const auto& c : refused) {
    const auto reply = s.store.load_resource(c.name);
    ASSERT_FALSE(succeeded(reply)) << c.name;
    EXPECT_EQ(reply.error(), c.reply);
  }
  EXPECT_EQ(s.opens, 0) << "refused names must not open the bundle";

  // A well-formed name has to open the bundle before it can be called unknown. This request makes
  // the one opening, and the next is served from it.
  EXPECT_EQ(s.store.load_resource("x.json").error(), "unknown srd area: x");
  EXPECT_EQ(s.store.load_resource("x-y_2.json").value(), "{}");
  EXPECT_EQ(s.opens, 1);
}

TEST(SrdAreaStore, SameTextTwiceFromOneOpening) {
  CountingStore s(seal(kBundle, key_of(1)), key_of(1));
  const auto first = s.store.load_resource("spells.json");
  const auto second = s.store.load_resource("spells.json");
  ASSERT_TRUE(succeeded(first));
  EXPECT_EQ(first.value(), kSpellsText);
  EXPECT_EQ(second.value(), first.value());
  // lookup takes the bare area name where load_resource takes the file name; both draw on the same
  // opening.
  EXPECT_EQ(s.store.lookup("skills").value(), "[]");
  EXPECT_EQ(s.opens, 1);
}

TEST(SrdAreaStore, FailedOpeningIsFinalAndRepeatsItsText) {
  struct Case {
    std::string blob;
    std::string prefix;
  };
  // The first two blobs fail before there is any plaintext: one is sealed under another key, one
  // is shorter than 28 bytes. The other three decrypt properly and fail as JSON: an array at the
  // top, an area whose value is not a string, and a text that is cut off.
  const Case failures[] = {
      {seal(kBundle, key_of(9)), "decrypt failed: "},
      {std::string(10, 'x'), "blob too short: 10 bytes (need ≥28)"},
      {seal("[1,2]", key_of(1)), "srd json invalid: "},
      {seal(R"({"spells":[]})", key_of(1)), "srd json invalid: "},
      {seal("{\"spells\":", key_of(1)), "srd json invalid: "},
  };
  for (const auto& c : failures) {
    CountingStore s(c.blob, key_of(1));
    const auto first = s.store.load_resource("spells.json");
    ASSERT_FALSE(succeeded(first));
    EXPECT_EQ(first.error().rfind(c.prefix, 0), 0u) << first.error();
    // Every later request, whatever the area, repeats the same text without reopening.
    EXPECT_EQ(s.store.load_resource("skills.json").error(), first.error());
    // On a bundle that opened, this name would give "unknown srd area: nothing"; here the
    // opening's failure comes first.
    EXPECT_EQ(s.store.load_resource("nothing.json").error(), first.error());
    EXPECT_EQ(s.opens, 1);
  }
}

TEST(SrdAreaStore, RepeatedAreaKeepsItsLastText) {
  // The text is written by hand because a JSON object value cannot hold the same key twice.
  CountingStore s(seal(R"({"a":"1","a":"2"})", key_of(1)), key_of(1));
  EXPECT_EQ(s.store.lookup("a").value(), "2");
}

TEST(SrdAreaStore, ConcurrentFirstCallersShareOneOpening) {
  CountingStore s(seal(kBundle, key_of(1)), key_of(1));
  std::vector<std::thread> callers;
  std::atomic<int> equal{0};
  for (int i = 0; i < 8; ++i) {
    // The threads only count matches; the checks run after every join, when the count is final.
    callers.emplace_back([&] {
      if (s.store.load_resource("spells.json").value() == kSpellsText) ++equal;
    });
  }
  for (auto& t : callers) t.join();
  EXPECT_EQ(equal, 8);
  EXPECT_EQ(s.opens, 1);
}

// The built-in bundle opens with the built-in key and carries exactly the areas of data/srd.
TEST(BuiltInSrd, ServesEveryAreaOfTheDataFolder) {
  namespace fs = std::filesystem;
  // Counted so that an empty folder cannot pass by never entering the loop's checks.
  int files = 0;
  for (const auto& file : fs::directory_iterator(fs::path(NYMRA_SOURCE_DIR) / "data" / "srd")) {
    if (file.path().extension() != ".json") continue;
    ++files;
    const std::string name = file.path().filename().string();
    const auto text = load_srd_resource(name);
    ASSERT_TRUE(succeeded(text)) << name;
    std::ifstream in(file.path());
    // Both sides are parsed before comparing, so differences in spacing or key order do not
    // matter.
    EXPECT_EQ(nlohmann::json::parse(text.value()), nlohmann::json::parse(in)) << name;
  }
  EXPECT_GT(files, 0);
  EXPECT_EQ(srd_area_lookup("no_such_area").error(), "unknown srd area: no_such_area");
}

}  // namespace
}  // namespace nymra
