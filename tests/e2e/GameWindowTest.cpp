// The game in a real window: its first frames, walking, the sword, the
// close box, the pointer and the ways the program ends.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>

#include "tests/e2e/E2eFixture.h"

namespace e2e {
namespace {

// The life meter: five 16 by 16 containers from (5, 5), drawn over the map.
constexpr int kMeterX = 5, kMeterY = 5, kContainers = 5, kFullContainer = 2;

// Pixels of the full containers' opaque parts that differ from the picture.
int MeterMismatches(const TShot& s, int tolerance = 0) {
  const TImageRef& meter = Reference().lifeMeter;
  int wrong = 0;
  for (int i = 0; i < kContainers; ++i) {
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const uint32_t p = meter->PixelRGBA(kFullContainer, x, y);
        if ((p & 0xff) != 255) continue;
        wrong += ChannelDistance(s.At(kMeterX + 16 * i + x, kMeterY + y), p >> 8) > tolerance;
      }
    }
  }
  return wrong;
}

// The part of the picture the map fills alone: below the lines of text.
bool InMapArea(int x, int y) { return y >= 50 || x >= 200; }

// Share of the map area's pixels that differ between two pictures.
double MapChange(const TShot& a, const TShot& b, int tolerance = 0) {
  int changed = 0, total = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (!InMapArea(x, y)) continue;
      ++total;
      changed += ChannelDistance(a.At(x, y), b.At(x, y)) > tolerance;
    }
  }
  return static_cast<double>(changed) / total;
}

// Share of the map area that shows what the software rasteriser drew for
// the first frame.
double MatchesFirstFrame(const TShot& s, int tolerance) {
  const TRaster& ref = Reference().firstGameFrame;
  int same = 0, total = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (!InMapArea(x, y)) continue;
      ++total;
      same += ChannelDistance(s.At(x, y), ref.Pixel(x, y) >> 8) <= tolerance;
    }
  }
  return static_cast<double>(same) / total;
}

// "FPS: " and the number after it, or -1.
int ReadFps(const TShot& s) {
  const std::string text = ReadTextOverPicture(s, 100, 10, 9, kWhite);
  if (text.compare(0, 5, "FPS: ") != 0) return -1;
  size_t end = 5;
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
  if (end == 5 || text.find_first_not_of(' ', end) != std::string::npos) return -1;
  return std::stoi(text.substr(5, end - 5));
}

// Colours of the sword's opaque pixels that neither the avatar nor the
// town around it shows.
std::set<uint32_t> SwordOnlyColours(const TShot& before) {
  std::set<uint32_t> colours;
  const TImageRef& sword = Reference().sword;
  for (int f = 0; f < sword->FrameCount(); ++f) {
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const uint32_t p = sword->PixelRGBA(f, x, y);
        if ((p & 0xff) == 255) colours.insert(p >> 8);
      }
    }
  }
  const TImageRef& avatar = Reference().avatar;
  for (int f = 0; f < avatar->FrameCount(); ++f) {
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) colours.erase(avatar->PixelRGBA(f, x, y) >> 8);
    }
  }
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) colours.erase(before.At(x, y));
  }
  return colours;
}

// Pixels in sword-only colours around the avatar (its top-left corner at
// the screen centre).
int SwordPixels(const TShot& s, const std::set<uint32_t>& colours) {
  int n = 0;
  for (int y = 240 - 48; y < 240 + 80; ++y) {
    for (int x = 320 - 48; x < 320 + 80; ++x) n += colours.count(s.At(x, y)) != 0;
  }
  return n;
}

TEST_F(GameTest, FirstFramesShowTheTownTheLifeMeterAndBothLines) {
  ASSERT_NO_FATAL_FAILURE(StartX());
  ASSERT_NO_FATAL_FAILURE(Launch(VELMORA_EXE));
  // Over the start screen the pointer shows.
  ASSERT_NO_FATAL_FAILURE(Click(startWindow_, 170, 20));
  EXPECT_GT(x_->Cursor().solidPixels, 0);

  ASSERT_NO_FATAL_FAILURE(ChooseWindowed());
  const TShot s = Shot(gameWindow_);
  ASSERT_EQ(s.width, 640);
  ASSERT_EQ(s.height, 480);

  // The town: many colours, and (but for a bug that may have walked in)
  // exactly the map that the program draws at its start.
  std::set<uint32_t> colours;
  for (int y = 50; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) colours.insert(s.At(x, y));
  }
  EXPECT_GT(colours.size(), 100u);
  EXPECT_GT(MatchesFirstFrame(s, 0), 0.97);

  EXPECT_EQ(MeterMismatches(s), 0) << "five full containers from (5, 5)";
  EXPECT_EQ(ReadTextOverPicture(s, 10, 30, 15, kWhite), "Tile Value:0   ");
  EXPECT_GE(ReadFps(s), 1) << ReadTextOverPicture(s, 100, 10, 9, kWhite);

  // Over the game's window the pointer is hidden.
  ASSERT_TRUE(x_->Xdotool({"mousemove", "--sync", "--window", std::to_string(gameWindow_), "320", "300"}));
  const TCursorInfo hidden = x_->Cursor();
  EXPECT_EQ(hidden.solidPixels, 0) << hidden.width << "x" << hidden.height << " pointer";

  EscapeAndWait();
  EXPECT_EQ(game_->ExitCode(), 0);
}

