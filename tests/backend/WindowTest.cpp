// Real windows under Xvfb: what OpenGL draws is read back and compared with
// the shared software rasteriser pixel for pixel, and with colours worked
// out by hand; displays, full screen scaling, input events and the notice.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/backend.h"
#include "platform/font.h"
#include "platform/graphics.h"
#include "platform/image.h"
#include "platform/input.h"
#include "platform/modules.h"
#include "platform/notice.h"
#include "platform/headless/raster.h"
#include "platform/runtime.h"
#include "platform/sdl/Letterbox.h"
#include "platform/sdl/SdlBackend.h"
#include "XScreen.h"

namespace {

// Red sits on top as 0xRRGGBB, the layout of raster_.Pixel(x, y) >> 8, so window and rasteriser
// pixels compare as plain integers: Rgb(200, 100, 50) is 0xC86432. Channels must be 0 to 255,
// since a larger one would spill into its neighbour.
constexpr uint32_t Rgb(int r, int g, int b) { return static_cast<uint32_t>(r << 16 | g << 8 | b); }

// An image whose pixels all differ: red by x, green by y, blue by frame.
TImageRef PatternSheet(int w, int h, int frames, uint8_t alpha = 255) {
  std::vector<uint8_t> rgba;
  const int sheetW = w * frames;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < sheetW; ++x) {
      // One byte holds the ramp up to x = 12 (10 + 12 * 20 = 250); a wider frame would wrap and
      // lose the rule that pixels differ.
      rgba.push_back(static_cast<uint8_t>(10 + (x % w) * 20));
      rgba.push_back(static_cast<uint8_t>(10 + y * 20));
      // Frames 0 to 3 give 40, 100, 160 and 220; a fifth frame would wrap past 255.
      rgba.push_back(static_cast<uint8_t>(40 + (x / w) * 60));
      rgba.push_back(alpha);
    }
  }
  // The frames lie side by side in one row of the picture, which is then cut into w by h cells.
  TImageRef picture = MakeImageFromRGBA(sheetW, h, rgba);
  return CutImageSheet(*picture, w, h, 0, frames);
}

// Pixels are listed row by row as 0xRRGGBBAA, alpha lowest, so 0xC86432FF is an opaque (200, 100,
// 50). This differs from Rgb, which has no alpha byte. The list must hold w * h entries, as
// nothing here pads it.
TImageRef Solid(int w, int h, std::vector<uint32_t> rgbaPixels) {
  std::vector<uint8_t> rgba;
  for (uint32_t p : rgbaPixels) {
    rgba.push_back(static_cast<uint8_t>(p >> 24));
    rgba.push_back(static_cast<uint8_t>(p >> 16));
    rgba.push_back(static_cast<uint8_t>(p >> 8));
    rgba.push_back(static_cast<uint8_t>(p));
  }
  return MakeImageFromRGBA(w, h, rgba);
}

// Draws everything twice, through the platform calls into the window and directly into a software
// raster, then compares the two. A test opens a display, draws with the helpers below, calls
// ReadBack and then checks Mismatches, or At for single pixels.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallBackend(CreateSdlBackend());
    // The end of the program then arrives as a TProgramExit exception, so a failing platform call
    // fails one test instead of ending the whole run.
    SetEndProgramThrows(true);
    // A test that looks its window up by caption sets its own title after this and before Open.
    ApplicationTitle = "Velmora window test";
  }
  void TearDown() override { ShutdownPlatform(); }

  void Open(int w, int h, int depth = 0) {
    // Depth 0 gives a window of the client size; the full screen test passes 16 instead. The
    // raster has the size of the picture, not that of the screen.
    display_ = OpenGraphicsMode(w, h, depth, 60, 0);
    raster_.Resize(w, h);
  }

  // Every drawing goes to the window and to the rasteriser, with one state.
  void Clear(int r, int g, int b) {
    // The clear colour is separate from the draw colour, so clearing leaves the draw state alone.
    // Values must fit in a byte because the raster takes them as bytes.
    SetClearColor(r, g, b);
    ClearScreen();
    raster_.Clear(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
  }
  void Rect(float x, float y, float w, float h) {
    // The draw state is read after the window call, so the comparison relies on drawing calls
    // leaving that state unchanged. The other drawing helpers work the same way.
    FillRectangle(x, y, w, h);
    raster_.FillRect(CurrentDrawState(), x, y, w, h);
  }
  // With last = 1 the end pixel is drawn too, with 0 the line stops one short of it.
  void Line(float x1, float y1, float x2, float y2, int last = 1) {
    DrawLineSegment(x1, y1, x2, y2, last);
    raster_.DrawLine(CurrentDrawState(), x1, y1, x2, y2, last);
  }
  void Image(const TImageRef& image, float x, float y, int frame = 0) {
    DrawImageFrame(image, x, y, frame);
    // The image is dereferenced here, so it must not be null.
    raster_.DrawImage(CurrentDrawState(), *image, frame, x, y);
  }
  void Text(const std::string& text, float x, float y) {
    DrawTextAt(text, x, y);
    raster_.DrawText(CurrentDrawState(), text, x, y);
  }

  // Takes a snapshot: At and Mismatches see what was drawn before this call, nothing later. The
  // size checks matter because At indexes the buffer by raster_.width.
  void ReadBack() {
    int w = 0, h = 0;
    ASSERT_TRUE(SdlReadPicture(&picture_, &w, &h));
    ASSERT_EQ(w, raster_.width);
    ASSERT_EQ(h, raster_.height);
  }
  uint32_t At(int x, int y) const {
    // Four bytes per pixel, rows from the top down; the fourth byte is left out of the comparison.
    const uint8_t* p = picture_.data() + (static_cast<size_t>(y) * raster_.width + x) * 4;
    return Rgb(p[0], p[1], p[2]);
  }
  // Pixels where the window and the rasteriser differ (the first few are reported).
  int Mismatches() const {
    int bad = 0;
    for (int y = 0; y < raster_.height; ++y) {
      for (int x = 0; x < raster_.width; ++x) {
        // Dropping the low byte turns 0xC86432FF into 0xC86432, which matches the result of At.
        uint32_t want = raster_.Pixel(x, y) >> 8;
        if (At(x, y) == want) continue;
        // The increment comes before the limit check, so the returned total counts every bad pixel
        // though five at most are printed.
        if (++bad <= 5) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << "): window " << std::hex << At(x, y) << ", rasteriser "
                        << want;
        }
      }
    }
    return bad;
  }

  // Pixels where what the X server shows in the window differs from the
  // rasteriser (the first few are reported); -1 when it cannot be read.
  int ScreenMismatches(bool report = true) const {
    std::vector<uint32_t> screen;
    // The window is the one current for OpenGL, so a test that creates another window must make
    // the game's current again first. The -1 fails both an expected 0 and an expected count above
    // 0, so an unreadable screen can't pass.
    if (!ReadXWindow(SDL_GL_GetCurrentWindow(), raster_.width, raster_.height, &screen)) return -1;
    int bad = 0;
    for (int y = 0; y < raster_.height; ++y) {
      for (int xx = 0; xx < raster_.width; ++xx) {
        const uint32_t shown = screen[static_cast<size_t>(y) * raster_.width + xx];
        const uint32_t want = raster_.Pixel(xx, y) >> 8;
        if (shown == want) continue;
        // Counting goes on when report is false, which serves callers that expect a difference or
        // poll until it is gone.
        if (++bad <= 5 && report) {
          ADD_FAILURE() << "screen pixel (" << xx << ", " << y << "): shown " << std::hex << shown << ", rasteriser "
                        << want;
        }
      }
    }
    return bad;
  }

  // Kept so that a test can close the display and open a second one.
  TGraphicsRef display_;
  TRaster raster_;
  // The RGBA bytes of the last ReadBack.
  std::vector<uint8_t> picture_;
};

