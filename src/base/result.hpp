#pragma once
// Every native operation answers a value or an error text (never a numeric code).
#include <string>
#include <utility>
#include <variant>

namespace nymra {

struct Error {
  std::string text;
};

template <class T>
class Result {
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
