#pragma once
// The failure of reading or writing a protected JSON file.
#include <string>
#include <system_error>

#include "platform/data_protector.hpp"

namespace nymra {

class StorageError {
 public:
  enum class Kind { Io, Dpapi, Json };

  static StorageError io(const std::error_code& code);
  static StorageError io_text(std::string text);  // an error the writer makes itself
  static StorageError dpapi(const DpapiError& error);
  static StorageError json(std::string text);

  Kind kind() const { return kind_; }
  // "io: {}", "dpapi: {}" (with "DPAPI: {}" inside) or "json: {}".
  std::string to_string() const;

 private:
  StorageError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}
  Kind kind_;
  std::string detail_;
};

}  // namespace nymra
