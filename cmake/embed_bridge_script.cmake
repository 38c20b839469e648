# cmake -DINPUT=bridge.js -DOUTPUT=bridge_script.cpp -P embed_bridge_script.cmake
# Writes a C++ source whose page_bridge_script() answers the input file's bytes.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
# 32 bytes a line, each as 0xNN.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
"// Generated from src/context/bridge.js by cmake/embed_bridge_script.cmake; do not edit.
#include \"context/bridge_script.hpp\"

namespace nymra {
namespace {

const char kBridgeScript[${size} + 1] = {
    ${bytes}0};

}  // namespace

std::string_view page_bridge_script() { return {kBridgeScript, ${size}}; }

}  // namespace nymra
")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
