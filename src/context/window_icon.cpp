#include "context/window_icon.hpp"

#include <algorithm>
#include <cmath>

namespace nymra {
namespace {

constexpr int kDesignSize = 32;  // the strokes below are drawn on a 32 x 32 grid
constexpr double kBackground[3] = {0x7A, 0x2C, 0x2C};
constexpr double kLetter[3] = {0xFF, 0xFC, 0xE7};

// The letter as three strokes: two stems and the diagonal between them.
bool inside_letter(double x, double y) {
  constexpr double top = 7.0, bottom = 25.0;
  if (y < top || y > bottom) return false;
  if (x >= 9.0 && x <= 12.5) return true;   // left stem
  if (x >= 19.5 && x <= 23.0) return true;  // right stem
  // Diagonal from the top of the left stem to the bottom of the right one.
  const double ax = 10.0, ay = top, bx = 22.0, by = bottom;
  const double dx = bx - ax, dy = by - ay;
  const double distance = std::abs(dy * x - dx * y + bx * ay - by * ax) / std::hypot(dx, dy);
  return distance <= 1.9;
}

}  // namespace

WindowIcon draw_icon(int size) {
  WindowIcon icon{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4)};
  constexpr int kSamples = 4;  // 4 x 4 samples a pixel for smooth edges
  const double scale = static_cast<double>(kDesignSize) / size;
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      int hits = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          hits += inside_letter((px + (sx + 0.5) / kSamples) * scale, (py + (sy + 0.5) / kSamples) * scale);
        }
      }
      const double coverage = static_cast<double>(hits) / (kSamples * kSamples);
      std::uint8_t* pixel = &icon.rgba[(static_cast<std::size_t>(py) * size + px) * 4];
      for (int c = 0; c < 3; ++c) {
        pixel[c] = static_cast<std::uint8_t>(std::lround(kBackground[c] + (kLetter[c] - kBackground[c]) * coverage));
      }
      pixel[3] = 0xFF;
    }
  }
  return icon;
}

WindowIcon make_window_icon() { return draw_icon(kDesignSize); }

}  // namespace nymra
