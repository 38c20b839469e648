#pragma once
// The console tool's whole run: `sheet_sealer <plain-json-path> [id]` seals a plain JSON
// file into the character folder with the store's own writer. Answers the exit code:
// 0 written, 1 a step failed, 2 no input path, 101 an argument that is not UTF-8 text.
// At most one line goes to `out` or `err`.
#include <ostream>
#include <string>
#include <vector>

#include "platform/data_protector.hpp"
#include "store/app_paths.hpp"

namespace nymra {

// args holds the program's path first, as the process received it.
int run_sheet_sealer(const std::vector<std::string>& args, const EnvReader& env, std::ostream& out,
                     std::ostream& err, DataProtector& protector);

}  // namespace nymra