using WindowDisplay = WindowTest;
using WindowDraw = WindowTest;
using WindowInput = WindowTest;
using WindowFullScreen = WindowTest;

// Goes by the current OpenGL context, so it needs an open display.
SDL_Window* GameWindow() { return SDL_GL_GetCurrentWindow(); }

// The X window captioned with a title (its id as text), found by
// xwininfo; empty if none shows up within ~10 s.
std::string XWindowCaptioned(const std::string& title) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string id;
    // The title goes to the shell between single quotes, so it must not contain one. The window
    // may not exist yet, hence the retries every 100 ms.
    if (FILE* p = popen(("xwininfo -name '" + title + "' 2>/dev/null").c_str(), "r")) {
      char line[256];
      while (fgets(line, sizeof line, p)) {
        const char* at = std::strstr(line, "Window id: ");
        // "Window id: " is 11 characters long, so at + 11 is where the id starts, and it runs up
        // to the next blank or line end.
        if (at) id = std::string(at + 11, std::strcspn(at + 11, " \n"));
      }
      pclose(p);
    }
    if (!id.empty()) return id;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return "";
}

// Presents frames until `done` holds (input arrives asynchronously), at most ~5 s.
template <class Done>
bool PresentUntil(Done done) {
  // 300 frames at 60 per second make the 5 seconds. The frame comes before the check because
  // presenting is also what takes in the waiting events. `done` may run many times, so a condition
  // that takes counts has to add them up itself.
  for (int frame = 0; frame < 300; ++frame) {
    PresentFrame(1);
    if (done()) return true;
  }
  return false;
}

}  // namespace

// ----------------------------------------------------------------- displays

TEST_F(WindowDisplay, AWindowHasExactlyTheClientSizeAndTheTitleAndStartsBlack) {
  Open(340, 100);
  int w = 0, h = 0;
  SDL_GetWindowSize(GameWindow(), &w, &h);
  EXPECT_EQ(w, 340);
  EXPECT_EQ(h, 100);
  EXPECT_STREQ(SDL_GetWindowTitle(GameWindow()), "Velmora window test");
  TSdlDisplayInfo info = SdlDisplayInfo();
  EXPECT_EQ(info.drawableWidth, 340);
  EXPECT_EQ(info.drawableHeight, 100);
  // Nothing has been drawn, so this compares the untouched window with a freshly sized raster.
  ReadBack();
  EXPECT_EQ(Mismatches(), 0);  // black
}

TEST_F(WindowDisplay, EachDisplayHasItsOwnTexturesAndAFreshDrawingState) {
  // Made before any display exists and used on both, so its texture can't belong to the image for
  // good: it is created when a display first draws it.
  TImageRef image = PatternSheet(4, 4, 1);
  Open(64, 48);
  // Three settings away from their defaults, to show below that none of them carries over to the
  // next display.
  SetDrawColor(1, 2, 3);
  SetBlendMode(kAlphaBlend);
  SetDrawAlpha(0.25f);
  Image(image, 5, 5);
  Image(image, 20, 5);
  ReadBack();
  EXPECT_EQ(Mismatches(), 0);
  // Two draws of one image share a single upload. Taking the statistics also starts them again
  // from zero, so the count at the end covers the second display alone.
  EXPECT_EQ(SdlTakeFrameStats().textureUploads, 1);
  CloseGraphicsMode(display_);

  Open(64, 48);
  // A default-constructed state is the reference for what a new display must start with.
  const TDrawState fresh;
  EXPECT_EQ(CurrentDrawState().red, fresh.red);
  EXPECT_EQ(CurrentDrawState().blend, kMaskBlend);
  Image(image, 7, 9);
  ReadBack();
  EXPECT_EQ(At(7, 9), Rgb(10, 10, 40));  // white times the frame's first pixel, opaque
  EXPECT_EQ(Mismatches(), 0);
  EXPECT_EQ(SdlTakeFrameStats().textureUploads, 1);  // made again for this display
}

// The screens ctest starts Xvfb with for this test (tests/backend/CMakeLists.txt).
struct TFullScreenCase {
  // The screen size, and below it the box the 640 by 480 picture must fill, both in screen pixels.
  // For 1920 by 1080 the scale is the smaller of 1920 / 640 = 3 and 1080 / 480 = 2.25; the box is
  // then 1440 wide and starts at (1920 - 1440) / 2 = 240.
  int screenWidth, screenHeight;
  int boxX, boxY, boxWidth, boxHeight;
  bool wholeNumber;  // shown pixel for pixel
};
const TFullScreenCase kFullScreens[] = {
    {1024, 768, 0, 0, 1024, 768, false},      // 1.6x: the whole screen
    {1280, 1024, 0, 32, 1280, 960, true},     // 2x: bars above and below
    {1920, 1080, 240, 0, 1440, 1080, false},  // 2.25x: bars left and right
};

// 32 by 32 tiles in two colours, their borders off the whole-number grid of
// any of the scales above.
constexpr int kTileOriginX = 7, kTileOriginY = 5;
// Adding 64, two whole tiles, keeps the division on positive numbers left of and above the origin
// without changing which colour comes out. Pixel (7, 5) gives 2 + 2, even, so blue; pixel (6, 5)
// gives 1 + 2, odd, so red.
uint32_t TileColour(int px, int py) {
  const int tx = (px - kTileOriginX + 64) / 32, ty = (py - kTileOriginY + 64) / 32;
  return (tx + ty) % 2 ? Rgb(230, 40, 30) : Rgb(20, 60, 210);
}

