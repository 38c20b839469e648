#pragma once
// Assertions on a Result that say why they failed:
//   ASSERT_TRUE(succeeded(store.save("a", doc)));   // prints the error text when it fails
//   EXPECT_FALSE(succeeded(parse("x")));           // says that it succeeded when it fails
// and a printer, so that a Result compared or shown by GoogleTest reads as its value or its
// error text.
#include <gtest/gtest.h>

#include <ostream>

#include "base/result.hpp"

namespace nymra {

template <class T>
::testing::AssertionResult succeeded(const Result<T>& result) {
  if (result) return ::testing::AssertionSuccess() << "it succeeded";
  return ::testing::AssertionFailure() << "error: " << result.error();
}

template <class T>
void PrintTo(const Result<T>& result, std::ostream* out) {
  if (result) {
    *out << "ok: " << ::testing::PrintToString(result.value());
  } else {
    *out << "error: " << result.error();
  }
}

}  // namespace nymra
