// The one-pass stored form against the general reader and writer: for every text, the
// stored form is compact_json(parse_json_text(text)) byte for byte, or the same error.
#include <gtest/gtest.h>
#include "result_assert.hpp"

#include <cmath>
#include <random>

#include "base/stored_json.hpp"

namespace nymra {
namespace {

// What the general reader and writer make of the text.
Result<std::string> general_form(std::string_view text) {
  auto value = parse_json_text(text);
  if (!value) return fail(value.error());
  return compact_json(value.value());
}

// Equal values of equal types all through (1 read as unsigned is not 1 read as signed).
bool same_value_and_types(const Json& a, const Json& b) {
  if (a.type() != b.type() || a != b) return false;
  if (a.is_array()) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!same_value_and_types(a[i], b[i])) return false;
    }
  }
  if (a.is_object()) {
    for (auto it = a.begin(); it != a.end(); ++it) {
      if (!same_value_and_types(it.value(), b.at(it.key()))) return false;
    }
  }
  return true;
}

void expect_same_as_general(std::string_view text) {
  auto expected = general_form(text);
  auto stored = stored_json_text(text);
  ASSERT_EQ(static_cast<bool>(stored), static_cast<bool>(expected))
      << text << "\n" << (stored ? stored.value() : stored.error()) << " / "
      << (expected ? expected.value() : expected.error());
  EXPECT_EQ(stored ? stored.value() : stored.error(), expected ? expected.value() : expected.error()) << text;
  if (expected) {
    EXPECT_TRUE(is_stored_json(expected.value())) << expected.value();
    // The stored form reads back in one pass as the general reader reads it.
    auto value = stored_json_value(expected.value());
    ASSERT_TRUE(value) << expected.value();
    EXPECT_TRUE(same_value_and_types(*value, parse_json_text(expected.value()).value())) << expected.value();
  }
  // Text not in the stored form is left to the general reader.
  if (!expected || expected.value() != text) {
    EXPECT_FALSE(stored_json_value(text)) << text;
  }
}

TEST(StoredJson, EqualsTheGeneralReaderAndWriterOnEveryForm) {
  const char* texts[] = {
      // key order, repeated keys (the last value stays), nesting
      R"({"b":1,"a":{"d":2,"c":3},"Z":[1.5,"é\n",null,true],"_":-0.1})",
      R"({"x":1,"x":{"b":2,"a":1},"a":[{"z":0,"y":[]}],"x":3})",
      R"({"b":{"k":1,"k":2,"j":0},"a":{},"":[],"a":{"m":null}})",
      R"({"ключ":"значение","Ключ":1,"key":2,"ké":3,"k":4})",
      // white space anywhere, as other writers put it
      " {\n  \"b\" : [ 1 , 2 ] ,\t\"a\" : { } }\r\n ",
      // strings: escapes the writer keeps, and forms it writes otherwise
      R"(["\"\\\b\f\n\r\t","\u0001\u001f","\u0041\u00e9","\/","\ud83d\ude00","😀","\u007f",""])",
      R"({"\u0000":1,"\n":2," ":3,"\\":4,"\"":5})",
      "[\"\xe2\x80\xa8\",\"\xf4\x8f\xbf\xbf\",\"\x7f\"]",
      // numbers: integers as integers while they fit, floats in the writer's shortest form
      "[0,-0,1,-1,9223372036854775807,-9223372036854775808,18446744073709551615,18446744073709551616,"
      "-9223372036854775809,1e2,1E2,1.0,1.5e-7,0.1,123456789012345678901234567890,5e-324,2.2250738585072014e-308,"
      "1.7976931348623157e308,-0.0,0.5,100.25,1e21,3.14159]",
      "[1e400,-1e400,1e-400]",
      // scalars alone
      "null", "true", "false", "0", "\"text\"", "-12.5",
      // malformed: the general reader's own error texts
      "", " ", "{", "[1,]", "{\"a\":1,}", "{\"a\" 1}", "[01]", "[1.]", "[.5]", "[+1]", "[1e]", "tru", "nul",
      "[\"\\x\"]", "[\"\\u12\"]", "[\"a\nb\"]",
      // half a surrogate pair alone: read as U+FFFD
      "[\"\\ud800\"]", "[\"\\udc00\"]", "[\"\\ud800\\u0041\"]", R"({"\ud83d":"\ude00\ud83d"})",
      "[\"\xc0\xaf\"]", "[\"\xed\xa0\x80\"]", "[\"\xf5\x80\x80\x80\"]", "[\"\xe2\x80\"]", "{\"a\":1} x",
      "\xEF\xBB\xBF{}", "[1] [2]", "{1:2}", "[1 2]",
  };
  for (std::string_view text : texts) expect_same_as_general(text);
  expect_same_as_general(std::string_view("[1]\0", 4));
  expect_same_as_general(std::string_view("[\"a\0b\"]", 7));
}

