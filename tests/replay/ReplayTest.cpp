// The replay: the checked-in key script played through the whole program on
// the test backend at an exact 60 Hz must draw and play the very same thing
// on every run, in every build and on every machine.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/replay/ReplayHarness.h"
#include "tests/replay/ReplayScript.h"
#include "world/TEnemy.h"
#include "world/TMapEngine.h"
#include "world/TPlayer.h"
#include "world/TWorldMap.h"

namespace {

using namespace replay;

// Every draw call (with its state), every sound and standard output of the
// scripted run. A change here means the game draws or sounds differently:
// find out why before checking in a new value.
constexpr uint64_t kExpectedHash = 0xe3715e2792f69a5full;

// Keys of game frame n (n from 2).
uint8_t ScriptKeys(int frame) {
  int first = 2;
  for (const TKeyRun& run : kScript) {
    if (frame < first + run.frames) return run.keys;
    first += run.frames;
  }
  return 0;
}

TEST(Replay, TheScriptCoversItsFrames) {
  int frames = 1;
  bool walk = false, run = false, swing = false;
  for (const TKeyRun& r : kScript) {
    frames += r.frames;
    walk = walk || (r.keys & (kKeyUp | kKeyDown | kKeyLeft | kKeyRight)) != 0;
    run = run || (r.keys & kKeyCtrl) != 0;
    swing = swing || (r.keys & kKeySpace) != 0;
  }
  EXPECT_EQ(frames, kScriptFrames);
  EXPECT_GE(kScriptFrames, 3000);
  EXPECT_TRUE(walk && run && swing);
}

class ReplayRun : public ::testing::Test {
 protected:
  void TearDown() override {
    ResetGameGlobals();
    ShutdownPlatform();
    ClearEmbeddedFiles();
  }
};

TEST_F(ReplayRun, TheScriptedPlayDrawsAndSoundsTheSameEveryTime) {
  struct TWorldEnd {
    float life = 0, mx = 0, my = 0;
    int bugs = 0;
  };
  auto worldEnd = []() {
    TWorldEnd w;
    const TMapEngine& e = *objWorld->objMapEngine;
    w.life = e.objAvatar->life;
    w.mx = e.mx;
    w.my = e.my;
    for (const auto& bug : e.objEnemyList->Each<TEnemy>()) w.bugs += bug->intImageIndex == 100 ? 1 : 0;
    return w;
  };

  const TReplayResult first = RunReplay(kScriptFrames, ScriptKeys);
  const TWorldEnd end = worldEnd();
  std::printf("replay: %d game frames, %d calls, hash 0x%016llx\n", first.gameFrames, first.calls,
              static_cast<unsigned long long>(first.hash));

  ASSERT_EQ(first.exitCode, 0);
  // The script's frames, then the one in which Escape is seen.
  EXPECT_EQ(first.gameFrames, kScriptFrames + 1);
  EXPECT_EQ(first.output, "");
  EXPECT_EQ(first.music, 1);

  // The play the hash stands for: every bug killed by the sword (four hits
  // each), spits taken, the map scrolled far from its start.
  EXPECT_EQ(first.deaths, 6);
  EXPECT_EQ(end.bugs, 0);
  EXPECT_EQ(first.hits, 4 * first.deaths);
  EXPECT_GE(first.swishes, first.hits / 4);
  EXPECT_GT(first.spits, 0);
  EXPECT_LT(end.life, 5.0f) << "no spit reached the avatar";
  EXPECT_GT(first.minLifeFrames, 0);
  EXPECT_GT(std::abs(end.mx + 895.0f) + std::abs(end.my + 3050.0f), 1000.0f);

  // Once more in the same process: nothing carries over between runs.
  const TReplayResult second = RunReplay(kScriptFrames, ScriptKeys);
  EXPECT_EQ(second.hash, first.hash);
  EXPECT_EQ(second.calls, first.calls);

  EXPECT_EQ(first.hash, kExpectedHash) << "got 0x" << std::hex << first.hash;
}

}  // namespace