// Checks the way to the screen in steps: the reported box, the unscaled picture, the scaled screen
// pixel by pixel, and the pointer mapped back. One run covers one screen size, picked from the
// table by what the display reports.
TEST_F(WindowFullScreen, ThePictureFillsTheLargestAspectKeptBoxCrispWithBlackBars) {
  Open(640, 480, 16);
  const TSdlDisplayInfo info = SdlDisplayInfo();
  const TFullScreenCase* c = nullptr;
  for (const TFullScreenCase& candidate : kFullScreens) {
    if (candidate.screenWidth == info.drawableWidth && candidate.screenHeight == info.drawableHeight) c = &candidate;
  }
  ASSERT_NE(c, nullptr) << "no case for a screen of " << info.drawableWidth << "x" << info.drawableHeight;
  EXPECT_EQ(info.boxX, c->boxX);
  EXPECT_EQ(info.boxY, c->boxY);
  EXPECT_EQ(info.boxWidth, c->boxWidth);
  EXPECT_EQ(info.boxHeight, c->boxHeight);
  // The width is enough to get the scale, as the box keeps the aspect: 1024 / 640 and 768 / 480
  // are both 1.6.
  const double scale = static_cast<double>(c->boxWidth) / 640;

  // Starting at -1 covers the strips left of x = 7 and above y = 5. At the far side column 19
  // spans 615 to 646 and row 14 spans 453 to 484, so the whole picture is tiled.
  for (int ty = -1; ty < 16; ++ty) {
    for (int tx = -1; tx < 21; ++tx) {
      const int x = kTileOriginX + tx * 32, y = kTileOriginY + ty * 32;
      // Tiles that begin off the picture take their colour from their first visible pixel: the one
      // at x = -25 is looked up at 0, which lies in the same tile.
      const uint32_t colour = TileColour(std::max(x, 0), std::max(y, 0));
      SetDrawColor(colour >> 16, colour >> 8 & 255, colour & 255);
      Rect(static_cast<float>(x), static_cast<float>(y), 32, 32);
    }
  }
  // This reads the 640 by 480 picture before scaling and SdlReadScreen below the scaled result, so
  // a drawing error can be told from a scaling error.
  ReadBack();
  EXPECT_EQ(Mismatches(), 0);
  std::vector<uint8_t> screen;
  int w = 0, h = 0;
  ASSERT_TRUE(SdlReadScreen(&screen, &w, &h));
  ASSERT_EQ(w, c->screenWidth);
  ASSERT_EQ(h, c->screenHeight);
  auto screenAt = [&](int x, int y) {
    const uint8_t* p = screen.data() + (static_cast<size_t>(y) * w + x) * 4;
    return Rgb(p[0], p[1], p[2]);
  };

  // A tile border blurs into one screen pixel at most: pixels whose centre
  // lies more than half a pixel from where the border falls at this scale
  // show the tile's colour exactly (filtering the picture straight to the
  // box would blur 0.8 to 1.1 pixels each side). At a whole-number scale
  // every pixel is its picture pixel.
  int lit = 0, wrong = 0, blended = 0;
  // Distance in screen pixels from a picture position to the nearest tile border. The added 64 *
  // 32 is a whole number of tiles and keeps fmod's argument positive. At 1.6x, position 8 with
  // origin 7 is 1 into its tile, so 1.6 screen pixels away.
  auto distanceToBorder = [&](double picture, int origin) {
    const double inTile = std::fmod(picture - origin + 64 * 32, 32.0);
    return std::min(inTile, 32.0 - inTile) * scale;
  };
  // Built from the expected box, not from the one the backend reported.
  const TLetterbox box{c->boxX, c->boxY, c->boxWidth, c->boxHeight, scale, 1};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t got = screenAt(x, y);
      // Outside the box a pixel must be exactly black; a comparison counts as 0 or 1 when added.
      if (x < c->boxX || x >= c->boxX + c->boxWidth || y < c->boxY || y >= c->boxY + c->boxHeight) {
        lit += got != Rgb(0, 0, 0);
        continue;
      }
      int px = 0, py = 0;
      box.ToPicture(640, 480, x, y, &px, &py);
      // The half moves to the pixel's centre. At 1.6x, column 11 maps to 11.5 / 1.6 = 7.19, which
      // is 0.3 screen pixels from the border at 7 and may blend; column 12 maps to 7.81, 1.3 away,
      // and must be exact.
      const double ux = (x - c->boxX + 0.5) / scale, uy = (y - c->boxY + 0.5) / scale;
      const bool nearBorder = distanceToBorder(ux, kTileOriginX) <= 0.5 || distanceToBorder(uy, kTileOriginY) <= 0.5;
      // At a whole-number scale this branch is not taken, so border pixels there are held to the
      // exact colour as well.
      if (nearBorder && !c->wholeNumber) {
        blended += got != TileColour(px, py);
        continue;
      }
      if (got != TileColour(px, py) && ++wrong <= 5) {
        ADD_FAILURE() << "screen (" << x << ", " << y << ") over picture (" << px << ", " << py << "): " << std::hex
                      << got << ", want " << TileColour(px, py);
      }
    }
  }
  EXPECT_EQ(lit, 0) << "lit pixels in the black bars";
  EXPECT_EQ(wrong, 0);
  // Away from whole-number scales some border pixel has to differ from both sharp tiles' layout;
  // otherwise the check above would pass without any filtering.
  if (c->wholeNumber) {
    EXPECT_EQ(blended, 0);
  } else {
    EXPECT_GT(blended, 0) << "the fractional step filters";
  }

  // The pointer is reported in picture pixels.
  const struct {
    int sx, sy, px, py;
  } pointers[] = {
      {c->screenWidth / 2, c->screenHeight / 2, 320, 240},
      {c->boxX, c->boxY, 0, 0},
      {c->boxX + c->boxWidth - 1, c->boxY + c->boxHeight - 1, 639, 479},
  };
  // The far corner of the box must still be the last picture pixel: at 2.25x, 1439 / 2.25 = 639.6,
  // cut to 639.
  for (const auto& p : pointers) {
    // The move comes back as an event, so the position is polled over several frames.
    SDL_WarpMouseInWindow(GameWindow(), p.sx, p.sy);
    EXPECT_TRUE(PresentUntil([&] { return PointerX() == p.px && PointerY() == p.py; }))
        << "at (" << p.sx << ", " << p.sy << "): " << PointerX() << ", " << PointerY();
  }
}

