// The software rasteriser. Shapes, frames and text all go through one pixel
// rule (TFrameTransform: pixel centres mapped back into the source) and one
// blend step, so the test backend shows what the real renderer shows.
#include "platform/headless/raster.h"

#include "platform/line_walk.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/font.h"
#include "platform/frame_transform.h"

namespace {

uint8_t Times(uint8_t a, uint8_t b) { return static_cast<uint8_t>((a * b + 127) / 255); }

// One source texel (already coloured by nothing) onto the canvas.
void Plot(TRaster& r, const TDrawState& s, int X, int Y, uint8_t tr, uint8_t tg, uint8_t tb, uint8_t ta) {
  if (X < 0 || Y < 0 || X >= r.width || Y >= r.height) return;
  uint8_t* d = r.rgba.data() + (static_cast<size_t>(Y) * r.width + X) * 4;
  const uint8_t red = Times(tr, s.red), green = Times(tg, s.green), blue = Times(tb, s.blue);
  const double alpha = ta * static_cast<double>(s.alpha);  // 0..255
  switch (s.blend) {
    case kSolidBlend:
      break;
    case kAlphaBlend: {
      const double a = alpha / 255.0;
      d[0] = static_cast<uint8_t>(std::lround(red * a + d[0] * (1 - a)));
      d[1] = static_cast<uint8_t>(std::lround(green * a + d[1] * (1 - a)));
      d[2] = static_cast<uint8_t>(std::lround(blue * a + d[2] * (1 - a)));
      d[3] = 255;
      return;
    }
    default:  // mask: below one half is not drawn, the rest is opaque
      if (alpha < 127.5) return;
      break;
  }
  d[0] = red;
  d[1] = green;
  d[2] = blue;
  d[3] = 255;
}

// Walks the canvas pixels a transform covers; sample(fx, fy) plots one.
template <class Sample>
void Cover(TRaster& r, const TFrameTransform& t, Sample sample) {
  const int left = std::max(t.x0, 0), right = std::min(t.x1, r.width);
  const int top = std::max(t.y0, 0), bottom = std::min(t.y1, r.height);
  for (int Y = top; Y < bottom; ++Y) {
    for (int X = left; X < right; ++X) {
      int fx = 0, fy = 0;
      if (t.Map(X, Y, &fx, &fy)) sample(X, Y, fx, fy);
    }
  }
}

}  // namespace

void TRaster::Resize(int w, int h) {
  width = std::max(w, 0);
  height = std::max(h, 0);
  rgba.assign(static_cast<size_t>(width) * height * 4, 0);
  Clear(0, 0, 0);
}

void TRaster::Clear(uint8_t red, uint8_t green, uint8_t blue) {
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    rgba[i] = red;
    rgba[i + 1] = green;
    rgba[i + 2] = blue;
    rgba[i + 3] = 255;
  }
}

void TRaster::FillRect(const TDrawState& state, float x, float y, float w, float h) {
  // A one-pixel white frame scaled to the rectangle, turned about (x, y).
  TFrameTransform t(1, 1, 0, 0, x, y, state.rotation, w, h);
  Cover(*this, t, [&](int X, int Y, int, int) { Plot(*this, state, X, Y, 255, 255, 255, 255); });
}

void TRaster::DrawLine(const TDrawState& state, float x1, float y1, float x2, float y2, int lastPixel) {
  // The end turns about the start; then Bresenham over whole pixels.
  TFrameTransform turn(1, 1, 0, 0, 0, 0, state.rotation, 1, 1);
  const double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
  const double ex = x1 + dx * turn.cosr - dy * turn.sinr, ey = y1 + dx * turn.sinr + dy * turn.cosr;
  WalkLinePixels(x1, y1, ex, ey, lastPixel, width, height,
                 [&](int X, int Y) { Plot(*this, state, X, Y, 255, 255, 255, 255); });
}

void TRaster::DrawImage(const TDrawState& state, const TImage& image, int frame, float x, float y) {
  if (!image.HasFrame(frame)) return;
  TFrameTransform t(image.width, image.height, image.handleX, image.handleY, x, y, state.rotation, 1, 1);
  Cover(*this, t, [&](int X, int Y, int fx, int fy) {
    const uint32_t p = image.PixelRGBA(frame, fx, fy);
    Plot(*this, state, X, Y, static_cast<uint8_t>(p >> 24), static_cast<uint8_t>(p >> 16),
         static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p));
  });
}

void TRaster::DrawText(const TDrawState& state, const std::string& text, float x, float y) {
  if (text.empty()) return;
  // The whole line as one strip of 8-pixel cells, turned about its start.
  const int cells = static_cast<int>(std::min<size_t>(text.size(), 1u << 20));
  TFrameTransform t(cells * kFontCellWidth, kFontCellHeight, 0, 0, x, y, state.rotation, 1, 1);
  Cover(*this, t, [&](int X, int Y, int fx, int fy) {
    const uint8_t* rows = FontGlyphRows(static_cast<unsigned char>(text[static_cast<size_t>(fx / kFontCellWidth)]));
    const bool on = rows[fy] & (0x80 >> (fx % kFontCellWidth));
    Plot(*this, state, X, Y, 255, 255, 255, on ? 255 : 0);
  });
}

uint32_t TRaster::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  const uint8_t* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
