// The fixture of the end-to-end tests: an X server, the game on it, and the
// steps a player takes (click a button, hold a key, look at the window).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/E2eHarness.h"
#include "tests/e2e/Reference.h"

namespace e2e {

// Generous: the machine running the tests may be busy.
constexpr int kWindowWaitMs = 30000;
constexpr int kExitWaitMs = 20000;
// Between moving the pointer and pressing a button: many frames of the game,
// so that one of them starts with the pointer already in place.
constexpr int kPointerRestMs = 250;

inline const uint32_t kWhite = Rgb(255, 255, 255);
inline const uint32_t kBlack = Rgb(0, 0, 0);

class GameTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (HasFailure()) {
      // What the screen showed and what the game said, for the failure.
      if (x_ && x_->Ready()) {
        const std::string path = std::string("/tmp/velmora-e2e-") +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ppm";
        x_->Screenshot().SavePpm(path);
        std::printf("the screen at the end: %s\n", path.c_str());
      }
      if (game_) std::printf("game output:\n%s\ngame errors:\n%s\n", game_->Output().c_str(), game_->Errors().c_str());
    }
    game_.reset();
    x_.reset();
  }

  void StartX(const std::string& screen = "1024x768x24") {
    x_ = std::make_unique<TXServer>(screen);
    ASSERT_TRUE(x_->Ready()) << "no Xvfb";
  }

  // Starts an executable on the server and waits for its start screen.
  void Launch(const std::string& exe, const std::vector<std::string>& env = {"SDL_AUDIODRIVER=dummy"}) {
    game_ = std::make_unique<TProcess>(std::vector<std::string>{exe}, x_->Env(env));
    ASSERT_TRUE(game_->Started()) << exe;
    startWindow_ = x_->WaitForWindow("Velmora", 340, 100, kWindowWaitMs);
    ASSERT_NE(startWindow_, 0u) << "no 340x100 window captioned \"Velmora\"";
    // Drawn at least once: its grey background shows (near enough on a
    // 16-bit screen).
    ASSERT_TRUE(WaitFor([&]() { return ChannelDistance(Shot(startWindow_).At(2, 2), Rgb(215, 215, 215)) <= 4; },
                        kWindowWaitMs));
  }

  TWindowInfo Info(unsigned long window) {
    for (const TWindowInfo& w : x_->TopWindows()) {
      if (w.id == window) return w;
    }
    return TWindowInfo();
  }

  // What the screen shows of a window.
  TShot Shot(unsigned long window) {
    const TWindowInfo w = Info(window);
    if (w.id == 0) return TShot();
    const TShot screen = x_->Screenshot();
    if (screen.Empty()) return screen;
    return screen.Crop(w.x, w.y, w.width, w.height);
  }

  // The pointer to (x, y) of a window, then, as a person's hand does, a
  // press and release of a mouse button there a moment later (1 left,
  // 2 middle, 3 right). The start screen tests a press against the pointer
  // as it stood at the start of its frame: a press sent right behind the
  // motion can reach the game in the same batch of events, after that
  // frame's pointer reading, and be taken at the old place (a lost click).
  void Click(unsigned long window, int x, int y, int button = 1) {
    ASSERT_TRUE(x_->Xdotool({"mousemove", "--sync", "--window", std::to_string(window), std::to_string(x),
                             std::to_string(y)}));
    SleepMs(kPointerRestMs);
    ASSERT_TRUE(x_->Xdotool({"click", std::to_string(button)}));
  }
  void Key(const std::string& key) { ASSERT_TRUE(x_->Xdotool({"key", key})); }
  void KeyDown(const std::string& key) { ASSERT_TRUE(x_->Xdotool({"keydown", key})); }
  void KeyUp(const std::string& key) { ASSERT_TRUE(x_->Xdotool({"keyup", key})); }

  // "Windowed" on the start screen; waits for the game's window and for its
  // first frames (the "Tile Value:" line is drawn every frame).
  void ChooseWindowed(int button = 1) {
    ASSERT_NO_FATAL_FAILURE(Click(startWindow_, 60, 66, button));
    gameWindow_ = x_->WaitForWindow("Velmora", 640, 480, kWindowWaitMs);
    ASSERT_NE(gameWindow_, 0u) << "no 640x480 window captioned \"Velmora\"";
    ASSERT_TRUE(WaitFor([&]() { return ReadTextOverPicture(Shot(gameWindow_), 10, 30, 11, kWhite) == "Tile Value:"; },
                        kWindowWaitMs))
        << "the game's frames do not show";
  }

  // Escape, then the end of the process; returns the milliseconds from
  // sending the key to the end.
  int64_t EscapeAndWait() {
    const int64_t sent = NowMs();
    Key("Escape");
    EXPECT_TRUE(game_->Wait(kExitWaitMs)) << "Escape did not end the game";
    return game_->EndedAtMs() - sent;
  }

  std::unique_ptr<TXServer> x_;
  std::unique_ptr<TProcess> game_;
  unsigned long startWindow_ = 0, gameWindow_ = 0;
};

}  // namespace e2e
