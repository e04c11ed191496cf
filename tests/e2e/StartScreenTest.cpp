// The start screen in a real window: how it looks, and which clicks count.
#include <set>

#include "tests/e2e/E2eFixture.h"

namespace e2e {
namespace {

const uint32_t kGrey = Rgb(215, 215, 215);
const uint32_t kFace = Rgb(220, 220, 220);
const uint32_t kLight = Rgb(245, 245, 245);
const uint32_t kDark = Rgb(150, 150, 150);

struct TButton {
  const char* text;
  int x, y, textX;
};
const TButton kButtons[] = {{"Windowed", 10, 60, 28}, {"Full Screen", 120, 60, 126}, {"Quit", 230, 60, 264}};

TEST_F(GameTest, StartScreenShowsTitleCreditAndThreeButtons) {
  ASSERT_NO_FATAL_FAILURE(StartX());
  ASSERT_NO_FATAL_FAILURE(Launch(VELMORA_EXE));
  const TWindowInfo w = Info(startWindow_);
  EXPECT_EQ(w.name, "Velmora");
  EXPECT_EQ(w.width, 340);
  EXPECT_EQ(w.height, 100);
  const TShot s = Shot(startWindow_);
  ASSERT_EQ(s.width, 340);

  // Title and credit, black on the grey, centred on their lines.
  const std::string credit = Reference().credit;
  ASSERT_FALSE(credit.empty());
  const struct {
    std::string text;
    int y;
  } lines[] = {{"Velmora", 10}, {credit, 34}};
  for (const auto& line : lines) {
    SCOPED_TRACE(line.text);
    const int len = static_cast<int>(line.text.size());
    const int x = (340 - 8 * len) / 2;
    EXPECT_EQ(ReadTextOnPlainPaper(s, x, line.y, len, kBlack, kGrey), line.text);
    int darkLeft = 340, darkRight = -1;
    for (int y = line.y; y < line.y + 16; ++y) {
      for (int px = 0; px < 340; ++px) {
        if (s.At(px, y) == kBlack) {
          darkLeft = std::min(darkLeft, px);
          darkRight = std::max(darkRight, px);
        } else {
          EXPECT_EQ(s.At(px, y), kGrey) << px << "," << y;
        }
      }
    }
    EXPECT_LE(std::abs(darkLeft - (339 - darkRight)), 8) << "not centred: ink from " << darkLeft << " to " << darkRight;
  }

  // The buttons: light top and left edges, dark right and bottom edges, the
  // face, and the caption on it.
  for (const TButton& b : kButtons) {
    SCOPED_TRACE(b.text);
    for (int i = 0; i <= 100; ++i) EXPECT_EQ(s.At(b.x + i, b.y), kLight) << "top edge at x " << b.x + i;
    for (int j = 0; j <= 24; ++j) EXPECT_EQ(s.At(b.x, b.y + j), kLight) << "left edge at y " << b.y + j;
    for (int j = 1; j <= 24; ++j) EXPECT_EQ(s.At(b.x + 100, b.y + j), kDark) << "right edge at y " << b.y + j;
    for (int i = 1; i <= 100; ++i) EXPECT_EQ(s.At(b.x + i, b.y + 24), kDark) << "bottom edge at x " << b.x + i;
    const int len = static_cast<int>(std::string(b.text).size());
    EXPECT_EQ(ReadTextOnPlainPaper(s, b.textX, 66, len, kBlack, kFace), b.text);
    for (int j = 1; j < 24; ++j) {
      for (int i = 1; i < 100; ++i) {
        const bool onText = i + b.x >= b.textX && i + b.x < b.textX + 8 * len && j + b.y >= 66 && j + b.y < 82;
        if (!onText) {
          EXPECT_EQ(s.At(b.x + i, b.y + j), kFace) << b.x + i << "," << b.y + j;
        }
      }
    }
  }
  // Between and around the buttons, the background.
  for (int y = 51; y < 100; ++y) {
    for (int x : {0, 9, 111, 119, 221, 229, 331, 339}) EXPECT_EQ(s.At(x, y), kGrey) << x << "," << y;
  }
  for (int x = 0; x < 340; ++x) {
    for (int y : {0, 9, 27, 33, 51, 59, 85, 99}) EXPECT_EQ(s.At(x, y), kGrey) << x << "," << y;
  }

  // And pixel for pixel what the program draws on the software rasteriser.
  const TRaster& ref = Reference().startScreen;
  ASSERT_EQ(ref.width, 340);
  int differing = 0;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 340; ++x) differing += s.At(x, y) != ref.Pixel(x, y) >> 8;
  }
  EXPECT_EQ(differing, 0);
}

TEST_F(GameTest, StartScreenTakesOnlyAClickInsideAButtonsUpperPart) {
  ASSERT_NO_FATAL_FAILURE(StartX());
  ASSERT_NO_FATAL_FAILURE(Launch(VELMORA_EXE));
  x_->Watch();

  // None of these chooses anything: the lower part of "Windowed" (y 80),
  // its outermost column, the gap between two buttons, the background, a
  // key (Escape among them) and the window's close box.
  ASSERT_NO_FATAL_FAILURE(Click(startWindow_, 60, 80));
  ASSERT_NO_FATAL_FAILURE(Click(startWindow_, 10, 66));
  ASSERT_NO_FATAL_FAILURE(Click(startWindow_, 115, 66, 3));
  ASSERT_NO_FATAL_FAILURE(Click(startWindow_, 170, 20, 2));
  ASSERT_NO_FATAL_FAILURE(Key("Escape"));
  EXPECT_TRUE(x_->TakesCloseRequests(startWindow_));
  x_->RequestClose(startWindow_);
  SleepMs(1500);
  EXPECT_FALSE(game_->Ended()) << "exit code " << game_->ExitCode();
  EXPECT_TRUE(x_->IsMapped(startWindow_));
  EXPECT_EQ(x_->WindowsNamed("Velmora").size(), 1u);
  EXPECT_EQ(Shot(startWindow_).At(60, 70), kFace) << "a button shows pressed";

  // A right click at (60, 66) chooses "Windowed": the start window goes,
  // the game's own window opens, and the Escape from the start screen does
  // not end the game.
  ASSERT_NO_FATAL_FAILURE(ChooseWindowed(3));
  EXPECT_FALSE(x_->IsMapped(startWindow_));
  const TWindowInfo w = Info(gameWindow_);
  EXPECT_EQ(w.name, "Velmora");
  EXPECT_EQ(w.width, 640);
  EXPECT_EQ(w.height, 480);
  SleepMs(1000);
  EXPECT_FALSE(game_->Ended());

  // Windows shown on the screen, in order: the start screen's, then the game's.
  std::vector<unsigned long> maps;
  for (const TXEvent& e : x_->TakeEvents()) {
    if (e.kind == TXEvent::kMap) maps.push_back(e.window);
  }
  EXPECT_EQ(maps, (std::vector<unsigned long>{gameWindow_}));

  EscapeAndWait();
  EXPECT_EQ(game_->ExitCode(), 0);
}

}  // namespace
}  // namespace e2e