TEST_F(GameTest, WalkSwingCloseBoxAndEscape) {
  ASSERT_NO_FATAL_FAILURE(StartX());
  ASSERT_NO_FATAL_FAILURE(Launch(VELMORA_EXE));
  ASSERT_NO_FATAL_FAILURE(ChooseWindowed());
  const TShot start = Shot(gameWindow_);

  // Right held for a second: the map scrolls under the avatar, the life
  // meter stays as it was.
  ASSERT_NO_FATAL_FAILURE(KeyDown("Right"));
  SleepMs(1000);
  ASSERT_NO_FATAL_FAILURE(KeyUp("Right"));
  SleepMs(300);
  const TShot walked = Shot(gameWindow_);
  EXPECT_GT(MapChange(start, walked), 0.3);
  EXPECT_EQ(MeterMismatches(start), 0);
  EXPECT_EQ(MeterMismatches(walked), 0);

  // Space held: the sword shows beside the avatar.
  const std::set<uint32_t> swordColours = SwordOnlyColours(walked);
  ASSERT_GT(swordColours.size(), 3u);
  ASSERT_NO_FATAL_FAILURE(KeyDown("space"));
  int seen = 0;
  WaitFor(
      [&]() {
        seen = SwordPixels(Shot(gameWindow_), swordColours);
        return seen >= 20;
      },
      3000);
  ASSERT_NO_FATAL_FAILURE(KeyUp("space"));
  EXPECT_GE(seen, 20) << "no sword near the avatar";

  // The close box asks the window to close: the game goes on.
  EXPECT_TRUE(x_->TakesCloseRequests(gameWindow_));
  x_->RequestClose(gameWindow_);
  SleepMs(1000);
  ASSERT_FALSE(game_->Ended()) << "exit code " << game_->ExitCode();
  EXPECT_TRUE(x_->IsMapped(gameWindow_));
  const TShot beforeLeft = Shot(gameWindow_);
  ASSERT_NO_FATAL_FAILURE(KeyDown("Left"));
  SleepMs(600);
  ASSERT_NO_FATAL_FAILURE(KeyUp("Left"));
  SleepMs(300);
  EXPECT_GT(MapChange(beforeLeft, Shot(gameWindow_)), 0.3) << "the game no longer moves";

  // Escape: the process ends at once with 0, and the pointer shows again
  // before the window goes.
  ASSERT_TRUE(x_->Xdotool({"mousemove", "--sync", "--window", std::to_string(gameWindow_), "320", "300"}));
  const TCursorInfo hidden = x_->Cursor();
  ASSERT_EQ(hidden.solidPixels, 0);
  x_->Watch();
  const int64_t ms = EscapeAndWait();
  RecordProperty("escape_to_exit_ms", static_cast<int>(ms));
  EXPECT_EQ(game_->ExitCode(), 0);
  EXPECT_LT(ms, 500) << "from the key to the end of the process";

  int cursorShown = -1, windowGone = -1;
  const std::vector<TXEvent> events = x_->TakeEvents();
  for (int i = 0; i < static_cast<int>(events.size()); ++i) {
    const TXEvent& e = events[static_cast<size_t>(i)];
    if (e.kind == TXEvent::kCursor && e.cursorSerial != hidden.serial && cursorShown < 0) cursorShown = i;
    if ((e.kind == TXEvent::kUnmap || e.kind == TXEvent::kDestroy) && e.window == gameWindow_ && windowGone < 0) {
      windowGone = i;
    }
  }
  ASSERT_GE(windowGone, 0);
  EXPECT_GE(cursorShown, 0) << "the pointer never changed back";
  EXPECT_LT(cursorShown, windowGone) << "the pointer showed only because the window went";
  EXPECT_GT(x_->Cursor().solidPixels, 0);
}

TEST_F(GameTest, QuitEndsWithoutASecondWindow) {
  ASSERT_NO_FATAL_FAILURE(StartX());
  ASSERT_NO_FATAL_FAILURE(Launch(VELMORA_EXE));
  x_->Watch();
  ASSERT_NO_FATAL_FAILURE(Click(startWindow_, 280, 66));
  ASSERT_TRUE(game_->Wait(kExitWaitMs));
  EXPECT_EQ(game_->ExitCode(), 0);
  EXPECT_EQ(game_->Output(), "");
  for (const TXEvent& e : x_->TakeEvents()) EXPECT_NE(e.kind, TXEvent::kMap) << "a window opened: " << e.window;
  EXPECT_TRUE(x_->WindowsNamed("Velmora").empty());
}

// Where a full-screen picture goes on the screen.
struct TBox {
  int x, y, width, height;
};

