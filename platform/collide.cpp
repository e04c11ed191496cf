// The pixel-exact frame collision test. Unscaled quarter turns at ordinary
// places compare bit masks of the turned frames a word at a time; everything
// else walks the shared pixels with the drawing rule (TFrameTransform).
#include "platform/collide.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/frame_transform.h"

namespace {

// One bit per pixel, set where alpha >= 128; bit x of a row is pixel x.
struct TBitMask {
  int width = 0, height = 0, words = 0;
  std::vector<uint64_t> bits;
  const uint64_t* Row(int y) const { return bits.data() + static_cast<size_t>(y) * words; }
  // 64 bits of a row from bit `at` on (pixels past the row read as 0).
  uint64_t Bits64(int y, int at) const {
    const uint64_t* row = Row(y);
    int word = at >> 6, shift = at & 63;
    if (word >= words) return 0;
    uint64_t v = row[word] >> shift;
    if (shift != 0 && word + 1 < words) v |= row[word + 1] << (64 - shift);
    return v;
  }
};

bool Solid(const TImage& image, int frame, int x, int y) { return image.Alpha(frame, x, y) >= 128; }

// The frame turned clockwise by `turns` quarter turns, as drawn.
std::shared_ptr<const TBitMask> BuildMask(const TImage& image, int frame, int turns) {
  auto mask = std::make_shared<TBitMask>();
  const int w = image.width, h = image.height;
  const bool swap = turns % 2 == 1;
  mask->width = swap ? h : w;
  mask->height = swap ? w : h;
  mask->words = (mask->width + 63) / 64;
  mask->bits.assign(static_cast<size_t>(mask->words) * mask->height, 0);
  for (int my = 0; my < mask->height; ++my) {
    for (int mx = 0; mx < mask->width; ++mx) {
      int fx = mx, fy = my;
      switch (turns) {
        case 1: fx = my; fy = h - 1 - mx; break;
        case 2: fx = w - 1 - mx; fy = h - 1 - my; break;
        case 3: fx = w - 1 - my; fy = mx; break;
        default: break;
      }
      if (Solid(image, frame, fx, fy)) {
        mask->bits[static_cast<size_t>(my) * mask->words + (mx >> 6)] |= uint64_t{1} << (mx & 63);
      }
    }
  }
  return mask;
}

struct TCollisionCache {
  std::vector<std::array<std::shared_ptr<const TBitMask>, 4>> masks;  // per frame, per quarter turn
};

const TBitMask& MaskFor(const TImage& image, int frame, int turns) {
  // The image holds the cache; a plain pointer to it saves two reference counts a call.
  auto* cache = static_cast<TCollisionCache*>(image.collisionCache.get());
  if (!cache || cache->masks.size() != image.frames.size()) {
    auto fresh = std::make_shared<TCollisionCache>();
    fresh->masks.resize(image.frames.size());
    cache = fresh.get();
    image.collisionCache = std::move(fresh);
  }
  auto& slot = cache->masks[static_cast<size_t>(frame)][static_cast<size_t>(turns)];
  if (!slot) slot = BuildMask(image, frame, turns);
  return *slot;
}

// A coordinate within 2^20 of the origin on a grid of 2^-20: every sum the
// pixel mapping forms from such values is exact in double precision.
bool OnFineGrid(double v) {
  if (!(std::fabs(v) < 0x1p20)) return false;
  const double scaled = v * 0x1p20;
  return scaled == static_cast<double>(static_cast<int64_t>(scaled));
}

// Where the turned mask's top-left pixel lies on the screen. With exact sums
// TFrameTransform::Map takes screen column X to frame column
// floor(X + 0.5 - x + handleX) (and so on for the other turns), and the
// origin follows in closed form. Where the sums might round, false: the
// per-pixel rule decides.
bool MaskOrigin(const TImage& image, float x, float y, int turns, int* originX, int* originY) {
  const double px = x, py = y, hx = image.handleX, hy = image.handleY;
  if (!OnFineGrid(px) || !OnFineGrid(py) || !OnFineGrid(hx) || !OnFineGrid(hy)) return false;
  const int w = image.width, h = image.height;
  // floor, for the small values that reach here
  auto f = [](double v) {
    const int i = static_cast<int>(v);
    return static_cast<double>(i) > v ? i - 1 : i;
  };
  switch (turns) {
    case 0:
      *originX = -f(0.5 - px + hx);
      *originY = -f(0.5 - py + hy);
      return true;
    case 1:
      *originX = 1 - h + f(hy - 0.5 + px);
      *originY = -f(0.5 - py + hx);
      return true;
    case 2:
      *originX = 1 - w + f(hx - 0.5 + px);
      *originY = 1 - h + f(hy - 0.5 + py);
      return true;
    case 3:
      *originX = -f(0.5 - px + hy);
      *originY = 1 - w + f(hx - 0.5 + py);
      return true;
    default:
      return false;
  }
}

bool MasksOverlap(const TBitMask& a, int ax, int ay, const TBitMask& b, int bx, int by) {
  int left = std::max(ax, bx), right = std::min(ax + a.width, bx + b.width);
  int top = std::max(ay, by), bottom = std::min(ay + a.height, by + b.height);
  if (left >= right || top >= bottom) return false;
  if (a.words == 1 && b.words == 1) {
    // Rows of at most 64 pixels: one word each, both shifted so that bit 0
    // is the overlap's left column.
    const int shiftA = left - ax, shiftB = left - bx, n = right - left;
    const uint64_t keep = n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
    const uint64_t* rowA = a.bits.data() + (top - ay);
    const uint64_t* rowB = b.bits.data() + (top - by);
    for (int i = 0, rows = bottom - top; i < rows; ++i) {
      if ((rowA[i] >> shiftA) & (rowB[i] >> shiftB) & keep) return true;
    }
    return false;
  }
  for (int Y = top; Y < bottom; ++Y) {
    for (int X = left; X < right; X += 64) {
      int n = std::min(64, right - X);
      uint64_t keep = n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
      if (a.Bits64(Y - ay, X - ax) & b.Bits64(Y - by, X - bx) & keep) return true;
    }
  }
  return false;
}

bool FramesOverlapPerPixel(const TImage& a, int frameA, const TFrameTransform& ta, const TImage& b, int frameB,
                           const TFrameTransform& tb) {
  int left = std::max(ta.x0, tb.x0), right = std::min(ta.x1, tb.x1);
  int top = std::max(ta.y0, tb.y0), bottom = std::min(ta.y1, tb.y1);
  for (int Y = top; Y < bottom; ++Y) {
    for (int X = left; X < right; ++X) {
      int fx = 0, fy = 0;
      if (!ta.Map(X, Y, &fx, &fy) || !Solid(a, frameA, fx, fy)) continue;
      if (tb.Map(X, Y, &fx, &fy) && Solid(b, frameB, fx, fy)) return true;
    }
  }
  return false;
}

}  // namespace

