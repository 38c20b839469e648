// The program's own page commands, one row each: the name, the arguments in the order in
// which they are taken (text(key) for a JSON string, any_json(key) for any value), where the
// body runs, and the body. A body taking `const AppHandle&` gets the application handle.
//
// Only commands whose body exists are listed: any other name is answered "Command {} not
// found" by the bridge.
#include "app/command_dispatcher.hpp"

namespace nymra {

const CommandTable& command_table() {
  static const CommandTable table = {
  };
  return table;
}

}  // namespace nymra
