#pragma once
#include "app/command_dispatcher.hpp"

namespace nymra {

// The command table with two echo commands added ("test_echo" at once, "test_echo_task" as a
// task). Used only when the program runs under the desktop tests (NYMRA_TEST_HOOKS=1).
CommandTable command_table_with_test_commands();

}  // namespace nymra
