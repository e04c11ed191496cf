// Steady play asks nothing of the heap: the whole game set up as the game
// body does it and played for a while on the test backend (recording off),
// every frame in which nothing new happens (no spit spat, no sound played)
// makes no allocation at all.
#include "tests/world/WorldFixture.h"

#ifdef VELMORA_HAVE_ASSETS

#include <atomic>
#include <cstdlib>
#include <new>

#include "assets/EmbeddedAssets.h"

namespace {
std::atomic<uint64_t> g_allocations{0};
}

// Counts every allocation of this test program.
void* operator new(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

using namespace worldtest;

namespace {

class SteadyPlay : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    for (int i = 0; i < kEmbeddedAssetCount; ++i)
      RegisterEmbeddedFile(kEmbeddedAssets[i].name, kEmbeddedAssets[i].data, kEmbeddedAssets[i].size);
    sndPoof = TSound::Load("incbin::sounds/poof.wav", 0);
    sndBugDeath = TSound::Load("incbin::sounds/bugdeath.wav", 0);
    sndSpit = TSound::Load("incbin::sounds/spit.wav", 0);
    sndSwordSwish = TSound::Load("incbin::sounds/swordswish.wav", 0);
    sndBackground = TSound::Load("incbin::sounds/background.ogg", kSoundLoop);
    objWorld = std::make_shared<TWorldMap>();
    ASSERT_EQ(objWorld->LoadMap("incbin::maps/dovi.wdf", intScreenWidth, intScreenHeight, 0, 0), 1);
    objWorld->AddLifeMeter("incbin::graphics/life_meter.png");
    objWorld->SetTilesetImage(0, "incbin::graphics/dovi.png");
    objWorld->AddAvatar("incbin::graphics/avatar.png", static_cast<float>(intScreenCenterX),
                        static_cast<float>(intScreenCenterY), 32.0f, 32.0f, 0, 32);
    objWorld->AddAvatarSword("incbin::graphics/sword.png", 32.0f, 32.0f, 8);
    objWorld->AddEnemyTileset("incbin::graphics/baddies.png", 100, 32, 32);
    objWorld->AddEnemyTileset("incbin::graphics/bug_spit.png", 150, 16, 16);
    const float bugs[6][2] = {{200, 300}, {100, -300}, {-100, -500}, {900, -300}, {800, -100}, {950, -350}};
    for (const auto& b : bugs) objWorld->AddBlackBug(b[0], b[1]);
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

    TDelta::Update();
    SetBlendMode(kAlphaBlend);
    objWorld->Render();
    DrawTextAt(ConcatText("FPS: ", IntToText(TDelta::FPS())), 100.0f, 10.0f);
    PresentFrame(1);
    ClearScreen();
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

#endif  // VELMORA_HAVE_ASSETS
