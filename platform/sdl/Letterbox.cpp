#include "platform/sdl/Letterbox.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

TLetterbox TLetterbox::Fit(int pw, int ph, int sw, int sh) {
  TLetterbox box;
  if (pw <= 0 || ph <= 0 || sw <= 0 || sh <= 0) {
    box.width = std::max(pw, 0);
    box.height = std::max(ph, 0);
    return box;
  }
  // The side that limits the scale is filled exactly; the other is rounded.
  const int64_t across = static_cast<int64_t>(sw) * ph, down = static_cast<int64_t>(sh) * pw;
  if (across <= down) {
    box.width = sw;
    box.height = static_cast<int>(std::lround(static_cast<double>(ph) * sw / pw));
  } else {
    box.height = sh;
    box.width = static_cast<int>(std::lround(static_cast<double>(pw) * sh / ph));
  }
  box.width = std::clamp(box.width, 1, sw);
  box.height = std::clamp(box.height, 1, sh);
  box.scale = static_cast<double>(box.width) / pw;
  // The smallest whole number whose picture covers the box.
  box.prescale = std::max(1, std::max((box.width + pw - 1) / pw, (box.height + ph - 1) / ph));
  box.x = (sw - box.width) / 2;
  box.y = (sh - box.height) / 2;
  return box;
}

void TLetterbox::ToPicture(int pw, int ph, int sx, int sy, int* px, int* py) const {
  if (width <= 0 || height <= 0) {
    *px = sx;
    *py = sy;
    return;
  }
  // Pixel centres map to the picture pixel whose area holds them.
  int mx = static_cast<int>(std::floor((sx - x + 0.5) * pw / width));
  int my = static_cast<int>(std::floor((sy - y + 0.5) * ph / height));
  *px = std::clamp(mx, 0, std::max(pw - 1, 0));
  *py = std::clamp(my, 0, std::max(ph - 1, 0));
}
