/*
 * Builds a storage failure from a system error code, a DPAPI error or ready text, turning it into
 * text at once, so that to_string only has to put the kind's prefix before the detail.
 */
#include "store/storage_error.hpp"

#include "store/os_error.hpp"

namespace nymra {

StorageError StorageError::io(const std::error_code& code) { return {Kind::Io, os_error_text(code)}; }
StorageError StorageError::io_text(std::string text) { return {Kind::Io, std::move(text)}; }
StorageError StorageError::dpapi(const DpapiError& error) { return {Kind::Dpapi, error.to_string()}; }
StorageError StorageError::json(std::string text) { return {Kind::Json, std::move(text)}; }

std::string StorageError::to_string() const {
  switch (kind_) {
    case Kind::Io:
      return "io: " + detail_;
    case Kind::Dpapi:
      return "dpapi: " + detail_;
    case Kind::Json:
      break;
  }
  return "json: " + detail_;
}

}  // namespace nymra
