// The real executable where there is no display, and where the display goes
// away under a running game. Built in the plain and the sanitized build
// alike: how the process ends is what the sanitizers watch.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "tests/e2e/E2eFixture.h"

namespace e2e {
namespace {

int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// Nothing a sanitizer or ALSA's library writes.
void ExpectQuietErrors(const std::string& errors) {
  EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("ALSA"), std::string::npos) << errors;
}

TEST(DisplayEnd, WithoutAnyDisplayTheGameSaysSoOnceAndEndsWithCodeOne) {
  // No DISPLAY, no WAYLAND_DISPLAY, no SDL_VIDEODRIVER: SDL picks its own
  // driver and finds only the ones that show nothing. Sound as the
  // machine has it (here: no card).
  TProcess game({VELMORA_EXE}, {});
  ASSERT_TRUE(game.Started());
  ASSERT_TRUE(game.Wait(kExitWaitMs)) << "the game waits for a display nobody sees";
  EXPECT_EQ(game.ExitCode(), 1);
  const std::string out = game.Output();
  EXPECT_EQ(Lines(out), 1) << out;
  EXPECT_EQ(out.rfind("Unable to open a 340 x 100 display: no display available", 0), 0u) << out;
  ExpectQuietErrors(game.Errors());
}

enum class TLoss { kServerEnds, kWindowDestroyed, kClientKilled };

class DisplayLoss : public GameTest, public ::testing::WithParamInterface<TLoss> {};

TEST_P(DisplayLoss, TheGameInPlaySaysTheDisplayWasLostAndEndsWithCodeOne) {
  ASSERT_NO_FATAL_FAILURE(StartX());
  // The disk driver mixes for real, so the audio thread is busy with the
  // music when the display goes.
  const std::string audio = "/tmp/velmora-e2e-lost-" + std::to_string(getpid()) + ".raw";
  ASSERT_NO_FATAL_FAILURE(Launch(VELMORA_EXE, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audio}));
  ASSERT_NO_FATAL_FAILURE(ChooseWindowed());
  std::string expected;
  switch (GetParam()) {
    case TLoss::kServerEnds:
      x_->Stop();
      expected = "The display was lost: the connection to the X server ended";
      break;
    case TLoss::kWindowDestroyed:
      x_->DestroyWindow(gameWindow_);
      expected = "The display was lost: the game's window was destroyed";
      break;
    case TLoss::kClientKilled:
      x_->KillClient(gameWindow_);
      expected = "The display was lost: the connection to the X server ended";
      break;
  }
  const bool ended = game_->Wait(kExitWaitMs);
  std::remove(audio.c_str());
  ASSERT_TRUE(ended) << "the game goes on without its display";
  EXPECT_EQ(game_->ExitCode(), 1);
  EXPECT_EQ(game_->Output(), expected + "\n");
  ExpectQuietErrors(game_->Errors());
}

INSTANTIATE_TEST_SUITE_P(Ways, DisplayLoss,
                         ::testing::Values(TLoss::kServerEnds, TLoss::kWindowDestroyed, TLoss::kClientKilled),
                         [](const ::testing::TestParamInfo<TLoss>& info) {
                           switch (info.param) {
                             case TLoss::kServerEnds: return std::string("ServerEnds");
                             case TLoss::kWindowDestroyed: return std::string("WindowDestroyed");
                             case TLoss::kClientKilled: return std::string("ClientKilled");
                           }
                           return std::string();
                         });

}  // namespace
}  // namespace e2e