int ImageFramesCollide(const TImageRef& image1, float x1, float y1, int frame1, float rotation1, float xscale1,
                       float yscale1, const TImageRef& image2, float x2, float y2, int frame2, float rotation2,
                       float xscale2, float yscale2) {
  if (!image1 || !image2 || !image1->HasFrame(frame1) || !image2->HasFrame(frame2)) return 0;
  const TImage& a = *image1;
  const TImage& b = *image2;
  // Unscaled quarter turns at ordinary places: the masks alone decide.
  if (xscale1 == 1.0f && yscale1 == 1.0f && xscale2 == 1.0f && yscale2 == 1.0f && a.width > 0 && a.height > 0 &&
      b.width > 0 && b.height > 0) {
    const int turnsA = TurnOf(rotation1).quarterTurns, turnsB = TurnOf(rotation2).quarterTurns;
    int ax = 0, ay = 0, bx = 0, by = 0;
    if (turnsA >= 0 && turnsB >= 0 && MaskOrigin(a, x1, y1, turnsA, &ax, &ay) &&
        MaskOrigin(b, x2, y2, turnsB, &bx, &by)) {
      return MasksOverlap(MaskFor(a, frame1, turnsA), ax, ay, MaskFor(b, frame2, turnsB), bx, by) ? 1 : 0;
    }
  }
  TFrameTransform ta(a.width, a.height, a.handleX, a.handleY, x1, y1, rotation1, xscale1, yscale1);
  TFrameTransform tb(b.width, b.height, b.handleX, b.handleY, x2, y2, rotation2, xscale2, yscale2);
  return FramesOverlapPerPixel(a, frame1, ta, b, frame2, tb) ? 1 : 0;
}
