// Steady play asks nothing of the heap: the whole game set up as the game
// body does it and played for a while on the test backend (recording off),
// every frame in which nothing new happens (no spit spat, no sound played)
// makes no allocation at all.
#include <atomic>
#include <cstdlib>
#include <new>

#include "shell/ProgramMain.h"
#include "tests/world/WorldFixture.h"

// Counts every allocation of this test program.
#include "tests/support/CountingNew.h"

using namespace worldtest;

namespace {

class SteadyPlay : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    RegisterGameFiles();
    LoadGameSoundsAndWorld();
    ASSERT_EQ(LoadMapAndSetUpWorld(), 1);
    tb->recordCalls = false;
    tb->cadenceHertz = 60;
    tb->clock = 100000;
    TDelta::Start();
  }

  // One pass of the frame loop; the keys of the walk first.
  void Frame(int n) {
    const int leg = n / 75;
    const int headings[8][2] = {{vk::kRight, 0}, {vk::kRight, vk::kDown}, {vk::kDown, 0}, {vk::kLeft, vk::kDown},
                                {vk::kLeft, 0},  {vk::kLeft, vk::kUp},    {vk::kUp, 0},   {vk::kRight, vk::kUp}};
    const int* h = headings[(leg * 3) % 8];
    for (int key : {vk::kUp, vk::kDown, vk::kLeft, vk::kRight}) tb->SetKey(key, key == h[0] || key == h[1]);
    tb->SetKey(vk::kSpace, leg % 2 == 0 && n % 75 < 24);
    tb->SetKey(vk::kLeftCtrl, leg % 3 == 1);

    RunGameFrame();
  }
};

TEST_F(SteadyPlay, FramesWithoutNewsMakeNoAllocation) {
  // Warming up: caches and buffers reach their size.
  for (int n = 0; n < 150; ++n) {
    Frame(n);
    tb->ClearRecord();
  }
  int quiet = 0, allocating = 0;
  for (int n = 150; n < 1650; ++n) {
    const uint64_t before = g_allocations.load(std::memory_order_relaxed);
    Frame(n);
    const uint64_t made = g_allocations.load(std::memory_order_relaxed) - before;
    // A sound played (a spit, a hit, a death, a swing) is news.
    if (tb->soundsPlayed.empty()) {
      ++quiet;
      if (made != 0) {
        ++allocating;
        ADD_FAILURE() << "frame " << n << " made " << made << " allocations";
      }
    }
    tb->ClearRecord();
    if (allocating > 5) break;
  }
  EXPECT_GT(quiet, 800);
}

}  // namespace