TEST(StoredJson, NestingStopsAtTheReadersLimit) {
  for (std::size_t depth : {1u, 127u, 128u, 129u, 5000u}) {
    const std::string text = std::string(depth, '[') + std::string(depth, ']');
    expect_same_as_general(text);
    std::string objects;
    for (std::size_t i = 0; i < depth; ++i) objects += "{\"k\":";
    objects += "0" + std::string(depth, '}');
    expect_same_as_general(objects);
  }
}

// Random documents written in another key order and the page's own number forms.
TEST(StoredJson, RandomDocumentsAsThePageWritesThem) {
  std::mt19937 random(20261217);
  const std::vector<std::string> keys = {"id", "name", "Имя", "hp", "items", "z", "a", "a\"b", "tab\t", "é", "", "k1", "k10", "k2"};
  const std::vector<std::string> words = {"Верёвка", "x", "line\nbreak", "quote\"", "\\", "\x01", "😀", "ʼ", "€"};
  std::function<nlohmann::ordered_json(int)> make = [&](int depth) -> nlohmann::ordered_json {
    switch (random() % (depth > 4 ? 5 : 7)) {
      case 0: return nullptr;
      case 1: return random() % 2 == 0;
      case 2: return static_cast<std::int64_t>(random()) - (1 << 30);
      case 3: return std::ldexp(static_cast<double>(random()), static_cast<int>(random() % 80) - 60);
      case 4: return words[random() % words.size()];
      case 5: {
        nlohmann::ordered_json array = nlohmann::ordered_json::array();
        for (int i = random() % 5; i > 0; --i) array.push_back(make(depth + 1));
        return array;
      }
      default: {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        for (int i = random() % 6; i > 0; --i) object[keys[random() % keys.size()]] = make(depth + 1);
        return object;
      }
    }
  };
  for (int round = 0; round < 400; ++round) {
    const std::string text = make(0).dump();
    expect_same_as_general(text);
    const Json value = Json::parse(text);
    EXPECT_EQ(compact_json(value).value(), value.dump()) << text;
    auto stored = stored_json_one_pass(text);
    EXPECT_TRUE(stored) << "the page's own forms take the one pass: " << text;
  }
}

// compact_json writes a value in its own walk: byte for byte the value type's dump(), and
// the same refusals (text that is not UTF-8, nesting past the limit).
TEST(StoredJson, CompactTextIsTheValueTypesOwn) {
  const Json values[] = {
      Json::parse(R"({"b":[1,-1,0,18446744073709551615,-9223372036854775808,1.5,-0.0,0.1,1e300,5e-324,100.0],"a":{}})"),
      Json{{"s", "\"\\\b\f\n\r\t\x01\x1f\x7f/é€😀 plain"}, {"\x02key\n", nullptr}, {"t", true}, {"f", false}},
      Json{{"nan", std::nan("")}, {"inf", HUGE_VAL}, {"empty", Json::array()}, {"", ""}},
      Json(std::string(1, '\0') + "after NUL"),
      Json(1e21), Json(123456789.125), Json(-1e-7), Json(2.2250738585072014e-308),
  };
  std::string reused = "earlier text";
  for (const Json& value : values) {
    auto text = compact_json(value);
    ASSERT_TRUE(succeeded(text));
    EXPECT_EQ(text.value(), value.dump());
    ASSERT_TRUE(succeeded(compact_json_into(value, reused)));
    EXPECT_EQ(reused, value.dump());
  }
  for (const char* broken : {"\xff", "a\xc0\xaf" "b", "\xed\xa0\x80", "\xe2\x80"}) {
    auto text = compact_json(Json{{"k", broken}});
    ASSERT_FALSE(succeeded(text)) << broken;
    EXPECT_NE(text.error().find("UTF-8"), std::string::npos) << text.error();
    EXPECT_FALSE(succeeded(compact_json(Json{{broken, 1}})));
  }
  Json deep = 0;
  for (std::size_t depth = 0; depth < kMaxJsonDepth + 1; ++depth) deep = Json::array({deep});
  EXPECT_EQ(compact_json(deep).error(), "nesting deeper than 128 levels");
  EXPECT_TRUE(succeeded(compact_json(deep[0])));
}

