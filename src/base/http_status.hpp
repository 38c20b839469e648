#pragma once
#include <string>

namespace nymra {

// An HTTP status as its number, a space and the standard reason phrase ("404 Not Found"), or
// "<unknown status code>" in place of the phrase for a code that has none.
std::string http_status_text(long code);

}  // namespace nymra