// ------------------------------------------------------------------ drawing

TEST_F(WindowDraw, RectanglesLinesAndTextLandOnTheRasterisersPixels) {
  Open(160, 120);
  Clear(20, 40, 60);
  SetDrawColor(200, 100, 50);
  Rect(10, 10, 20, 5);
  // Fractional edges have no hand-worked values below; what counts is that both sides round them
  // alike.
  Rect(40.5f, 10.25f, 6.5f, 3.75f);
  // Negative sizes are part of the comparison too.
  Rect(70, 20, -8, -6);
  SetDrawColor(0, 255, 0);
  Line(5, 40, 25, 40);     // with its last pixel
  Line(5, 44, 25, 44, 0);  // without
  Line(60, 10, 60, 20);
  Line(30, 50, 45, 58);
  Line(50, 50, 53, 70);
  Line(90, 70, 70, 60);
  Line(100, 100, 100, 100);
  Line(-100000, 60, 100000, 61);  // far beyond the picture at both ends
  Line(-3e7f, 5, 3e7f, 5);        // too far for anything to land
  // Rotation stays in the draw state, so it also turns the rectangle and the text until it is set
  // back to 0.
  SetDrawRotation(90);
  Line(120, 40, 130, 40);  // turned to point down
  Rect(150, 50, 10, 4);
  Text("Hi", 150, 80);
  SetDrawRotation(0);
  SetDrawColor(255, 255, 0);
  Text("A", 100, 10);
  Text("q\x7f\x01\xe9", 4, 100);  // 127 and codes outside the font
  ReadBack();
  EXPECT_EQ(Mismatches(), 0);

  // Worked out by hand.
  EXPECT_EQ(At(10, 10), Rgb(200, 100, 50));
  // A rectangle at (10, 10) of 20 by 5 covers x 10 to 29 and y 10 to 14: this is its last pixel,
  // and the next two checks lie just outside.
  EXPECT_EQ(At(29, 14), Rgb(200, 100, 50));
  EXPECT_EQ(At(30, 14), Rgb(20, 40, 60));
  EXPECT_EQ(At(29, 15), Rgb(20, 40, 60));
  EXPECT_EQ(At(25, 40), Rgb(0, 255, 0));  // the last pixel
  EXPECT_EQ(At(26, 40), Rgb(20, 40, 60));
  EXPECT_EQ(At(24, 44), Rgb(0, 255, 0));
  EXPECT_EQ(At(25, 44), Rgb(20, 40, 60));
  // The 10 pixel line to the right, turned 90 degrees about its start (120, 40), ends at (120,
  // 50).
  EXPECT_EQ(At(120, 50), Rgb(0, 255, 0));
  EXPECT_EQ(At(121, 40), Rgb(20, 40, 60));
  const uint8_t* glyph = FontGlyphRows('A');
  for (int row = 0; row < kFontCellHeight; ++row) {
    for (int col = 0; col < kFontCellWidth; ++col) {
      // The top bit of a glyph row is its leftmost column. Clear bits must leave the background
      // showing.
      const bool on = glyph[row] & (0x80 >> col);
      ASSERT_EQ(At(100 + col, 10 + row), on ? Rgb(255, 255, 0) : Rgb(20, 40, 60)) << col << "," << row;
    }
  }
}

TEST_F(WindowDraw, FramesTurnClockwiseAboutTheirHandle) {
  Open(96, 64);
  TImageRef sheet = PatternSheet(6, 4, 2);
  // The handle of a 6 by 4 frame becomes (3, 2), so unrotated at (40, 30) its top left lands on
  // (37, 28).
  CenterImageHandle(sheet);
  // -90 and 450 stand for the same turns as 270 and 90, which covers angles outside 0 to 360.
  for (float rotation : {0.0f, 90.0f, 180.0f, 270.0f, -90.0f, 450.0f}) {
    SCOPED_TRACE(rotation);
    Clear(0, 0, 0);
    SetDrawRotation(rotation);
    Image(sheet, 40, 30, 0);
    Image(sheet, 70.0f, 31.0f, 1);
    ReadBack();
    EXPECT_EQ(Mismatches(), 0);
  }
  // By hand: at 90 degrees the frame's top-left pixel goes to the top right,
  // the 6 x 4 frame becomes 4 x 6 about its centre (40, 30).
  Clear(0, 0, 0);
  SetDrawRotation(90);
  Image(sheet, 40, 30, 0);
  ReadBack();
  // The centre of frame pixel (0, 0) is (-2.5, -1.5) from the handle. A clockwise quarter turn
  // takes (x, y) to (-y, x), here (1.5, -2.5), which is (41.5, 27.5) on the picture.
  EXPECT_EQ(At(41, 27), Rgb(10, 10, 40));                 // frame pixel (0, 0)
  EXPECT_EQ(At(38, 27), Rgb(10, 70, 40));                 // frame pixel (0, 3)
  EXPECT_EQ(At(41, 32), Rgb(110, 10, 40));                // frame pixel (5, 0)
  // The turned frame spans x 38 to 41 and y 27 to 32, so this point and the next are just beside
  // it.
  EXPECT_EQ(At(42, 27), Rgb(0, 0, 0));
  EXPECT_EQ(At(37, 30), Rgb(0, 0, 0));
  SetDrawRotation(0);
  Clear(0, 0, 0);
  Image(sheet, 40, 30, 0);
  ReadBack();
  EXPECT_EQ(At(37, 28), Rgb(10, 10, 40));  // handle at the centre: top-left at (37, 28)
  EXPECT_EQ(At(42, 31), Rgb(110, 70, 40));
  EXPECT_EQ(At(43, 31), Rgb(0, 0, 0));
}

TEST_F(WindowDraw, AdjacentFramesLeaveNoSeams) {
  Open(64, 48);
  TImageRef tiles = PatternSheet(8, 8, 4);
  // No tile pixel has this colour, as the sheet's blue stops at 220; any of it left inside the
  // grid is a gap.
  Clear(255, 0, 255);
  for (int row = 0; row < 4; ++row) {
    // Neighbouring cells show different frames, so a colour picked up from the adjacent frame
    // would show as a mismatch.
    for (int col = 0; col < 6; ++col) Image(tiles, 4.0f + col * 8, 6.0f + row * 8, (row + col) % 4);
  }
  ReadBack();
  EXPECT_EQ(Mismatches(), 0);
  for (int y = 6; y < 6 + 32; ++y) {
    for (int x = 4; x < 4 + 48; ++x) ASSERT_NE(At(x, y), Rgb(255, 0, 255)) << x << "," << y;
  }
}

