#pragma once
#include "app/command_dispatcher.hpp"

namespace nymra {

// Two echo commands for the desktop tests and the shell benchmark ("test_echo" at once,
// "test_echo_task" as a task), and two for the bridge benchmark ("test_main_loop_watch",
// "test_store_timing"). Only the test program adds them.
CommandTable test_commands();

}  // namespace nymra
