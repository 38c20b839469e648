#pragma once
// Half of a surrogate pair in JSON text. A page's string may hold one (a name cut inside an
// emoji), and JSON.stringify writes it as a \u escape of its own. The readers of the page's
// text take such an escape as U+FFFD, the replacement character, rather than refuse the
// whole document; answers from outside (strict_json) still refuse it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace nymra {

// The value of the four hex digits at `at`, or -1.
int read_hex4(std::string_view text, std::size_t at);

// What the \u escape whose backslash is at `at` holds: no surrogate, a high surrogate with the
// escape of its low one right after it (twelve bytes in all), or half a pair alone.
enum class SurrogateEscape { none, pair, lone };
SurrogateEscape surrogate_escape_at(std::string_view text, std::size_t at);

// The text with each lone surrogate escape written as \ufffd (as long as the escape, so that
// positions in error texts stay true); nothing when the text holds none.
std::optional<std::string> replace_lone_surrogate_escapes(std::string_view text);

}  // namespace nymra
