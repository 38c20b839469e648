#pragma once
#include "context/settings.hpp"

namespace nymra {

// Builds and runs the desktop program; answers the process exit code (0 when the window
// closes or a later start handed over, 101 after a fatal start-up failure).
int run(int argc, char** argv, const Settings& settings);

}  // namespace nymra
