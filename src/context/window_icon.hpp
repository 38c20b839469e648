#pragma once
#include "context/app_context.hpp"

namespace nymra {

// The 32 x 32 window icon: a cream capital "N" centred on a dark red square, drawn in code
// (4,096 bytes of opaque RGBA).
WindowIcon make_window_icon();

// The same design at `size` x `size` pixels (the desktop entry's icons).
WindowIcon draw_icon(int size);

}  // namespace nymra