TEST_F(WindowDraw, ColourTimesTextureAlphaAndTheBlendModes) {
  Open(64, 32);
  Clear(100, 200, 0);
  TImageRef orange = Solid(4, 4, std::vector<uint32_t>(16, 0xC86432FF));  // (200, 100, 50) opaque
  TImageRef grey = Solid(4, 4, std::vector<uint32_t>(16, 0xC8C8C8FF));
  TImageRef steps = Solid(4, 1, {0xFA0A0A00, 0xFA0A0A7F, 0xFA0A0A80, 0xFA0A0AFF});  // alpha 0, 127, 128, 255
  TImageRef faint = Solid(2, 1, {0xFF000033, 0x09080700});                          // alpha 0.2, and 0

  // Mask blending, the default: alpha below one half is dropped, the rest opaque.
  Image(steps, 2, 2);
  // Colour times texture.
  SetDrawColor(255, 128, 0);
  // The texture's 200 is scaled per channel: 200 * 255 / 255 = 200, 200 * 128 / 255 = 100, and 0.
  Image(grey, 10, 2);
  SetDrawColor(255, 255, 255);
  // Alpha blending at 0.5.
  SetBlendMode(kAlphaBlend);
  SetDrawAlpha(0.5f);
  Image(orange, 20, 2);
  SetDrawColor(56, 100, 200);
  Rect(30, 2, 4, 4);
  SetDrawColor(255, 255, 255);
  SetDrawAlpha(1.0f);
  Image(faint, 40, 2);
  // A draw alpha below one half with mask blending drops everything.
  SetBlendMode(kMaskBlend);
  SetDrawAlpha(0.4f);
  Image(orange, 50, 2);
  SetDrawAlpha(1.0f);
  // Solid: alpha ignored.
  SetBlendMode(kSolidBlend);
  // With alpha ignored, even the pixel of alpha 0 writes its colour, (9, 8, 7).
  Image(faint, 40, 10);
  ReadBack();
  EXPECT_EQ(Mismatches(), 0);

  // The mask's limit lies between the two middle alphas: 127 / 255 = 0.498 is dropped and 128 /
  // 255 = 0.502 is drawn fully opaque.
  EXPECT_EQ(At(2, 2), Rgb(100, 200, 0));
  EXPECT_EQ(At(3, 2), Rgb(100, 200, 0));
  EXPECT_EQ(At(4, 2), Rgb(250, 10, 10));
  EXPECT_EQ(At(5, 2), Rgb(250, 10, 10));
  EXPECT_EQ(At(10, 2), Rgb(200, 100, 0));
  // Half of (200, 100, 50) plus half of the background (100, 200, 0).
  EXPECT_EQ(At(20, 2), Rgb(150, 150, 25));
  EXPECT_EQ(At(30, 2), Rgb(78, 150, 100));
  // Texture alpha 0x33 is 51 / 255 = 0.2, so red is 255 * 0.2 + 100 * 0.8 = 131 and green is 200 *
  // 0.8 = 160.
  EXPECT_EQ(At(40, 2), Rgb(131, 160, 0));
  EXPECT_EQ(At(41, 2), Rgb(100, 200, 0));
  EXPECT_EQ(At(50, 2), Rgb(100, 200, 0));
  EXPECT_EQ(At(40, 10), Rgb(255, 0, 0));
  EXPECT_EQ(At(41, 10), Rgb(9, 8, 7));
}

TEST_F(WindowDraw, ConsecutiveShapesOfOneTextureGoOutInOneDrawCall) {
  Open(320, 240);
  TImageRef tiles = PatternSheet(8, 8, 4);
  TImageRef actors = PatternSheet(8, 8, 2);
  auto frame = [&] {
    SetBlendMode(kAlphaBlend);
    // 40 tiles of 8 pixels fill the 320 pixel width, so these make five full rows.
    for (int i = 0; i < 200; ++i) Image(tiles, static_cast<float>(i % 40) * 8, static_cast<float>(i / 40) * 8, i % 4);
    Rect(0, 200, 50, 5);  // rectangles and lines join whatever texture is bound
    Line(0, 210, 50, 220);
    for (int i = 0; i < 10; ++i) Image(actors, 100.0f + i * 9, 100, i % 2);
    for (int i = 0; i < 100; ++i) Image(tiles, static_cast<float>(i % 40) * 8, 60.0f + (i / 40) * 8, i % 4);
    // Both strings draw from one font texture and so share a draw call.
    Text("Tile Value: 0", 10, 30);
    Text("FPS: 60", 100, 10);
  };
  // Drops whatever opening the display has counted.
  SdlTakeFrameStats();
  frame();
  ReadBack();
  TSdlFrameStats batched = SdlTakeFrameStats();
  EXPECT_EQ(batched.drawCalls, 4);  // tiles (with the shapes), actors, tiles, text
  EXPECT_EQ(Mismatches(), 0);

  // The same frame with batching off gives the reference count: one call per image, rectangle,
  // line and string, 314 in all.
  SdlSetBatching(false);
  Clear(0, 0, 0);
  SdlTakeFrameStats();
  frame();
  ReadBack();
  TSdlFrameStats single = SdlTakeFrameStats();
  EXPECT_EQ(single.drawCalls, 200 + 1 + 1 + 10 + 100 + 2);
  // Equal quads show that batching changes how shapes are grouped, not how many are drawn.
  EXPECT_EQ(single.quads, batched.quads);
  EXPECT_EQ(Mismatches(), 0);
}

// ------------------------------------------------------- frames on screen

namespace {

// What a frame of the frame tests holds; each field changes one thing.
struct TFrameScene {
  // The red part of the clear colour; Draw adds a fixed green and blue.
  int clear = 30;
  int red = 200;
  int blend = kMaskBlend;
  float alpha = 1.0f;
  float rotation = 0.0f;
  float imageX = 10.0f;
  int frame = 0;
  // The rectangle and the image don't overlap, so swapping them changes the order of the calls but
  // not one pixel.
  bool swapOrder = false;
  std::string text = "Hi";
};

}  // namespace

