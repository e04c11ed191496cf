// A long soak of the whole game on the test backend: the real start-up and
// set-up (embedded assets, the five sounds, the map, the world's set-up calls
// in the game body's order, six black bugs), then 200,000 frames of the main
// loop's body at an exact 60 Hz cadence with random input from a fixed seed
// (arrows, both Ctrl keys, Space, Left Alt). Nothing may go wrong, and memory
// at the end must be within 1 MB of what it was at frame 10,000.
//
// Memory is read two ways. The plain build checks resident memory
// (/proc/self/statm). Under AddressSanitizer resident memory also holds the
// allocator's quarantine of freed blocks, which fills up on its own for a
// long while, so the sanitized build checks the sanitizer's count of bytes
// in live allocations instead: it excludes the quarantine yet sees every
// live block, so growth shows exactly; resident memory is printed for
// reference. The quarantine stays on, so a use after free is still caught.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "assets/EmbeddedAssets.h"
#include "globals/GameGlobals.h"
#include "globals/TDelta.h"
#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/headless/test_backend.h"
#include "platform/input.h"
#include "platform/stream.h"
#include "platform/system.h"
#include "shell/ProgramMain.h"
#include "world/TWorldMap.h"

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_SOAK_ASAN 1
#endif
#endif
#ifdef VELMORA_SOAK_ASAN
// The sanitizer runtime's count of bytes in live allocations (gcc ships no
// header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

constexpr int kFrames = 200000;
constexpr int kBaselineFrame = 10000;
constexpr int64_t kAllowedGrowthBytes = 1 << 20;

int64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  int64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<int64_t>(sysconf(_SC_PAGESIZE));
}

// The measure that the check uses (see the file's header).
int64_t MeasuredBytes() {
#ifdef VELMORA_SOAK_ASAN
  return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
  return ResidentBytes();
#endif
}

// Keys held and released at random: each frame one key in 24 changes state,
// so walks, runs, swings and probes last a fraction of a second to a few
// seconds and overlap in every combination, diagonals included.
class RandomPlayer {
 public:
  explicit RandomPlayer(uint32_t seed) : rng_(seed) {}

  void Step(TTestBackend& tb) {
    if (rng_() % 24 != 0) return;
    const size_t k = rng_() % kKeys.size();
    down_[k] = !down_[k];
    tb.SetKey(kKeys[k], down_[k]);
  }

 private:
  static constexpr std::array<int, 8> kKeys = {vk::kLeft,      vk::kUp,        vk::kRight, vk::kDown,
                                               vk::kLeftCtrl,  vk::kRightCtrl, vk::kSpace, vk::kLeftAlt};
  std::mt19937 rng_;
  std::array<bool, 8> down_{};
};

class SoakTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tb = InstallTestBackend();
    SetEndProgramThrows(true);
    ClearEmbeddedFiles();
    ResetGameGlobals();
    TDelta::Reset();
    tb->clock = 100000;
    tb->cadenceHertz = 60;
    tb->recordCalls = false;
  }
  void TearDown() override {
    ResetGameGlobals();
    ClearEmbeddedFiles();
    ShutdownPlatform();
  }

  // What the program's start-up and the game body do before the first frame.
  void StartGame() {
    ASSERT_EQ(RegisterGameFiles(), kEmbeddedAssetCount);
    StartPlatformModules();
    SelectGraphicsDriver(OpenGL2DDriver(), kBackBufferGraphics);
    LoadGameSoundsAndWorld();
    ASSERT_TRUE(sndPoof && sndBugDeath && sndSpit && sndSwordSwish && sndBackground);
    ApplicationTitle = "Velmora";

    OpenGraphicsMode(intScreenWidth, intScreenHeight, 0, 60, 0);
    intScreenCenterX = intScreenWidth / 2;
    intScreenCenterY = intScreenHeight / 2;
    blnRunning = LoadMapAndSetUpWorld();
    ASSERT_EQ(blnRunning, 1);
    HidePointer();
    TDelta::Start();
  }

  TTestBackend* tb = nullptr;
};

TEST_F(SoakTest, TwoHundredThousandFramesOfRandomPlayKeepMemoryFlat) {
  ASSERT_NO_FATAL_FAILURE(StartGame());
  RandomPlayer player(20240613u);

  std::map<std::string, int> soundsPlayed;
  int64_t baseline = 0, baselineResident = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int frame = 1; frame <= kFrames; ++frame) {
    player.Step(*tb);
    RunGameFrame();
    ASSERT_EQ(blnRunning, 1) << "the game stopped at frame " << frame;
    // The test backend's list of sounds played is the test's record, not the
    // game's memory: counted, then dropped.
    for (const std::string& name : tb->soundsPlayed) ++soundsPlayed[name];
    tb->soundsPlayed.clear();
    if (frame == kBaselineFrame) {
      baseline = MeasuredBytes();
      baselineResident = ResidentBytes();
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int64_t end = MeasuredBytes();
  const int64_t endResident = ResidentBytes();
  ShowPointer();

  std::printf("soak: %d frames in %.1f s (%.1f us a frame); resident %.2f MB at frame %d, %.2f MB at the end",
              kFrames, seconds, seconds * 1e6 / kFrames, baselineResident / 1048576.0, kBaselineFrame,
              endResident / 1048576.0);
#ifdef VELMORA_SOAK_ASAN
  std::printf("; heap in use %.2f MB and %.2f MB", baseline / 1048576.0, end / 1048576.0);
#endif
  std::printf("\nsounds played:");
  for (const auto& [name, count] : soundsPlayed) std::printf(" %s %d", name.c_str(), count);
  std::printf("\n");
  // The random play did play: swings, spits.
  EXPECT_GT(soundsPlayed["incbin::sounds/swordswish.wav"], 0);
  EXPECT_GT(soundsPlayed["incbin::sounds/spit.wav"], 0);
  EXPECT_LE(end - baseline, kAllowedGrowthBytes) << "memory grew from " << baseline << " to " << end << " bytes";
  EXPECT_GE(end - baseline, -kAllowedGrowthBytes) << "memory shrank from " << baseline << " to " << end << " bytes";
}

}  // namespace
