// Process entry of the desktop program: everything happens in run().
#include "app/run.hpp"

int main(int argc, char** argv) { return nymra::run(argc, argv); }
