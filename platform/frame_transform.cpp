// The turn a frame is drawn at, and the pixel rule that maps screen pixels
// back into the frame.
#include "platform/frame_transform.h"

#include <algorithm>
#include <cmath>

namespace {

int ClampToPixel(double v) {
  constexpr double kLimit = 1 << 30;
  // The negated test also sends NaN to the lower limit; casting NaN or an out-of-range double to
  // int is undefined.
  if (!(v > -kLimit)) return -(1 << 30);
  if (v > kLimit) return 1 << 30;
  return static_cast<int>(v);
}

}  // namespace

TTurn TurnOfAnyAngle(float degrees) {
  TTurn turn;
  double d = std::isfinite(degrees) ? std::fmod(static_cast<double>(degrees), 360.0) : 0.0;
  // fmod keeps the sign of its first argument, so -90 arrives here as -90 and becomes 270, quarter
  // turn 3.
  if (d < 0) d += 360.0;
  if (d == 0.0) {
    turn.cosr = 1; turn.sinr = 0; turn.quarterTurns = 0;
  } else if (d == 90.0) {
    turn.cosr = 0; turn.sinr = 1; turn.quarterTurns = 1;
  } else if (d == 180.0) {
    turn.cosr = -1; turn.sinr = 0; turn.quarterTurns = 2;
  } else if (d == 270.0) {
    turn.cosr = 0; turn.sinr = -1; turn.quarterTurns = 3;
  } else {
    const double radians = d * (3.14159265358979323846 / 180.0);
    turn.cosr = std::cos(radians);
    turn.sinr = std::sin(radians);
    turn.quarterTurns = -1;
  }
  return turn;
}

TFrameTransform::TFrameTransform(int w, int h, float handleX, float handleY, float x, float y, float rotation,
                                 float xscale, float yscale)
    : width(w), height(h), px(x), py(y), hx(handleX), hy(handleY), sx(xscale), sy(yscale) {
  const TTurn turn = TurnOf(rotation);
  cosr = turn.cosr;
  sinr = turn.sinr;
  quarterTurns = turn.quarterTurns;
  // Returning here leaves the bounds at 0, so Map rejects every pixel before it could divide by a
  // zero scale.
  if (w <= 0 || h <= 0 || sx == 0 || sy == 0 || !std::isfinite(sx) || !std::isfinite(sy) ||
      !std::isfinite(px) || !std::isfinite(py) || !std::isfinite(hx) || !std::isfinite(hy)) {
    return;  // covers nothing
  }
  double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
  for (int corner = 0; corner < 4; ++corner) {
    double fx = ((corner & 1) ? w : 0) - hx, fy = ((corner & 2) ? h : 0) - hy;
    fx *= sx;
    fy *= sy;
    double X = px + fx * cosr - fy * sinr, Y = py + fx * sinr + fy * cosr;
    minX = std::min(minX, X);
    maxX = std::max(maxX, X);
    minY = std::min(minY, Y);
    maxY = std::max(maxY, Y);
  }
  // A pixel belongs when its centre lies inside: one spare pixel each side.
  x0 = ClampToPixel(std::floor(minX - 0.5) - 1);
  // An unscaled, unturned frame 8 pixels high with handle 0 at y = 10 gets y0 = 8 and y1 = 19; Map
  // then accepts rows 10 to 17.
  y0 = ClampToPixel(std::floor(minY - 0.5) - 1);
  x1 = ClampToPixel(std::ceil(maxX) + 1);
  y1 = ClampToPixel(std::ceil(maxY) + 1);
}

bool TFrameTransform::Map(int X, int Y, int* fx, int* fy) const {
  if (X < x0 || X >= x1 || Y < y0 || Y >= y1) return false;
  const double dx = (X + 0.5) - px, dy = (Y + 0.5) - py;
  // Undoes the constructor's corner mapping in reverse order: turn back, unscale, add the handle.
  // At quarter turn 1, scale 1 and handle 0, dx = -0.5 and dy = 2.5 give u = 2.5, v = 0.5: frame
  // pixel (2, 0).
  const double u = (dx * cosr + dy * sinr) / sx + hx;
  const double v = (dy * cosr - dx * sinr) / sy + hy;
  // Must precede the casts: truncation would turn -0.5 into 0 and admit a pixel outside the frame.
  if (!(u >= 0 && u < width && v >= 0 && v < height)) return false;
  *fx = static_cast<int>(u);
  *fy = static_cast<int>(v);
  return true;
}