// Does a screen pixel show the first frame's picture pixel (x, y)? A
// fractional scale filters the last half pixel before an edge: there the
// pixel may lean toward its neighbours, but never by more than half.
bool ShowsFirstFramePixel(uint32_t got, int x, int y, int tolerance) {
  const TRaster& ref = Reference().firstGameFrame;
  const uint32_t want = ref.Pixel(x, y) >> 8;
  if (ChannelDistance(got, want) <= tolerance) return true;
  for (int shift : {16, 8, 0}) {
    const int g = static_cast<int>(got >> shift & 255), w = static_cast<int>(want >> shift & 255);
    int lo = w, hi = w, reach = 0;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = std::clamp(x + dx, 0, 639), ny = std::clamp(y + dy, 0, 479);
        const int n = static_cast<int>(ref.Pixel(nx, ny) >> (8 + shift) & 255);
        lo = std::min(lo, n);
        hi = std::max(hi, n);
        reach = std::max(reach, std::abs(n - w));
      }
    }
    if (g < lo - tolerance || g > hi + tolerance || std::abs(g - w) > reach / 2 + 1 + tolerance) return false;
  }
  return true;
}

// Share of the picture pixels in `area` shown in their place: each read at
// the screen pixel whose centre is nearest its own.
template <class Area>
double MatchesFirstFrameInBox(const TShot& screen, const TBox& box, int tolerance, Area area) {
  int same = 0, total = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (!area(x, y)) continue;
      ++total;
      const int sx = box.x + static_cast<int>(std::lround((x + 0.5) * box.width / 640 - 0.5));
      const int sy = box.y + static_cast<int>(std::lround((y + 0.5) * box.height / 480 - 0.5));
      same += ShowsFirstFramePixel(screen.At(sx, sy), x, y, tolerance);
    }
  }
  return static_cast<double>(same) / total;
}

TEST_F(GameTest, FullScreenCoversTheScreen) {
  const struct {
    const char* screen;
    int width, height;
    int boxX, boxY, boxWidth, boxHeight;  // where the picture goes
    int tolerance;  // 16-bit colour keeps 5 or 6 bits a channel
  } cases[] = {
      {"640x480x16", 640, 480, 0, 0, 640, 480, 8},
      // No 640 by 480 mode there: the whole screen, the picture as large as
      // it goes with its aspect kept.
      {"1024x768x24", 1024, 768, 0, 0, 1024, 768, 0},         // 1.6x
      {"1280x1024x24", 1280, 1024, 0, 32, 1280, 960, 0},      // 2x, bars above and below
      {"1920x1080x24", 1920, 1080, 240, 0, 1440, 1080, 0},    // 2.25x, bars left and right
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen);
    TearDown();
    ASSERT_NO_FATAL_FAILURE(StartX(c.screen));
    ASSERT_NO_FATAL_FAILURE(Launch(VELMORA_EXE));
    ASSERT_NO_FATAL_FAILURE(Click(startWindow_, 170, 66));
    gameWindow_ = x_->WaitForWindow("Velmora", c.width, c.height, kWindowWaitMs);
    ASSERT_NE(gameWindow_, 0u) << "no window covering the screen";
    const TWindowInfo w = Info(gameWindow_);
    EXPECT_EQ(w.x, 0);
    EXPECT_EQ(w.y, 0);

    // The game's picture at its scale, every picture pixel in its place
    // (within the half pixel a fractional scale filters), the life meter
    // too, and black around it.
    const TBox box{c.boxX, c.boxY, c.boxWidth, c.boxHeight};
    TShot screen;
    double matching = 0;
    ASSERT_TRUE(WaitFor(
        [&]() {
          screen = x_->Screenshot();
          if (screen.width != c.width) return false;
          matching = MatchesFirstFrameInBox(screen, box, c.tolerance, InMapArea);
          return matching > 0.97;
        },
        kWindowWaitMs))
        << matching;
    const auto inMeter = [](int x, int y) {
      return x >= kMeterX && x < kMeterX + 16 * kContainers && y >= kMeterY && y < kMeterY + 16;
    };
    EXPECT_EQ(MatchesFirstFrameInBox(screen, box, c.tolerance, inMeter), 1.0);
    int lit = 0, unlike = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        if (x < c.boxX || x >= c.boxX + c.boxWidth || y < c.boxY || y >= c.boxY + c.boxHeight) {
          lit += screen.At(x, y) != kBlack;
        } else if (c.boxWidth % 640 == 0) {
          // A whole-number scale: every screen pixel is its picture pixel.
          const int px = (x - c.boxX) * 640 / c.boxWidth, py = (y - c.boxY) * 480 / c.boxHeight;
          unlike += screen.At(x, y) != screen.At(c.boxX + px * c.boxWidth / 640, c.boxY + py * c.boxHeight / 480);
        }
      }
    }
    EXPECT_EQ(lit, 0) << "lit pixels in the bars";
    EXPECT_EQ(unlike, 0) << "screen pixels unlike the rest of their picture pixel";

    EscapeAndWait();
    EXPECT_EQ(game_->ExitCode(), 0);
  }
}

}  // namespace
}  // namespace e2e
