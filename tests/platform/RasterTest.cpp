// The rasteriser's pixels (shapes, blending, frames, text) and the font.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/collide.h"
#include "platform/font.h"
#include "tests/platform/PlatformFixture.h"

namespace {

// Draws through the platform's global calls onto a small software canvas and compares its pixels
// with exact expected values. The fixture installs a fresh backend, switches on rasterising and
// opens a 64 by 48 mode, so every fixture test starts with its own canvas and drawing state. Lit
// turns that canvas into a set of coordinates, which lets a shape be compared as a whole, stray
// pixels included. Colour, alpha, blend and rotation are shared state that stays set between
// calls, so tests that loop over cases set what they need before drawing. The font test at the end
// needs no canvas and reads the glyph data directly.
class RasterTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    tb->rasterise = true;
    OpenGraphicsMode(64, 48, 0, 60, 0);
  }
  // The lit pixels (not black) as "x,y" texts.
  std::set<std::string> Lit() const {
    std::set<std::string> out;
    // Pixel values read as red, green, blue, alpha from the high byte down, so opaque black is
    // 0x000000FF. A shape drawn in black would not count as lit.
    for (int y = 0; y < tb->canvas.height; ++y)
      for (int x = 0; x < tb->canvas.width; ++x)
        if (tb->canvas.Pixel(x, y) != 0x000000FF) out.insert(std::to_string(x) + "," + std::to_string(y));
    return out;
  }
};

