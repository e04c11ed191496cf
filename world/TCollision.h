// Geometric tests of the game world: box overlap (touching counts), a strict
// point-in-box test that also prints its answer, point distance and the gap
// between two boxes. Screen pixels, x to the right, y downward.
#pragma once

#include <cstdint>

#include "platform/runtime.h"

class TCollision : public Object {
 public:
  // 1 when box A (ax1, ay1)-(ax2, ay2) and box B overlap or touch, else 0.
  // Pure comparison: the inner test of every tile loop.
  static uint8_t BoundingBox(float ax1, float ay1, float ax2, float ay2, float bx1, float by1, float bx2, float by2);
  // 1 when (px, py) lies strictly inside the box; draws "0" or "1" at (px, py + 70).
  static uint8_t PointToBox(int32_t px, int32_t py, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // Straight-line distance between two points.
  static float Dist(float x1, float y1, float x2, float y2);
  // Gap between two boxes given by top-left corner and size: the gap on the
  // separated axis, the sum of both gaps off a corner, 0 when they overlap.
  static float BoxDist(float x, float y, float w, float h, float x2, float y2, float w2, float h2);
};

// A box by its corners, as the actors' tests take them.
struct TBox {
  float left, top, right, bottom;
};

inline bool Overlap(const TBox& a, const TBox& b) {
  return TCollision::BoundingBox(a.left, a.top, a.right, a.bottom, b.left, b.top, b.right, b.bottom) == 1;
}
