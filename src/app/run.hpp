#pragma once
#include "app/command_dispatcher.hpp"
#include "context/settings.hpp"

namespace nymra {

class WindowExtras;

// What only the test program (tests/support, never installed) adds: page commands of its
// own and the window's test hooks. The program users run passes nothing.
struct TestAdditions {
  CommandTable commands;  // added to the program's own
  WindowExtras* window = nullptr;
};

// Builds and runs the desktop program; answers the process exit code (0 when the window
// closes or a later start handed over, 101 after a fatal start-up failure).
int run(int argc, char** argv, const Settings& settings, const TestAdditions* test = nullptr);

}  // namespace nymra
