// Frame collision written out plainly, for the tests to hold
// ImageFramesCollide against: a screen pixel belongs to a frame when its
// centre, turned back and unscaled about the handle, falls inside the frame;
// two frames collide when some pixel is solid (alpha 128 or more) in both.
// Slow on purpose and shares no code with the platform.
#pragma once

#include <cmath>

#include "platform/image.h"

struct TPlainPlacement {
  TImageRef image;
  int frame = 0;
  double x = 0, y = 0, rotation = 0, xscale = 1, yscale = 1;
};

inline bool PlainSolidUnder(const TPlainPlacement& p, int X, int Y) {
  double deg = std::fmod(p.rotation, 360.0);
  if (deg < 0) deg += 360;
  double c, s;
  if (deg == 0) { c = 1; s = 0; }
  else if (deg == 90) { c = 0; s = 1; }
  else if (deg == 180) { c = -1; s = 0; }
  else if (deg == 270) { c = 0; s = -1; }
  else { c = std::cos(deg * M_PI / 180); s = std::sin(deg * M_PI / 180); }
  const double dx = X + 0.5 - p.x, dy = Y + 0.5 - p.y;
  const double u = (c * dx + s * dy) / p.xscale + p.image->handleX;
  const double v = (-s * dx + c * dy) / p.yscale + p.image->handleY;
  if (u < 0 || v < 0 || u >= p.image->width || v >= p.image->height) return false;
  return p.image->Alpha(p.frame, static_cast<int>(std::floor(u)), static_cast<int>(std::floor(v))) >= 128;
}

// Searches the pixels within `reach` of the first frame's point, where both
// frames must share their solid pixels if they share any.
inline int PlainCollide(const TPlainPlacement& a, const TPlainPlacement& b, int reach = 48) {
  const int cx = static_cast<int>(std::floor(a.x)), cy = static_cast<int>(std::floor(a.y));
  for (int Y = cy - reach; Y < cy + reach; ++Y)
    for (int X = cx - reach; X < cx + reach; ++X)
      if (PlainSolidUnder(a, X, Y) && PlainSolidUnder(b, X, Y)) return 1;
  return 0;
}