TEST(StoredJson, OnlyTheStoredFormCountsAsStored) {
  for (const char* text : {R"({"a":1,"b":[true,null,"é\n"]})", "null", "[]", "{}", R"({"":0,"a":{"b":1.5}})"}) {
    EXPECT_TRUE(is_stored_json(text)) << text;
  }
  for (const char* text : {R"({"b":1,"a":2})", R"({"a":1,"a":2})", R"({"a": 1})", " {}", "{} ", R"([-0])", R"([1.50])",
                           R"([1e2])", R"(["\/"])", R"(["\u0041"])", R"(["\u001F"])", "[1,", ""}) {
    EXPECT_FALSE(is_stored_json(text)) << text;
  }
}

TEST(StoredJson, EndOfValueChecksWithoutALimit) {
  const std::string deep = std::string(90000, '[') + std::string(90000, ']');
  EXPECT_EQ(end_of_json_value(deep + ",1", 0), deep.size());
  EXPECT_EQ(end_of_json_value(R"(  {"a":[1,"x\"y",{}]}  ,)", 0), std::size_t{21});
  EXPECT_EQ(end_of_json_value(R"({"a":[1}]})", 0), std::nullopt);
  EXPECT_EQ(end_of_json_value("\"\xff\"", 0), std::nullopt);
  EXPECT_EQ(end_of_json_value("[\"\\ud800\"]", 0), std::size_t{10});
  EXPECT_EQ(end_of_json_value("[\"\\ud80\"]", 0), std::nullopt);
}

// A page's string cut inside an emoji holds half a surrogate pair, which JSON.stringify writes
// as an escape of its own: the text is read with U+FFFD in its place, never refused whole.
TEST(StoredJson, HalfASurrogatePairIsReadAsTheReplacementCharacter) {
  struct Case {
    std::string_view text;
    std::string_view stored;
  } cases[] = {
      {R"(["\ud83d"])", "[\"\xEF\xBF\xBD\"]"},
      {R"(["a\ud83db"])", "[\"a\xEF\xBF\xBD" "b\"]"},
      {R"(["\ude00\ud83d"])", "[\"\xEF\xBF\xBD\xEF\xBF\xBD\"]"},
      {R"(["\ud83d\u0041"])", "[\"\xEF\xBF\xBD" "A\"]"},
      {R"(["\ud83d\ud83d\ude00"])", "[\"\xEF\xBF\xBD\xF0\x9F\x98\x80\"]"},
      {R"(["\ud83d\ude00"])", "[\"\xF0\x9F\x98\x80\"]"},
      {R"({"b":"\uDBFF","a\udfff":1})", "{\"a\xEF\xBF\xBD\":1,\"b\":\"\xEF\xBF\xBD\"}"},
      // an escaped backslash before "ud83d" is text, not an escape
      {R"(["\\ud83d","\\\ud83d"])", R"(["\\ud83d","\\)" "\xEF\xBF\xBD\"]"},
  };
  for (const Case& c : cases) {
    auto stored = stored_json_text(c.text);
    ASSERT_TRUE(succeeded(stored)) << c.text << ": " << stored.error();
    EXPECT_EQ(stored.value(), c.stored) << c.text;
    EXPECT_EQ(end_of_json_value(c.text, 0), c.text.size()) << c.text;
  }
  // Malformed text keeps its error and its position.
  auto broken = parse_json_text(R"(["\ud83d",])");
  ASSERT_FALSE(succeeded(broken));
  EXPECT_TRUE(broken.error().ends_with("at line 1 column 11")) << broken.error();
}

}  // namespace
}  // namespace nymra
