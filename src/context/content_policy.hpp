#pragma once
#include <string_view>

namespace nymra {

// The Content-Security-Policy sent with every file the window loads. Pages, their scripts
// and a theme pack's style sheet reach nothing but the program's own origin: no outside
// host, no inline script, no eval. What the pages need beyond that: inline styles (the
// banners style themselves, a pack is added as a style element), WebAssembly and blob:
// workers (the dice kit's physics), data:/blob: images (the dice kit's textures).
std::string_view window_content_policy();

}  // namespace nymra
