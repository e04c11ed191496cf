// What the tests compare the real window with: the start screen and the
// first game frame as the same program draws them on the test backend's
// software rasteriser, the pictures and sounds the game carries, and the
// built-in font.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/image.h"
#include "platform/headless/raster.h"
#include "tests/e2e/E2eHarness.h"

namespace e2e {

struct TReference {
  TRaster startScreen;     // 340 x 100
  TRaster firstGameFrame;  // 640 x 480
  TImageRef lifeMeter;     // 16 x 16 cells, frame 2 full
  TImageRef sword;         // 32 x 32 cells
  TImageRef avatar;        // 32 x 32 cells
  std::string credit;      // the start screen's second line
  // The sounds at the mixer's rate, 44100 Hz stereo, interleaved.
  std::vector<float> music;
  struct TEffect {
    std::string name;  // "sounds/swordswish.wav"
    std::vector<float> samples;
  };
  std::vector<TEffect> effects;  // the four short sounds
};

// Made once per process.
const TReference& Reference();

// A line of text in the built-in font, read cell by cell from (x, y) for at
// most `cells` characters. Exact: every pixel of a cell is `ink` where the
// glyph has a bit and `paper` where it has none; a cell matching no glyph
// reads as '\1'.
std::string ReadTextOnPlainPaper(const TShot& shot, int x, int y, int cells, uint32_t ink, uint32_t paper);
// The same over a picture: a cell reads as the glyph with the most bits of
// all those whose bits are all `ink` (a space when none is).
std::string ReadTextOverPicture(const TShot& shot, int x, int y, int cells, uint32_t ink);

}  // namespace e2e
