#pragma once
// Every native operation answers a value or an error text (never a numeric code). A result
// must be looked at: dropping one is a compile warning.
#include <string>
#include <utility>
#include <variant>

namespace nymra {

struct Error {
  std::string text;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  const std::string& error() const { return std::get<1>(state_).text; }

 private:
  std::variant<T, Error> state_;
};

// A result without a value: success or an error text.
using Status = Result<std::monostate>;
inline Status success() { return Status(std::monostate{}); }
inline Error fail(std::string text) { return Error{std::move(text)}; }

}  // namespace nymra

// Passes a failed result's error on to the caller, else gives its value:
//   fs::path path = TRY(path_for(id));
//   TRY(store.write(path, value));
// The caller returns a Result or Status. (A statement expression, as GCC and Clang accept.)
#define TRY(expression)                                                       \
  ({                                                                          \
    auto nymra_try_result_ = (expression);                                    \
    if (!nymra_try_result_) return ::nymra::fail(nymra_try_result_.error());  \
    std::move(nymra_try_result_.value());                                     \
  })
