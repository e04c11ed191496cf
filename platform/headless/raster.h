// A software rasteriser with the same rules as the real renderer: pixel
// centres at +0.5, rotation about the handle, mask and alpha blending, the
// built-in font. The test backend draws into it; the pixel tests of the real
// backend compare against the same rules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/image.h"

class TRaster {
 public:
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4, rows top to bottom

  void Resize(int w, int h);
  void Clear(uint8_t red, uint8_t green, uint8_t blue);
  void FillRect(const TDrawState& state, float x, float y, float w, float h);
  void DrawLine(const TDrawState& state, float x1, float y1, float x2, float y2, int lastPixel);
  void DrawImage(const TDrawState& state, const TImage& image, int frame, float x, float y);
  void DrawText(const TDrawState& state, const std::string& text, float x, float y);
  uint32_t Pixel(int x, int y) const;  // 0xRRGGBBAA
};