// Draws a small scene described by a TFrameScene, so that a test can repeat a frame exactly or
// change one thing in it. Presenting is left to the test, as the decision to draw or skip a frame
// is made there.
class WindowFramesTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // One sheet serves all frames of a test, so repeated scenes use the same texture.
    sheet_ = PatternSheet(6, 4, 2);
  }
  void Draw(const TFrameScene& scene, const TImageRef& image = nullptr) {
    Clear(scene.clear, 20, 10);
    SetBlendMode(scene.blend);
    SetDrawAlpha(scene.alpha);
    SetDrawRotation(scene.rotation);
    SetDrawColor(scene.red, 100, 50);
    auto rect = [&] { Rect(30, 20, 12, 6); };
    // Without an image of its own a scene uses sheet_.
    auto picture = [&] { Image(image ? image : sheet_, scene.imageX, 8, scene.frame); };
    if (scene.swapOrder) {
      picture();
      rect();
    } else {
      rect();
      picture();
    }
    // Rotation and colour are set back for the text, while the scene's blend mode and alpha still
    // apply to it.
    SetDrawRotation(0);
    SetDrawColor(255, 255, 255);
    Text(scene.text, 4, 28);
  }
  TImageRef sheet_;
};

TEST_F(WindowFramesTest, AFrameEqualToTheOneShownIsNotDrawnAgainAndTheScreenKeepsIt) {
  Open(64, 48);
  SdlTakeFrameStats();
  for (int i = 0; i < 4; ++i) {
    Draw(TFrameScene());
    PresentFrame(-1);
  }
  TSdlFrameStats stats = SdlTakeFrameStats();
  EXPECT_EQ(stats.framesDrawn, 1);
  EXPECT_EQ(stats.framesSkipped, 3);
  EXPECT_EQ(stats.drawCalls, 2);  // the first frame's only: rectangle and image unblended, text
  // Read from the X server, since skipped frames must leave the first one standing on the screen
  // itself.
  EXPECT_EQ(ScreenMismatches(), 0);
  // Vsync-paced presents skip alike, and input still arrives.
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
  // Queued now and taken in by PresentFrame, which must handle input even when it skips the
  // drawing.
  SDL_PushEvent(&e);
  Draw(TFrameScene());
  PresentFrame(1);
  EXPECT_EQ(TakeKeyPresses(vk::kEscape), 1);
  EXPECT_EQ(SdlTakeFrameStats().framesSkipped, 1);
  EXPECT_EQ(ScreenMismatches(), 0);
}

TEST_F(WindowFramesTest, AnyDifferenceDrawsTheFrame) {
  // One pixel of the image's texture differs from the sheet's.
  std::vector<uint8_t> rgba;
  // Builds the same bytes as PatternSheet(6, 4, 2), two 6 by 4 frames side by side, so that a
  // single one can be altered.
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 12; ++x) {
      rgba.insert(rgba.end(), {static_cast<uint8_t>(10 + (x % 6) * 20), static_cast<uint8_t>(10 + y * 20),
                               static_cast<uint8_t>(40 + (x / 6) * 60), 255});
    }
  }
  // The red byte of pixel (3, 2) in frame 0 goes from 70 to 71; size and every other byte stay
  // equal.
  rgba[(2 * 12 + 3) * 4] ^= 1;
  TImageRef onePixelOff = CutImageSheet(*MakeImageFromRGBA(12, 4, rgba), 6, 4, 0, 2);

  struct Case {
    const char* what;
    TFrameScene scene;
    bool otherImage;
  };
  std::vector<Case> cases = {
      {"clear colour", {}, false},  {"draw colour", {}, false}, {"blend mode", {}, false},
      {"alpha", {}, false},         {"rotation", {}, false},    {"position", {}, false},
      {"frame", {}, false},         {"order", {}, false},       {"text", {}, false},
      {"texture contents", {}, true},
  };
  // The fields are set by index, so these lines must keep the order of the table above.
  cases[0].scene.clear = 31;
  cases[1].scene.red = 201;
  // The sheet is fully opaque, so solid and mask blending give the same pixels here. The frame
  // must be drawn all the same: a changed state is enough.
  cases[2].scene.blend = kSolidBlend;
  cases[3].scene.alpha = 0.9f;
  cases[4].scene.rotation = 90.0f;
  cases[5].scene.imageX = 10.5f;
  cases[6].scene.frame = 1;
  cases[7].scene.swapOrder = true;
  cases[8].scene.text = "Ho";
  Open(64, 48);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Two default frames first, so the change is measured against a default frame already on
    // screen and not against the previous case.
    Draw(TFrameScene());
    PresentFrame(-1);
    Draw(TFrameScene());
    PresentFrame(-1);
    SdlTakeFrameStats();
    Draw(c.scene, c.otherImage ? onePixelOff : nullptr);
    PresentFrame(-1);
    EXPECT_EQ(SdlTakeFrameStats().framesDrawn, 1);
    EXPECT_EQ(ScreenMismatches(), 0);
  }
}

TEST_F(WindowFramesTest, AnExposedOrUncoveredWindowIsDrawnAgain) {
  ApplicationTitle = "Velmora frames test";
  Open(64, 48);
  Draw(TFrameScene());
  PresentFrame(-1);
  Draw(TFrameScene());
  PresentFrame(-1);
  // An exposure the window system reports: the next equal frame is drawn.
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_EXPOSED;
  e.window.windowID = SDL_GetWindowID(GameWindow());
  SDL_PushEvent(&e);
  // Takes the event in before the statistics are reset and the next frame is drawn.
  CurrentBackend()->PumpEvents();
  SdlTakeFrameStats();
  Draw(TFrameScene());
  PresentFrame(-1);
  EXPECT_EQ(SdlTakeFrameStats().framesDrawn, 1);

  // A window over it and gone again: the picture comes back.
  SDL_Window* game = GameWindow();
  // Window and context are remembered because work on the cover may change which is current.
  SDL_GLContext context = SDL_GL_GetCurrentContext();
  int x = 0, y = 0;
  SDL_GetWindowPosition(game, &x, &y);
  // Its pixels by plain X calls, not through a GL context of its own.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Window* cover = SDL_CreateWindow("cover", x, y, 64, 48, SDL_WINDOW_BORDERLESS);
  ASSERT_NE(cover, nullptr);
  SDL_Surface* surface = SDL_GetWindowSurface(cover);
  ASSERT_NE(surface, nullptr);
  // A colour the scene does not use, so the covered area is sure to differ.
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 255, 0, 255));
  SDL_UpdateWindowSurface(cover);
  // GameWindow and ScreenMismatches go by the current window, so the game's has to be current
  // again before they are used.
  SDL_GL_MakeCurrent(game, context);
  for (int i = 0; i < 10; ++i) {
    Draw(TFrameScene());
    PresentFrame(-1);
  }
  // Differences are wanted here, so they are counted without being reported as failures.
  EXPECT_GT(ScreenMismatches(false), 0) << "the cover did not cover";
  SDL_DestroyWindow(cover);
  bool right = false;
  // Word of the uncovering arrives some time after the cover is destroyed, so equal frames are
  // presented until one is drawn again.
  for (int i = 0; i < 60 && !right; ++i) {
    Draw(TFrameScene());
    PresentFrame(-1);
    right = ScreenMismatches(false) == 0;
  }
  EXPECT_TRUE(right);
  // Reads once more with reporting on, so that a failure names the pixels.
  EXPECT_EQ(ScreenMismatches(), 0);
}

