// Frame collision of the game's own pictures, placed as the bug, spit and
// sword tests place them, against the rule written out plainly: a screen
// pixel belongs to a frame when its centre, turned back about the handle,
// falls inside the frame; two frames collide when some pixel is solid
// (alpha 128 or more) in both. Every heading, the quarter turns above all,
// whole and fractional places.
#include "tests/world/WorldFixture.h"

#ifdef VELMORA_HAVE_ASSETS

#include <cmath>
#include <random>

#include "assets/EmbeddedAssets.h"
#include "platform/collide.h"
#include "tests/support/PlainCollision.h"

using namespace worldtest;

namespace {

using TPlacedFrame = TPlainPlacement;

int Collide(const TPlacedFrame& a, const TPlacedFrame& b) {
  return ImageFramesCollide(a.image, static_cast<float>(a.x), static_cast<float>(a.y), a.frame,
                            static_cast<float>(a.rotation), 1.0f, 1.0f, b.image, static_cast<float>(b.x),
                            static_cast<float>(b.y), b.frame, static_cast<float>(b.rotation), 1.0f, 1.0f);
}

class GameFrameCollision : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    for (int i = 0; i < kEmbeddedAssetCount; ++i)
      RegisterEmbeddedFile(kEmbeddedAssets[i].name, kEmbeddedAssets[i].data, kEmbeddedAssets[i].size);
  }
};

TEST_F(GameFrameCollision, AgreesWithThePlainRuleAtEveryHeading) {
  // Sheets as the game cuts them: bugs, spit and sword centred, the avatar
  // with its handle at the top-left.
  TImageRef bugs = LoadImageSheet("incbin::graphics/baddies.png", 32, 32, 0, 24);
  TImageRef spit = LoadImageSheet("incbin::graphics/bug_spit.png", 16, 16, 0, 8);
  TImageRef sword = LoadImageSheet("incbin::graphics/sword.png", 32, 32, 0, 8);
  TImageRef avatar = LoadImageSheet("incbin::graphics/avatar.png", 32, 32, 0, 32);
  ASSERT_TRUE(bugs && spit && sword && avatar);
  CenterImageHandle(bugs);
  CenterImageHandle(spit);
  CenterImageHandle(sword);

  std::mt19937 rng(7);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  const double headings[] = {0, 45, 90, 135, 180, 225, 270, 315, 30, 359, -90, 450};
  int checked = 0, touching = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    // Mostly whole pixels, as the game passes them; some halves, quarters
    // and arbitrary fractions.
    auto place = [&](double v) {
      switch (pick(4)) {
        case 0: return v + 0.5 * pick(4);
        case 1: return v + std::uniform_real_distribution<double>(0, 1)(rng);
        default: return v;
      }
    };
    const double heading = headings[pick(12)];
    const double ox = pick(61) - 30, oy = pick(61) - 30;
    TPlacedFrame a, b;
    switch (pick(3)) {
      case 0:  // a bug against the sword, unturned
        a = {bugs, pick(24), place(200), place(150), heading};
        b = {sword, pick(8), place(200 + ox), place(150 + oy), 0};
        break;
      case 1:  // a spit against the avatar
        a = {spit, pick(8), place(300), place(200), heading};
        b = {avatar, pick(32), place(300 + ox * 0.75), place(200 + oy * 0.75), 0};
        break;
      default:  // both turned
        a = {bugs, pick(24), place(100), place(100), heading};
        b = {spit, pick(8), place(100 + ox * 0.75), place(100 + oy * 0.75), headings[pick(8)]};
        break;
    }
    const int want = PlainCollide(a, b);
    ASSERT_EQ(Collide(a, b), want) << "trial " << trial << " heading " << a.rotation << " at " << a.x << ","
                                   << a.y << " against " << b.x << "," << b.y << " turned " << b.rotation;
    ASSERT_EQ(Collide(b, a), want) << "trial " << trial << " (swapped)";
    touching += want;
    ++checked;
  }
  EXPECT_GT(touching, checked / 10);
  EXPECT_LT(touching, checked - checked / 10);
}

}  // namespace

#endif  // VELMORA_HAVE_ASSETS
