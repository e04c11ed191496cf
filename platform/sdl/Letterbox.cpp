#include "platform/sdl/Letterbox.h"

#include <algorithm>
#include <cmath>

TLetterbox TLetterbox::Fit(int pw, int ph, int sw, int sh) {
  TLetterbox box;
  if (pw <= 0 || ph <= 0 || sw <= 0 || sh <= 0) {
    box.width = std::max(pw, 0);
    box.height = std::max(ph, 0);
    return box;
  }
  double fit = std::min(static_cast<double>(sw) / pw, static_cast<double>(sh) / ph);
  box.scale = fit >= 1.0 ? std::floor(fit) : fit;
  box.width = std::max(1, static_cast<int>(std::lround(pw * box.scale)));
  box.height = std::max(1, static_cast<int>(std::lround(ph * box.scale)));
  box.width = std::min(box.width, sw);
  box.height = std::min(box.height, sh);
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
