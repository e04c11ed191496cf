// A map that does not load: the notice, over the black game display, and
// the end once the player dismisses it.
#include "tests/e2e/E2eFixture.h"

namespace e2e {
namespace {

const char kNotice[] = "Unable to load mapfile!";

// The X core font the SDL message box writes its text in.
const char kMessageBoxFont[] = "-*-*-medium-r-normal--*-120-*-*-*-*-*-*";

// Does the picture hold the text as that font draws it, in one colour on
// a background of other colours?
bool ShowsText(TXServer& x, const TShot& s, const std::string& text) {
  std::vector<uint8_t> bits;
  int w = 0, h = 0, ascent = 0;
  if (!x.RenderCoreFontText(kMessageBoxFont, text, &bits, &w, &h, &ascent)) return false;
  size_t firstInk = 0;
  while (firstInk < bits.size() && !bits[firstInk]) ++firstInk;
  if (firstInk == bits.size()) return false;
  for (int oy = 0; oy + h <= s.height; ++oy) {
    for (int ox = 0; ox + w <= s.width; ++ox) {
      const uint32_t ink = s.At(ox + static_cast<int>(firstInk) % w, oy + static_cast<int>(firstInk) / w);
      bool all = true;
      for (int y = 0; y < h && all; ++y) {
        for (int px = 0; px < w && all; ++px) all = (s.At(ox + px, oy + y) == ink) == (bits[static_cast<size_t>(y) * w + px] != 0);
      }
      if (all) return true;
    }
  }
  return false;
}

TEST_F(GameTest, AMapThatDoesNotLoadIsNoticedAndTheNoticeEndsTheGame) {
  ASSERT_NO_FATAL_FAILURE(StartX());
  ASSERT_NO_FATAL_FAILURE(Launch(VELMORA_BADMAP_EXE));
  ASSERT_NO_FATAL_FAILURE(Click(startWindow_, 60, 66));
  gameWindow_ = x_->WaitForWindow("Velmora", 640, 480, kWindowWaitMs);
  ASSERT_NE(gameWindow_, 0u);

  // The notice: a window of its own, captioned "Velmora", belonging to the
  // game's window, with the text in it.
  TWindowInfo notice;
  ASSERT_TRUE(WaitFor(
      [&]() {
        for (const TWindowInfo& w : x_->WindowsNamed("Velmora")) {
          if (w.id != gameWindow_ && w.id != startWindow_) notice = w;
        }
        return notice.id != 0;
      },
      kWindowWaitMs))
      << "no notice";
  EXPECT_EQ(x_->TransientFor(notice.id), gameWindow_);
  EXPECT_LT(notice.width, 640);
  TShot screen;
  ASSERT_TRUE(WaitFor(
      [&]() {
        screen = x_->Screenshot();
        return ShowsText(*x_, screen.Crop(notice.x, notice.y, notice.width, notice.height), kNotice);
      },
      kWindowWaitMs))
      << "the notice does not show \"" << kNotice << "\"";

  // Around it the game's display is black.
  const TWindowInfo game = Info(gameWindow_);
  int lit = 0;
  for (int y = game.y; y < game.y + game.height; ++y) {
    for (int x = game.x; x < game.x + game.width; ++x) {
      const bool onNotice = x >= notice.x && x < notice.x + notice.width && y >= notice.y && y < notice.y + notice.height;
      if (!onNotice) lit += screen.At(x, y) != kBlack;
    }
  }
  EXPECT_EQ(lit, 0);

  // The game waits for the player.
  SleepMs(500);
  EXPECT_FALSE(game_->Ended());
  ASSERT_TRUE(x_->Xdotool({"windowfocus", std::to_string(notice.id)}));
  ASSERT_NO_FATAL_FAILURE(Key("Return"));
  ASSERT_TRUE(game_->Wait(kExitWaitMs)) << "dismissing the notice did not end the game";
  EXPECT_EQ(game_->ExitCode(), 0);
  EXPECT_EQ(game_->Output().find(kNotice), std::string::npos) << "the text went to the console, not to a box";
}

}  // namespace
}  // namespace e2e
