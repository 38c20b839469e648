#pragma once
// File-system error texts in one form everywhere: the system message, then
// " (os error N)" with the error number.
#include <string>
#include <system_error>

namespace nymra {

std::string os_error_text(const std::error_code& code);
std::string os_error_text(int errno_value);

}  // namespace nymra
