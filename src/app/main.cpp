// Process entry of the desktop program: everything happens in run(), with the values the
// build fixed.
#include "app/run.hpp"

int main(int argc, char** argv) { return nymra::run(argc, argv, nymra::compiled_settings()); }
