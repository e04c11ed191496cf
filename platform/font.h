// The built-in bitmap font: 96 glyphs for the characters 32 to 127 in 8x16
// cells, advancing 8 pixels a character.
#pragma once

#include <cstdint>

#include "platform/image.h"

inline constexpr int kFontCellWidth = 8;
inline constexpr int kFontCellHeight = 16;
inline constexpr int kFontFirstChar = 32;
inline constexpr int kFontGlyphCount = 96;

// Row bits of a glyph (16 rows, bit 7 = leftmost pixel). Characters outside
// 32..127 use the glyph of '?'.
const uint8_t* FontGlyphRows(int character);
// The font as an image sheet of 96 white frames with alpha (handle top-left).
const TImageRef& FontImage();
