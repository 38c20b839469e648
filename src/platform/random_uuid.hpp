#pragma once
#include <string>

namespace nymra {

// A random UUID of version 4 in its 36-character lower-case text form (8-4-4-4-12).
std::string random_uuid_v4();

}  // namespace nymra
