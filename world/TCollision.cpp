// Box, point and distance tests of the game world.
#include "world/TCollision.h"

#include <cmath>

#include "platform/graphics.h"

// A NaN coordinate makes its comparisons false, so it can't separate the boxes on that side.
uint8_t TCollision::BoundingBox(float ax1, float ay1, float ax2, float ay2, float bx1, float by1, float bx2,
                                float by2) {
  // Strict comparisons: boxes sharing only an edge or a corner overlap.
  if (ax1 > bx2) return 0;
  if (ax2 < bx1) return 0;
  if (ay1 > by2) return 0;
  if (ay2 < by1) return 0;
  return 1;
}

uint8_t TCollision::PointToBox(int32_t px, int32_t py, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  uint8_t result = 0;
  // Unlike BoundingBox, a point exactly on an edge counts as outside.
  if (x1 < px && px < x2 && y1 < py && py < y2) result = 1;
  // Widened to 64 bits so that adding 70 can't overflow when py is near the int32_t limit.
  DrawTextAt(IntToText(result), static_cast<float>(px), static_cast<float>(static_cast<int64_t>(py) + 70));
  return result;
}

float TCollision::Dist(float x1, float y1, float x2, float y2) {
  // Subtracted and squared in double, since the squares of large floats would overflow a float.
  const double dx = static_cast<double>(x2) - static_cast<double>(x1);
  const double dy = static_cast<double>(y2) - static_cast<double>(y1);
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

float TCollision::BoxDist(float x, float y, float w, float h, float x2, float y2, float w2, float h2) {
  const double ax = x, ay = y, aw = w, ah = h, bx = x2, by = y2, bw = w2, bh = h2;
  // Horizontal: -1 A left of B, 0 overlapping, +1 right of B; likewise vertical.
  int horizontal = 0;
  double gx = 0.0;
  // Touching edges count as separated with a gap of 0, so a shared edge adds nothing to the
  // result.
  if (ax + aw <= bx) {
    horizontal = -1;
    gx = bx - (ax + aw);
  } else if (ax >= bx + bw) {
    horizontal = 1;
    gx = ax - (bx + bw);
  }
  int vertical = 0;
  double gy = 0.0;
  if (ay + ah <= by) {
    vertical = -1;
    gy = by - (ay + ah);
  } else if (ay >= by + bh) {
    vertical = 1;
    gy = ay - (by + bh);
  }
  double result = 0.0;
  if (horizontal != 0 && vertical != 0) {
    result = gx + gy;
  } else if (horizontal != 0) {
    result = gx;
  } else if (vertical != 0) {
    result = gy;
  }
  return static_cast<float>(result);
}
