/*
 * Formats a system error as its message and number, such as "No such file or directory (os error
 * 2)" for ENOENT.
 */
#include "store/os_error.hpp"

namespace nymra {

std::string os_error_text(const std::error_code& code) {
  return code.message() + " (os error " + std::to_string(code.value()) + ")";
}

std::string os_error_text(int errno_value) { return os_error_text(std::error_code(errno_value, std::system_category())); }

}  // namespace nymra
