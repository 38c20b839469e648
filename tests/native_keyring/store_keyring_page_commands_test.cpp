// The store's page commands answer what the page receives: null, the document, the id
// array, the token object, or an error text.
#include <gtest/gtest.h>

#include <algorithm>

#include "store/page_commands.hpp"

namespace nymra {
namespace {

TEST(StorePageCommands, AnswerThePagesJson) {
  namespace page = page_commands;
  ASSERT_EQ(page::save_character("zz-page", Json{{"b", 1}, {"a", 2}}).value(), Json(nullptr));
  EXPECT_EQ(page::load_character("zz-page").value().dump(), R"({"a":2,"b":1})");
  auto ids = page::list_characters().value();
  ASSERT_TRUE(ids.is_array());
  EXPECT_NE(std::find(ids.begin(), ids.end(), Json("zz-page")), ids.end());
  EXPECT_EQ(page::delete_character("zz-page").value(), Json(nullptr));
  EXPECT_EQ(page::load_character("zz-page").error(), "character zz-page not found");
  EXPECT_EQ(page::save_character("../zz", nullptr).error(), "invalid id (only a-zA-Z0-9_-)");

  ASSERT_EQ(page::clear_session().value(), Json(nullptr));
  EXPECT_EQ(page::load_session().value(), Json(nullptr));
  ASSERT_EQ(page::save_session("acc", "ref").value(), Json(nullptr));
  EXPECT_EQ(page::load_session().value().dump(), R"({"access":"acc","refresh":"ref"})");
  ASSERT_EQ(page::clear_session().value(), Json(nullptr));
  EXPECT_EQ(page::load_session().value(), Json(nullptr));
}

}  // namespace
}  // namespace nymra