TEST_F(WindowDraw, FramesThatDropAndBlendNothingGoOutUnblendedWithTheSamePixels) {
  Open(96, 32);
  Clear(100, 200, 0);
  TImageRef opaque = Solid(2, 2, std::vector<uint32_t>(4, 0xC86432FF));
  TImageRef atThreshold = Solid(2, 1, {0xFA0A0A80, 0xFA0A0AFF});  // alpha 128: kept by the mask
  TImageRef belowThreshold = Solid(2, 1, {0xFA0A0A7F, 0xFA0A0AFF});
  TImageRef almostOpaque = Solid(2, 1, {0x3264C8FE, 0x3264C8FF});
  struct Case {
    int blend;
    float alpha;
  };
  int x = 2;
  for (Case c : {Case{kMaskBlend, 1.0f}, Case{kMaskBlend, 0.6f}, Case{kMaskBlend, 0.5f}, Case{kMaskBlend, 0.45f},
                 Case{kAlphaBlend, 1.0f}}) {
    SetBlendMode(c.blend);
    SetDrawAlpha(c.alpha);
    // The four images land on the same spot, the 2 by 2 one lowest, so their order counts as well
    // as which pixels are dropped. At a draw alpha of 0.45 with the mask even opaque pixels fall
    // below one half and nothing is drawn.
    for (const TImageRef& image : {opaque, atThreshold, belowThreshold, almostOpaque}) Image(image, x, 2);
    Rect(x, 6, 3, 2);
    x += 15;
  }
  ReadBack();
  EXPECT_EQ(Mismatches(), 0);

  // Opaque frames among translucent ones of one sheet: the first batch goes
  // unblended, the rest join the blended one instead of splitting it.
  TImageRef sheet = CutImageSheet(*Solid(4, 1, {0xFFFFFFFF, 0xFFFFFF00, 0xFFFFFFFF, 0xFFFFFFFF}), 1, 1, 0, 4);
  SetBlendMode(kAlphaBlend);
  SetDrawAlpha(1.0f);
  SdlTakeFrameStats();
  // Frame 1 is the transparent one. The first image goes out unblended, frame 1 starts a blended
  // batch and the other six join it: 2 calls, where a split at each change would make 5.
  for (int i = 0; i < 8; ++i) Image(sheet, 2.0f + i, 20, i % 4);
  ReadBack();
  EXPECT_EQ(SdlTakeFrameStats().drawCalls, 2);
  EXPECT_EQ(Mismatches(), 0);
}

// -------------------------------------------------------------------- input

TEST_F(WindowInput, EventsBecomeKeysAndClicksWhileRepeatsAndCloseRequestsDoNothing) {
  Open(200, 100);
  // Puts a key event in SDL's queue; nothing acts on it until PresentFrame below.
  auto key = [](SDL_Scancode sc, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = sc;
    SDL_PushEvent(&e);
  };
  auto button = [](Uint8 b, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = b;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // The position travels with the button event, and the pointer is expected there afterwards.
    e.button.x = 12;
    e.button.y = 34;
    SDL_PushEvent(&e);
  };
  // One press, two repeats and a release: a single press is counted and the key ends up not held.
  key(SDL_SCANCODE_ESCAPE, true);
  key(SDL_SCANCODE_ESCAPE, true, true);
  key(SDL_SCANCODE_ESCAPE, true, true);
  key(SDL_SCANCODE_ESCAPE, false);
  // Never released, so it still reads as down below, and the right-hand key must not.
  key(SDL_SCANCODE_LCTRL, true);
  key(SDL_SCANCODE_RALT, true);
  button(SDL_BUTTON_RIGHT, true);
  button(SDL_BUTTON_RIGHT, false);
  button(SDL_BUTTON_MIDDLE, true);
  button(SDL_BUTTON_LEFT, true);
  button(SDL_BUTTON_LEFT, false);
  button(SDL_BUTTON_LEFT, true);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = SDL_GetWindowID(GameWindow());
  SDL_PushEvent(&close);
  PresentFrame(1);

  EXPECT_EQ(TakeKeyPresses(vk::kEscape), 1);
  // Taking the presses clears them, so a second call finds none.
  EXPECT_EQ(TakeKeyPresses(vk::kEscape), 0);
  EXPECT_EQ(KeyIsDown(vk::kEscape), 0);
  EXPECT_EQ(KeyIsDown(vk::kLeftCtrl), 1);
  EXPECT_EQ(KeyIsDown(vk::kRightCtrl), 0);
  EXPECT_EQ(KeyIsDown(vk::kRightAlt), 1);
  EXPECT_EQ(KeyIsDown(vk::kLeftAlt), 0);
  EXPECT_EQ(TakeMouseClicks(1), 2);
  // The game numbers right as 2 and middle as 3, the reverse of SDL's own button numbers.
  EXPECT_EQ(TakeMouseClicks(2), 1);
  EXPECT_EQ(TakeMouseClicks(3), 1);
  EXPECT_EQ(PointerX(), 12);
  EXPECT_EQ(PointerY(), 34);
  // The close requests were ignored: the display is still there and draws.
  EXPECT_TRUE(SdlDisplayInfo().open);
  Clear(9, 9, 9);
  ReadBack();
  EXPECT_EQ(At(0, 0), Rgb(9, 9, 9));
}

