// sheet_sealer <plain-json-path> [id]: seals a plain character JSON file into the desktop
// program's character store for the user who runs it.
#include <iostream>
#include <string>
#include <vector>

#include "store/sheet_sealer.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  return nymra::run_sheet_sealer(args, nymra::process_environment(), std::cout, std::cerr,
                                 nymra::default_data_protector());
}