TEST_F(RasterTest, ShapesCoverWholePixelsAndLinesEndOnTheirLastPixel) {
  struct Case {
    const char* what;
    std::function<void()> draw;
    std::set<std::string> lit;
  };
  const Case cases[] = {
      {"rectangle", [] { FillRectangle(10, 5, 3, 2); }, {"10,5", "11,5", "12,5", "10,6", "11,6", "12,6"}},
      {"rectangle of negative width", [] { FillRectangle(3, 0, -2, 1); }, {"1,0", "2,0"}},
      {"rectangle at half pixels: centres decide", [] { FillRectangle(0.5f, 0, 1, 1); }, {"0,0"}},
      {"line with its last pixel", [] { DrawLineSegment(2, 3, 5, 3, 1); }, {"2,3", "3,3", "4,3", "5,3"}},
      {"line without its last pixel", [] { DrawLineSegment(2, 3, 5, 3, 0); }, {"2,3", "3,3", "4,3"}},
      {"vertical line", [] { DrawLineSegment(7, 1, 7, 3, 1); }, {"7,1", "7,2", "7,3"}},
      {"diagonal line", [] { DrawLineSegment(0, 0, 3, 3, 1); }, {"0,0", "1,1", "2,2", "3,3"}},
      {"backward shallow line", [] { DrawLineSegment(4, 1, 0, 0, 1); }, {"4,1", "3,1", "2,1", "1,0", "0,0"}},
      {"a point", [] { DrawLineSegment(9, 9, 9, 9, 1); }, {"9,9"}},
      {"a point without its last pixel", [] { DrawLineSegment(9, 9, 9, 9, 0); }, {}},
      {"rotated rectangle turns about its corner", [] {
         // Rotation is shared state, so the case puts it back to 0; otherwise the off-canvas
         // shapes after it would be drawn turned.
         SetDrawRotation(90);
         FillRectangle(10, 10, 3, 1);
         SetDrawRotation(0);
       }, {"9,10", "9,11", "9,12"}},
      {"off the canvas", [] { FillRectangle(-100, -100, 50, 50); DrawLineSegment(-5, -5, -1e9f, 3e9f, 1); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearScreen();
    c.draw();
    EXPECT_EQ(Lit(), c.lit);
  }
}

TEST_F(RasterTest, BlendModesAndColours) {
  // The alphas sit on both sides of one half: 128/255 is just above it and 127/255 just below. The
  // last pixel is fully transparent but has a colour of its own, which shows when a blend mode
  // ignores alpha.
  std::vector<uint8_t> rgba = {200, 100, 50, 255,  200, 100, 50, 128,  200, 100, 50, 127,  10, 20, 30, 0};
  TImageRef strip = MakeImageFromRGBA(4, 1, rgba);
  struct Case {
    const char* what;
    int blend;
    float alpha;
    int r, g, b;
    uint32_t pixels[4];
  };
  // Worked example for alpha blending over grey 64: red 200 at alpha 128 gives 200*128/255 +
  // 64*127/255 = 132.3, hence 0x84. With draw alpha 0.5 the two middle pixels differ only in blue,
  // 60.49 against 60.51, which round to 0x3C and 0x3D, so the table also pins the rounding.
  const Case cases[] = {
      {"mask drops alpha below 128", kMaskBlend, 1.0f, 255, 255, 255,
       {0xC86432FF, 0xC86432FF, 0x404040FF, 0x404040FF}},
      {"mask with the colour multiplied", kMaskBlend, 1.0f, 255, 0, 128,
       {0xC80019FF, 0xC80019FF, 0x404040FF, 0x404040FF}},
      {"mask: draw alpha counts, one half is drawn", kMaskBlend, 0.5f, 255, 255, 255,
       {0xC86432FF, 0x404040FF, 0x404040FF, 0x404040FF}},
      {"mask: under one half is not", kMaskBlend, 0.49f, 255, 255, 255,
       {0x404040FF, 0x404040FF, 0x404040FF, 0x404040FF}},
      {"solid ignores alpha", kSolidBlend, 0.2f, 255, 255, 255,
       {0xC86432FF, 0xC86432FF, 0xC86432FF, 0x0A141EFF}},
      {"alpha blends", kAlphaBlend, 1.0f, 255, 255, 255,
       {0xC86432FF, 0x845239FF, 0x845239FF, 0x404040FF}},
      {"alpha times draw alpha", kAlphaBlend, 0.5f, 255, 255, 255,
       {0x845239FF, 0x62493CFF, 0x62493DFF, 0x404040FF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A grey background keeps an undrawn pixel apart from one drawn black, and gives the blended
    // cases something to mix with.
    SetClearColor(64, 64, 64);
    ClearScreen();
    SetBlendMode(c.blend);
    SetDrawAlpha(c.alpha);
    SetDrawColor(c.r, c.g, c.b);
    DrawImageFrame(strip, 20, 20, 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tb->canvas.Pixel(20 + i, 20), c.pixels[i]) << "pixel " << i;
  }
}

TEST_F(RasterTest, DrawnFramesCoverWhatTheCollisionTestSees) {
  // A ring with a hole, centred, drawn turned; each lit pixel must collide
  // with a one-pixel probe there, and each dark one must not.
  std::vector<uint8_t> rgba(12 * 8 * 4, 255);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x)
      if (x > 3 && x < 8 && y > 2 && y < 6) rgba[(y * 12 + x) * 4 + 3] = 0;
  TImageRef ring = MakeImageFromRGBA(12, 8, rgba);
  // The fractional handle and the half-pixel draw position put edges between pixel centres, where
  // drawing and collision would disagree first if they rounded differently.
  SetImageHandle(ring, 5.5f, 3.25f);
  TImageRef probe = MakeImageFromRGBA(1, 1, {255, 255, 255, 255});
  for (float rotation : {0.0f, 90.0f, 180.0f, 45.0f, 300.0f}) {
    SCOPED_TRACE(rotation);
    ClearScreen();
    SetDrawRotation(rotation);
    DrawImageFrame(ring, 30.5f, 20.0f, 0);
    int lit = 0;
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) {
        bool shown = tb->canvas.Pixel(x, y) != 0x000000FF;
        lit += shown;
        int hit = ImageFramesCollide(ring, 30.5f, 20.0f, 0, rotation, 1, 1, probe, static_cast<float>(x),
                                     static_cast<float>(y), 0, 0, 1, 1);
        ASSERT_EQ(hit, shown ? 1 : 0) << x << "," << y;
      }
    }
    // The ring has 96 - 12 = 84 opaque pixels. Without this lower bound, a frame that neither
    // draws nor collides would pass the loop above.
    EXPECT_GT(lit, 60);
  }
}

TEST_F(RasterTest, TextAdvancesEightPixelsInTheDrawingColour) {
  SetDrawColor(0, 255, 0);
  DrawTextAt("Hi?", 4, 10);
  const char text[] = "Hi?";
  for (int k = 0; k < 3; ++k) {
    const uint8_t* rows = FontGlyphRows(text[k]);
    for (int y = 0; y < kFontCellHeight; ++y) {
      for (int x = 0; x < kFontCellWidth; ++x) {
        // The highest bit of a row is its leftmost pixel.
        bool on = rows[y] & (0x80 >> x);
        ASSERT_EQ(tb->canvas.Pixel(4 + 8 * k + x, 10 + y), on ? 0x00FF00FFu : 0x000000FFu)
            << "glyph " << k << " at " << x << "," << y;
      }
    }
  }
  // Turned a quarter clockwise, the line runs downward from its start.
  ClearScreen();
  SetDrawRotation(90);
  DrawTextAt("||||", 30, 2);
  for (const std::string& p : Lit()) {
    // The first stoi stops at the comma, so it yields x alone.
    int x = std::stoi(p), y = std::stoi(p.substr(p.find(',') + 1));
    EXPECT_LE(x, 30);
    EXPECT_GE(y, 2);
  }
  // Guards the loop above, which would pass on an empty canvas.
  EXPECT_GT(Lit().size(), 30u);
}

TEST(Font, EveryGlyphIsItsOwn) {
  std::set<std::string> seen;
  for (int c = kFontFirstChar; c < kFontFirstChar + kFontGlyphCount; ++c) {
    const uint8_t* rows = FontGlyphRows(c);
    // The length is given because blank rows are zero bytes, which would otherwise end the string
    // early.
    std::string bits(reinterpret_cast<const char*>(rows), kFontCellHeight);
    int set = 0;
    for (int y = 0; y < kFontCellHeight; ++y) set += __builtin_popcount(rows[y]);
    if (c == ' ') {
      EXPECT_EQ(set, 0);
    } else {
      EXPECT_GE(set, 2) << "glyph " << c;
    }
    EXPECT_TRUE(seen.insert(bits).second) << "glyph " << c << " repeats another";
    EXPECT_EQ(rows[0] | rows[1] | rows[kFontCellHeight - 1], 0) << "glyph " << c << " keeps its line gap";
    // Bit 0 is the rightmost column. Text advances by the full cell width, so this blank column is
    // what separates neighbouring letters.
    for (int y = 0; y < kFontCellHeight; ++y) EXPECT_EQ(rows[y] & 0x01, 0) << "glyph " << c << " keeps its column gap";
  }
  // These compare addresses, not bitmaps: a code outside the font yields the very rows of the
  // question mark.
  EXPECT_EQ(FontGlyphRows(7), FontGlyphRows('?'));
  EXPECT_EQ(FontGlyphRows(200), FontGlyphRows('?'));
  const TImageRef& font = FontImage();
  ASSERT_EQ(font->FrameCount(), kFontGlyphCount);
  EXPECT_EQ(font->width, 8);
  EXPECT_EQ(font->height, 16);
  EXPECT_EQ(font->Alpha('A' - kFontFirstChar, 3, 3), 255);
  EXPECT_EQ(font->Alpha('A' - kFontFirstChar, 0, 0), 0);
}

}  // namespace