TEST_F(WindowInput, RealPointerClicksAndKeysReachTheGame) {
  ApplicationTitle = "Velmora input test";
  Open(200, 100);
  PresentFrame(1);
  const std::string window = XWindowCaptioned("Velmora input test");
  ASSERT_FALSE(window.empty());
  // Coordinates are relative to the window, and --sync waits until the pointer has moved.
  ASSERT_EQ(std::system(("xdotool mousemove --sync --window " + window + " 15 25").c_str()), 0);
  // X button 3 is the right one and 1 the left. Escape is pressed and released, while space is
  // held down so that KeyIsDown can be seen.
  ASSERT_EQ(std::system("xdotool click 3 click 1 key Escape keydown space"), 0);
  int right = 0, left = 0, escapes = 0;
  EXPECT_TRUE(PresentUntil([&] {
    // Taking clears the counts and the events may be spread over several frames, so they are added
    // up here.
    right += TakeMouseClicks(2);
    left += TakeMouseClicks(1);
    escapes += TakeKeyPresses(vk::kEscape);
    return PointerX() == 15 && PointerY() == 25 && right == 1 && left == 1 && escapes == 1 && KeyIsDown(vk::kSpace);
  })) << PointerX() << "," << PointerY() << " right " << right << " left " << left << " escapes " << escapes;
  ASSERT_EQ(std::system("xdotool keyup space"), 0);
  EXPECT_TRUE(PresentUntil([] { return KeyIsDown(vk::kSpace) == 0; }));
  // The press was counted while the key was held and has not been taken since; holding it must not
  // have added more.
  EXPECT_EQ(TakeKeyPresses(vk::kSpace), 1);
}

TEST_F(WindowInput, HidePointerHidesItOverTheWindow) {
  Open(100, 100);
  // SDL_QUERY reads the state without changing it.
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  HidePointer();
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  ShowPointer();
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  // Hidden on one display, hidden on the next.
  HidePointer();
  CloseGraphicsMode(display_);
  Open(100, 100);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
}

// ------------------------------------------------------------------- notice

TEST(WindowNotice, TheNoticeIsAMessageBoxCaptionedWithTheTitle) {
  // The box is modal, so it runs in a child; the test finds it by its
  // caption and dismisses it with Return.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstallBackend(CreateSdlBackend());
    ApplicationTitle = "Velmora notice test";
    // Blocks until the box is dismissed.
    ShowNotice("Unable to load mapfile!", 0);
    // Leaves at once so that the child does not go on with the parent's tests. The code 7 tells
    // the parent that ShowNotice returned, as opposed to a crash.
    _exit(7);
  }
  const std::string window = XWindowCaptioned("Velmora notice test");
  EXPECT_FALSE(window.empty()) << "no window captioned with the title";
  // Return, typed into the focused box (again until it is taken:
  // the box may not listen yet when it is first seen).
  int status = 0;
  pid_t done = 0;
  // 30 attempts with five waits of 60 ms give the box about 9 seconds. With no window found there
  // is nothing to type into, and the child is killed below.
  for (int attempt = 0; attempt < 30 && done == 0 && !window.empty(); ++attempt) {
    std::system(("xdotool windowfocus " + window + " mousemove --window " + window + " 10 10 key Return 2>/dev/null").c_str());
    for (int wait = 0; wait < 5 && done == 0; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      // Returns 0 while the child still runs and its process id once it has ended.
      done = waitpid(child, &status, WNOHANG);
    }
  }
  if (done == 0) {
    // A box nobody dismisses would keep the child waiting, so it is ended and then collected.
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    ADD_FAILURE() << "the notice was not dismissed by Return";
  } else {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);
  }
}

// ------------------------------------------------------------ no display

TEST(DisplayFailure, NoDisplayIsOneErrorLineAndExitCodeOne) {
  struct Case {
    const char* driver;
    const char* display;
  };
  const char* savedDisplay = std::getenv("DISPLAY");
  // Copied because setenv below may invalidate the pointer from getenv; afterwards the pointer
  // just tells whether the variable was set.
  const std::string saved = savedDisplay ? savedDisplay : "";
  const char* savedDriver = std::getenv("SDL_VIDEODRIVER");
  const std::string driver = savedDriver ? savedDriver : "";
  for (Case c : {Case{"x11", ":4711"}, Case{"dummy", ":4711"}}) {
    SCOPED_TRACE(c.driver);
    setenv("SDL_VIDEODRIVER", c.driver, 1);
    setenv("DISPLAY", c.display, 1);
    InstallBackend(CreateSdlBackend());
    SetEndProgramThrows(true);
    ::testing::internal::CaptureStdout();
    // -1 means that no exit was asked for, so opening without an error fails the check for 1.
    int code = -1;
    try {
      OpenGraphicsMode(640, 480, 0, 60, 0);
    } catch (const TProgramExit& e) {
      code = e.exitCode;
    }
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 1);
    // rfind with position 0 can match at the start alone, so this tests the beginning of the
    // output; the driver's reason may follow.
    EXPECT_EQ(out.rfind("Unable to open a 640 x 480 display: ", 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    ShutdownPlatform();
  }
  // A variable that was not set is removed again, since an empty one is not the same as none.
  if (savedDisplay) setenv("DISPLAY", saved.c_str(), 1); else unsetenv("DISPLAY");
  if (savedDriver) setenv("SDL_VIDEODRIVER", driver.c_str(), 1); else unsetenv("SDL_VIDEODRIVER");
}

TEST(DisplayFailure, SdlsOwnFallbackToADriverThatShowsNothingIsRefusedANamedOneOpens) {
  struct Case {
    const char* driver;  // SDL_VIDEODRIVER, null: unset
    bool opens;
  };
  const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  std::vector<std::pair<std::string, std::string>> saved;
  // With all three gone SDL finds no real display to use; those that were set are kept for the
  // end.
  for (const char* name : names) {
    if (const char* value = std::getenv(name)) saved.emplace_back(name, value);
    unsetenv(name);
  }
  for (Case c : {Case{nullptr, false}, Case{"offscreen", true}}) {
    SCOPED_TRACE(c.driver ? c.driver : "SDL's own choice");
    if (c.driver) setenv("SDL_VIDEODRIVER", c.driver, 1); else unsetenv("SDL_VIDEODRIVER");
    InstallBackend(CreateSdlBackend());
    SetEndProgramThrows(true);
    ::testing::internal::CaptureStdout();
    int code = -1;
    try {
      OpenGraphicsMode(340, 100, 0, 60, 0);
    } catch (const TProgramExit& e) {
      code = e.exitCode;
    }
    const std::string out = ::testing::internal::GetCapturedStdout();
    if (c.opens) {
      // Still the starting value: no exit was thrown.
      EXPECT_EQ(code, -1);
      EXPECT_EQ(out, "");
      EXPECT_TRUE(SdlDisplayInfo().open);
    } else {
      EXPECT_EQ(code, 1);
      EXPECT_EQ(out.rfind("Unable to open a 340 x 100 display: no display available", 0), 0u) << out;
      EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    }
    ShutdownPlatform();
  }
  // Removed first because the loop may have set it when it was not set before; the saved values
  // then go back.
  unsetenv("SDL_VIDEODRIVER");
  for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
}
