// The strict reader of the service's answers: records with their fields in order, repeated
// and missing fields, wrong types, the array form, positions, and the page's form of packs.
#include <gtest/gtest.h>
#include "result_assert.hpp"

#include "base/raw_json.hpp"
#include "base/strict_json.hpp"
#include "commands/account_records.hpp"

namespace nymra {
namespace {

// One input and its verdict. Being std::string, text can hold a NUL when it is built with an
// explicit length.
struct Case {
  std::string text;
  std::string error;  // empty: accepted
};

// Reads every case with `read` and checks the verdict and, for a refusal, its message.
template <class Read>
void expect_cases(const std::vector<Case>& cases, Read read) {
  for (const auto& c : cases) {
    auto result = read(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(succeeded(result)) << c.text;
    } else {
      // A failed ASSERT returns from expect_cases only: the remaining rows of this table are not
      // read, but the calling test goes on.
      ASSERT_FALSE(succeeded(result)) << c.text;
      EXPECT_EQ(result.error(), c.error) << c.text;
    }
  }
}

TEST(StrictJson, RefusesWhatALenientReaderLetsThrough) {
  // Columns count from 1 and mostly name the character that settled the refusal. In "{} x" it is
  // the x at 4; for 1e999 it is the last digit at 10, because the number must be complete before
  // its size is known. The empty text reports column 0. The two rows with brackets pin the depth
  // limit: 128 levels pass and the 129th is refused.
  const std::vector<Case> cases = {
      {R"({"a":[1,-2.5e3,true,null,"\u00e9\ud83d\ude00"]})", ""},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"{}\n", ""},
      {std::string("{\"a\":\"x\0y\"}", 11), "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 8"},
      {std::string("{}\0", 3), "trailing characters at line 1 column 3"},
      {"{\"a\":\"\xC3\x28\"}", "invalid unicode code point at line 1 column 7"},
      {R"({"a":"\ud800"})", "lone leading surrogate in hex escape at line 1 column 12"},
      {R"({"a":01})", "invalid number at line 1 column 7"},
      {R"({"a":1,})", "trailing comma at line 1 column 8"},
      {"{\"a\":\n  tru}", "expected ident at line 2 column 6"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {std::string(129, '[') + std::string(129, ']'), "recursion limit exceeded at line 1 column 129"},
      {std::string(128, '[') + std::string(128, ']'), ""},
      // Numbers beyond a double are the reader's own refusal, not a later reader's exception.
      {R"({"a":1e999})", "number out of range at line 1 column 10"},
      {R"([-1.5E+400])", "number out of range at line 1 column 10"},
      {"[1" + std::string(400, '0') + "]", "number out of range at line 1 column 402"},
      {R"([1e-999,1.7976931348623157e308])", ""},
  };
  expect_cases(cases, parse_strict_json);
  auto unicode = parse_strict_json(R"("\u00e9\ud83d\ude00")");
  ASSERT_TRUE(succeeded(unicode));
  // The pair D83D DE00 joins into one character: 10000 + 3D * 400 + 200 in hex is 1F600. The bare
  // string also shows that the top level need not be an object.
  EXPECT_EQ(unicode.value().text, "é😀");
}

TEST(AccountRecords, RedeemAndRefreshAnswers) {
  // A missing field is reported at the closing brace, since a later member could still have
  // supplied it: column 28 is the end of the 28-character object. A repeated field is reported at
  // the end of its second name, column 22. Unknown names are skipped, even when repeated, and
  // "Access" counts as unknown because names match by exact case. The array form takes its values
  // by position and needs exactly three.
  const std::vector<Case> cases = {
      {R"({"access":"a","refresh":"r","user":{"username":"x"},"extra":[1]})", ""},
      {R"({"access":"a","refresh":"r","user":null})", ""},
      {R"(["a","r",7])", ""},
      {R"({"access":"a","refresh":"r"})", "missing field `user` at line 1 column 28"},
      {R"({"user":1})", "missing field `access` at line 1 column 10"},
      {R"({"access":"a","access":"b","refresh":"r","user":1})", "duplicate field `access` at line 1 column 22"},
      {R"({"extra":1,"extra":2,"access":"a","refresh":"r","user":1})", ""},
      {R"({"access":null,"refresh":"r","user":1})", "invalid type: null, expected a string at line 1 column 14"},
      {R"({"Access":"a","refresh":"r","user":1})", "missing field `access` at line 1 column 37"},
      {R"("text")", "invalid type: string \"text\", expected struct RedeemResponse at line 1 column 6"},
      {R"(["a","r"])", "invalid length 2, expected struct RedeemResponse with 3 elements at line 1 column 9"},
      {R"(["a","r",1,2])", "invalid length 4, expected fewer elements in array at line 1 column 13"},
  };
  expect_cases(cases, read_redeem_response);
  auto user = read_redeem_response(R"({"access":"a","refresh":"r","user":{"displayName":"Арвен","id":5}})");
  ASSERT_TRUE(succeeded(user));
  EXPECT_EQ(user.value().user, (Json{{"displayName", "Арвен"}, {"id", 5}}));
  // A user that is present but null is accepted and stays null, unlike a missing user, which the
  // table above refuses.
  EXPECT_TRUE(read_redeem_response(R"({"access":"a","refresh":"r","user":null})").value().user.is_null());

  // The members come in the opposite order here, so the reader has to match them by name.
  auto refresh = read_refresh_response(R"({"refresh":"r2","access":"a2"})");
  ASSERT_TRUE(succeeded(refresh));
  EXPECT_EQ(refresh.value().access, "a2");
  EXPECT_EQ(read_refresh_response("[\"a\"]").error(), "invalid length 1, expected struct RefreshResponse with 2 elements at line 1 column 5");
  EXPECT_EQ(read_manifest_response("5").error(), "invalid type: integer `5`, expected struct ManifestResponse at line 1 column 1");
}

TEST(AccountRecords, ManifestAndPacks) {
  const char* sha = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  // Positions point into the nested pack: column 47 is the brace that closes the pack without
  // sha256, not the end of the whole text. A manifest in array form has one element, so "[]" is
  // one short, and a pack in array form needs all five values.
  const std::vector<Case> cases = {
      {R"({"packs":[]})", ""},
      {"[]", "invalid length 0, expected struct Manifest with 1 element at line 1 column 2"},
      {R"({"packs":{}})", "invalid type: map, expected a sequence at line 1 column 10"},
      {R"({"packs":[{"id":"a","title":"A","category":"c"}]})", "missing field `sha256` at line 1 column 47"},
      {std::string(R"({"packs":[{"id":"a","title":"A","category":"c","coreBundle":"true","sha256":")") + sha + "\"}]}",
       "invalid type: string \"true\", expected a boolean at line 1 column 66"},
      {R"({"packs":[5]})", "invalid type: integer `5`, expected struct DlcPackInfo at line 1 column 11"},
      {R"({"packs":[["a","A","c"]]})", "invalid length 3, expected struct DlcPackInfo with 5 elements at line 1 column 23"},
  };
  expect_cases(cases, read_manifest);

  // Order kept, coreBundle false when absent, extra keys dropped; the page's form keeps the key order.
  auto manifest = read_manifest(std::string(R"({"packs":[{"sha256":")") + sha +
                                R"(","id":"z","title":"Зима","category":"theme","x":1},)" + R"(["a","A","c",true,")" + sha +
                                R"("]],"more":true})");
  ASSERT_TRUE(succeeded(manifest));
  ASSERT_EQ(manifest.value().packs.size(), 2u);
  // The first pack was given with sha256 first and an unknown x, the second as an array. Both come
  // out as objects with the same key order, and coreBundle is filled in as false for the first.
  EXPECT_EQ(dlc_packs_json(manifest.value().packs),
            std::string(R"([{"id":"z","title":"Зима","category":"theme","coreBundle":false,"sha256":")") + sha +
                R"("},{"id":"a","title":"A","category":"c","coreBundle":true,"sha256":")" + sha + R"("}])");
  EXPECT_EQ(dlc_packs_json({}), "[]");
  EXPECT_EQ(raw_json_text(raw_json("[1]")), "[1]");
  // Raw text travels inside a Json value; a binary value that raw_json did not make must not be
  // taken for such text.
  EXPECT_FALSE(raw_json_text(Json::binary({1, 2})));
}

}  // namespace
}  // namespace nymra
