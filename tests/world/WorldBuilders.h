// The pictures and tiles the world and actor tests build in memory.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "level/TVOTile.h"
#include "platform/image.h"

namespace worldtest {

// RGBA picture of cols x rows cells; every pixel of cell n has red n + 1 and
// the given alpha, so a drawn or cut cell can be told apart.
inline std::vector<uint8_t> CellPicture(int cols, int rows, int cellW, int cellH, uint8_t alpha = 255) {
  const int width = cols * cellW, height = rows * cellH;
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  for (int py = 0; py < height; ++py) {
    for (int px = 0; px < width; ++px) {
      const int cell = (py / cellH) * cols + (px / cellW);
      uint8_t* p = &rgba[(static_cast<size_t>(py) * width + px) * 4];
      p[0] = static_cast<uint8_t>(cell + 1);
      p[1] = 0;
      p[2] = 0;
      p[3] = alpha;
    }
  }
  return rgba;
}

// A sheet of cols x rows solid cells (CellPicture), cut in memory. The
// handle stays at the top-left unless asked otherwise.
inline TImageRef SolidSheet(int cols, int rows, int cellW, int cellH, uint8_t alpha = 255, bool centred = false) {
  TImageRef picture = MakeImageFromRGBA(cols * cellW, rows * cellH, CellPicture(cols, rows, cellW, cellH, alpha));
  TImageRef sheet = CutImageSheet(*picture, cellW, cellH, 0, cols * rows);
  if (centred) CenterImageHandle(sheet);
  return sheet;
}

// A map tile on layer 0; it blocks unless `passable` says otherwise.
inline TVOTileRef Tile(int32_t x, int32_t y, int w = 32, int h = 32, uint8_t passable = 0, uint16_t listindex = 0,
                       uint16_t imgindex = 0, uint16_t imgvalue = 0) {
  auto t = std::make_shared<TVOTile>();
  t->x = x;
  t->y = y;
  t->w = static_cast<uint16_t>(w);
  t->h = static_cast<uint16_t>(h);
  t->passable = passable;
  t->listindex = listindex;
  t->imgindex = imgindex;
  t->imgvalue = imgvalue;
  t->zorder = 0;
  return t;
}

// One construction value: the field, what it holds, what it should. Every
// field the tables name is one the game reads.
struct FieldValue {
  const char* field;
  double actual, expected;
};

template <size_t N>
void ExpectFields(const char* what, const FieldValue (&values)[N]) {
  for (const FieldValue& v : values) EXPECT_EQ(v.actual, v.expected) << what << "." << v.field;
}

}  // namespace worldtest
