// A long soak of the whole game on the test backend: the real start-up and
// set-up (embedded assets, the five sounds, the map, the world's set-up calls
// in the game body's order, six black bugs), then frames of the main loop's
// body at an exact 60 Hz cadence with random input from a fixed seed (arrows,
// both Ctrl keys, Space, Left Alt). Nothing may go wrong, and memory at the
// end of a run must be within 1 MB of what it was at its frame 10,000.
//
// 200,000 frames in all, in shards: each shard is a game of its own, from
// start-up on, with its own input seed, so the shards run side by side. A
// frame costs milliseconds while every bug walks the whole ground layer
// (about 8 ms plain, 25 ms under the sanitizers on this machine), too slow
// for one continuous run within the test run's time; with kShards at 1 the
// same test is that one continuous run.
//
// Memory is read two ways. The plain build checks resident memory
// (/proc/self/statm). Under AddressSanitizer resident memory also holds the
// allocator's quarantine of freed blocks, which fills up on its own for a
// long while, so the sanitized build checks the sanitizer's count of bytes
// in live allocations instead: it excludes the quarantine yet sees every
// live block, so growth shows exactly; resident memory is printed for
// reference. The quarantine stays on, so a use after free is still caught;
// it is held to 32 MB (default 256), which still spans hundreds of frames of
// freed blocks, so that sixteen shards side by side stay within a few GB.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "assets/EmbeddedAssets.h"
#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/stream.h"
#include "platform/system.h"
#include "platform/test_backend.h"
#include "shell/GameGlobals.h"
#include "shell/TDelta.h"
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
// Options of this process that ASAN_OPTIONS does not set.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=32"; }
#endif

namespace {

constexpr int kTotalFrames = 200000;
#ifdef VELMORA_SOAK_ASAN
constexpr int kShards = 16;
#else
constexpr int kShards = 8;
#endif
constexpr int kShardFrames = kTotalFrames / kShards;
constexpr int kBaselineFrame = 10000;
static_assert(kShardFrames > kBaselineFrame, "a shard must run well past its baseline frame");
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

class SoakTest : public ::testing::TestWithParam<int> {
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
    for (int i = 0; i < kEmbeddedAssetCount; ++i) {
      ASSERT_EQ(RegisterEmbeddedFile(kEmbeddedAssets[i].name, kEmbeddedAssets[i].data, kEmbeddedAssets[i].size), 1)
          << kEmbeddedAssets[i].name;
    }
    StartPlatformModules();
    SelectGraphicsDriver(OpenGL2DDriver(), 2);
    sndPoof = TSound::Load("incbin::sounds/poof.wav", 0);
    sndBugDeath = TSound::Load("incbin::sounds/bugdeath.wav", 0);
    sndSpit = TSound::Load("incbin::sounds/spit.wav", 0);
    sndSwordSwish = TSound::Load("incbin::sounds/swordswish.wav", 0);
    sndBackground = TSound::Load("incbin::sounds/background.ogg", kSoundLoop);
    ASSERT_TRUE(sndPoof && sndBugDeath && sndSpit && sndSwordSwish && sndBackground);
    objWorld = std::make_shared<TWorldMap>();
    ApplicationTitle = "Velmora";

    OpenGraphicsMode(intScreenWidth, intScreenHeight, 0, 60, 0);
    intScreenCenterX = intScreenWidth / 2;
    intScreenCenterY = intScreenHeight / 2;
    blnRunning = objWorld->LoadMap("incbin::maps/dovi.wdf", intScreenWidth, intScreenHeight, 0, 0);
    ASSERT_EQ(blnRunning, 1);
    TSound::Play(sndBackground);
    objWorld->AddLifeMeter("incbin::graphics/life_meter.png");
    objWorld->SetTilesetImage(0, "incbin::graphics/dovi.png");
    objWorld->AddAvatar("incbin::graphics/avatar.png", static_cast<float>(intScreenCenterX),
                        static_cast<float>(intScreenCenterY), 32.0f, 32.0f, 0, 32);
    objWorld->AddAvatarSword("incbin::graphics/sword.png", 32.0f, 32.0f, 8);
    objWorld->AddEnemyTileset("incbin::graphics/baddies.png", 100, 32, 32);
    objWorld->AddEnemyTileset("incbin::graphics/bug_spit.png", 150, 16, 16);
    objWorld->AddBlackBug(200.0f, 300.0f);
    objWorld->AddBlackBug(100.0f, -300.0f);
    objWorld->AddBlackBug(-100.0f, -500.0f);
    objWorld->AddBlackBug(900.0f, -300.0f);
    objWorld->AddBlackBug(800.0f, -100.0f);
    objWorld->AddBlackBug(950.0f, -350.0f);
    HidePointer();
    TDelta::Start();
  }

  // One pass of the main loop.
  static void Frame() {
    TDelta::Update();
    SetBlendMode(3);
    if (TakeKeyPresses(vk::kEscape) != 0) blnRunning = 0;
    objWorld->Render();
    DrawTextAt(ConcatText("FPS: ", IntToText(TDelta::FPS())), 100.0f, 10.0f);
    PresentFrame(1);
    ClearScreen();
  }

  TTestBackend* tb = nullptr;
};

TEST_P(SoakTest, RandomPlayKeepsMemoryFlat) {
  ASSERT_NO_FATAL_FAILURE(StartGame());
  RandomPlayer player(20240613u + static_cast<uint32_t>(GetParam()));

  int64_t baseline = 0, baselineResident = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int frame = 1; frame <= kShardFrames; ++frame) {
    player.Step(*tb);
    Frame();
    ASSERT_EQ(blnRunning, 1) << "the game stopped at frame " << frame;
    // The test backend's list of sounds played is the test's record, not the
    // game's memory.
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

  std::printf("soak %d/%d: %d frames in %.1f s (%.1f us a frame); resident %.2f MB at frame %d, %.2f MB at the end",
              GetParam() + 1, kShards, kShardFrames, seconds, seconds * 1e6 / kShardFrames, baselineResident / 1048576.0, kBaselineFrame,
              endResident / 1048576.0);
#ifdef VELMORA_SOAK_ASAN
  std::printf("; heap in use %.2f MB and %.2f MB", baseline / 1048576.0, end / 1048576.0);
#endif
  std::printf("\n");
  EXPECT_LE(end - baseline, kAllowedGrowthBytes) << "memory grew from " << baseline << " to " << end << " bytes";
  EXPECT_GE(end - baseline, -kAllowedGrowthBytes) << "memory shrank from " << baseline << " to " << end << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Shards, SoakTest, ::testing::Range(0, kShards));

}  // namespace
