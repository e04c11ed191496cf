// The pixels of a line, stepped the same way by every renderer, so the
// software rasteriser and the GL backend agree pixel for pixel.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>

// Pixel index of a coordinate, kept far from int overflow.
inline int PixelOf(double v) {
  constexpr double kLimit = 1 << 30;
  if (!(v > -kLimit)) return -(1 << 30);
  if (v > kLimit) return 1 << 30;
  return static_cast<int>(std::floor(v));
}

// Bresenham over whole pixels from (x1, y1) to (x2, y2), the end pixel only
// when lastPixel is not 0; plot(X, Y) for each. Stops once the walk has left
// a width x height picture on its far side, since nothing more can show.
template <class Plot>
void WalkLinePixels(double x1, double y1, double x2, double y2, int lastPixel, int width, int height, Plot plot) {
  int X = PixelOf(x1), Y = PixelOf(y1);
  const int endX = PixelOf(x2), endY = PixelOf(y2);
  const int64_t stepsX = std::llabs(int64_t{endX} - X), stepsY = std::llabs(int64_t{endY} - Y);
  // Nothing could land on the picture from that far away.
  if (stepsX > (int64_t{1} << 24) || stepsY > (int64_t{1} << 24)) return;
  const int sx = X < endX ? 1 : -1, sy = Y < endY ? 1 : -1;
  int64_t err = stepsX - stepsY;
  for (;;) {
    const bool last = X == endX && Y == endY;
    if (last && !lastPixel) break;
    plot(X, Y);
    if (last) break;
    if ((sx > 0 ? X > width : X < -1) || (sy > 0 ? Y > height : Y < -1)) break;
    const int64_t e2 = 2 * err;
    if (e2 > -stepsY) {
      err -= stepsY;
      X += sx;
    }
    if (e2 < stepsX) {
      err += stepsX;
      Y += sy;
    }
  }
}
