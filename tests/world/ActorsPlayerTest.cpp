// The avatar apart from its movement: defaults, creation, damage with its
// invincibility window, the blink, drawing with the sword, facing rows and
// the map-change probe.
#include <cmath>

#include "tests/world/ActorFixture.h"
#include "world/TPlayer.h"
#include "world/TSword.h"

namespace {

// Each avatar comes from MakeAvatar, so life, alpha and the window's start are fresh in every test
// that calls it. Time stands still unless a test writes tb->clock, which makes the millisecond
// limits below exact.
class ActorsPlayer : public ActorFixture {
 protected:
  // The sheet has 4 x 8 cells, which gives the 32 frames passed to Create, numbered 0 to 31. The
  // sword sheet has 4 x 2 cells, matching the 8 passed to AddSword.
  std::shared_ptr<TPlayer> MakeAvatar() {
    auto p = TPlayer::Create(actor_test::RegisterCellPNG(4, 8, 32, 32), 320.0f, 240.0f, 32.0f, 32.0f, 0, 32, 1.0f,
                             1.0f);
    p->AddSword(actor_test::RegisterCellPNG(4, 2, 32, 32), 32, 32, 8);
    return p;
  }
};

TEST_F(ActorsPlayer, NewAvatarDefaults) {
  TPlayer p;
  EXPECT_FALSE(p.image);
  EXPECT_FALSE(p.weapon);
  const worldtest::FieldValue values[] = {
      {"life", p.life, 5.0f},
      {"maxlife", p.maxlife, 5.0f},
      {"curlayer", static_cast<double>(p.curlayer), 0},
      {"alpha", p.alpha, 1.0f},
      {"alphaincrement", p.alphaincrement, 0.1f},
      {"invincibilitydelay", p.invincibilitydelay, 0},
      {"invincibilityinterval", p.invincibilityinterval, 1000},
      {"speedmodifier", p.speedmodifier, 1.0f},
      {"blnMoveX", static_cast<double>(p.blnMoveX), 0},
      {"blnMoveY", static_cast<double>(p.blnMoveY), 0},
      {"blnReverseDir", static_cast<double>(p.blnReverseDir), 0},
      {"blnSword", static_cast<double>(p.blnSword), 0},
      {"intSwordAnimFrame", static_cast<double>(p.intSwordAnimFrame), 0},
      {"intSwordFrameDelay", static_cast<double>(p.intSwordFrameDelay), 0},
      {"intSwordFrameDelayReset", static_cast<double>(p.intSwordFrameDelayReset), 2},
      {"intSwordFrameCount", static_cast<double>(p.intSwordFrameCount), 1},
      {"changemap", static_cast<double>(p.changemap), 0},
  };
  worldtest::ExpectFields("TPlayer", values);
}

TEST_F(ActorsPlayer, CreateWithTheGameArguments) {
  auto p = MakeAvatar();
  ASSERT_TRUE(p->image);
  EXPECT_EQ(p->image->FrameCount(), 32);
  EXPECT_EQ(p->image->handleX, 0.0f);  // drawn from its top-left
  EXPECT_EQ(p->x, 320.0f);
  EXPECT_EQ(p->y, 240.0f);
  EXPECT_EQ(p->w, 32.0f);
  EXPECT_EQ(p->h, 32.0f);
  EXPECT_EQ(p->intMapPosX, 320.0f);
  EXPECT_EQ(p->intMapPosY, 240.0f);
  // The 4 and 8 differ from the 3 and 5 a bare TSprite starts with, so they show values set for
  // the avatar. FrameDelay has to start equal to FrameDelayReset.
  EXPECT_EQ(p->TotalAnimFrames, 4);
  EXPECT_EQ(p->FrameDelayReset, 8);
  EXPECT_EQ(p->FrameDelay, 8);
  EXPECT_EQ(p->StartAnimFrame, 1);
  ASSERT_TRUE(p->weapon);
  EXPECT_EQ(p->weapon->GetType(), 1);

  // A picture that cannot be loaded still yields an avatar, just one with a null image, so callers
  // must test image before using it.
  auto q = TPlayer::Create("incbin::no/avatar.png", -10.7f, 20.9f, 31.9f, 32.0f, 0, 32, 2.0f, 0.5f);
  EXPECT_FALSE(q->image);
}

// A hit counts when the clock is more than 1000 ms past invincibilitydelay, which starts at 0;
// that is why the hit at 500 is refused. A refused hit must not restart the window: the one at
// 5500 is turned away, yet 6001 succeeds because it is measured from 5000.
TEST_F(ActorsPlayer, HitsInsideTheWindowAreTurnedAway) {
  auto p = MakeAvatar();
  struct Step {
    int32_t clock;
    float damage;
    float life;
  } steps[] = {
      {500, 1.0f, 5.0f},   // the window of the start still covers the first second
      {5000, 1.0f, 4.0f},  // first hit
      {5000, 1.0f, 4.0f},  // a second spit in the same frame
      {5500, 1.0f, 4.0f},  // 500 ms later
      {6000, 1.0f, 4.0f},  // exactly at the end of the window: not yet
      {6001, 1.0f, 3.0f},  // one millisecond later
      {7501, 0.5f, 2.5f},  // 1500 ms after that
  };
  for (const auto& s : steps) {
    tb->clock = s.clock;
    p->Hit(s.damage);
    EXPECT_EQ(p->life, s.life) << "clock " << s.clock;
  }
  // The field holds the clock time of the last accepted hit, not a remaining duration.
  EXPECT_EQ(p->invincibilitydelay, 7501.0f);
}

// Steps of 1001 ms put each hit just past the previous window. Life is not clamped at zero: the
// eleventh hit takes it to -0.5. Halves are exact in a float, so plain equality works.
TEST_F(ActorsPlayer, TenHitsOfHalfALifeEndAtZeroAndPlayGoesOn) {
  auto p = MakeAvatar();
  int32_t clock = 2000;
  for (int i = 0; i < 10; ++i) {
    tb->clock = clock;
    p->Hit(0.5f);
    clock += 1001;
  }
  EXPECT_EQ(p->life, 0.0f);
  tb->clock = clock;
  p->Hit(0.5f);
  EXPECT_EQ(p->life, -0.5f);
}

TEST_F(ActorsPlayer, BlinkRunsTenFramesAndEndsWithTheWindow) {
  auto p = MakeAvatar();
  tb->clock = 10000;
  p->Hit(0.0f);  // no damage, but the window starts
  // Alpha steps once per Draw, not by elapsed time: the clock moves 1 ms per frame here. It goes
  // from 1.0 down to 0.5 and back in steps of 0.1, so frame 10 shows 1.0 again.
  const float expected[] = {1.0f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f,
                            1.0f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.6f};
  for (size_t i = 0; i < std::size(expected); ++i) {
    tb->clock = 10001 + static_cast<int32_t>(i);
    tb->ClearRecord();
    p->Draw();
    // Repeated 0.1f steps collect rounding error, so the values in between get a tolerance, while
    // the two turning points must be hit exactly for the direction to change cleanly.
    if (expected[i] == 1.0f || expected[i] == 0.5f) {
      EXPECT_EQ(p->alpha, expected[i]) << "frame " << i;  // the bounds are exact
    } else {
      EXPECT_NEAR(p->alpha, expected[i], 1e-6) << "frame " << i;
    }
    const auto calls = ImageCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].state.alpha, p->alpha);
  }
  // Draw and Hit treat the last millisecond differently. At 11000 the blink is over, and alpha
  // jumps from 0.6 to 1.0 instead of stepping to 0.7, but a hit is refused until 11001.
  tb->clock = 11000;  // at the window's end: full opacity, but still not hurt
  p->Draw();
  EXPECT_EQ(p->alpha, 1.0f);
  EXPECT_EQ(CurrentDrawState().alpha, 1.0f);
  p->Hit(1.0f);
  EXPECT_EQ(p->life, 5.0f);
  tb->clock = 11001;
  p->Hit(1.0f);
  EXPECT_EQ(p->life, 4.0f);
}

TEST_F(ActorsPlayer, DrawOrderWithTheSword) {
  auto p = MakeAvatar();
  p->weapon->SetStartRotation(3);
  p->weapon->Animate();
  p->CurFrame = 13;
  const TImage* avatar = p->image.get();
  const TImage* sword = p->weapon->image.get();
  struct Case {
    uint8_t blnSword, drawFirst;
    std::vector<const TImage*> order;
  } cases[] = {
      {1, 1, {sword, avatar}},
      {1, 0, {avatar, sword}},
      {0, 1, {avatar}},
      {0, 0, {avatar}},
  };
  for (const auto& c : cases) {
    p->blnSword = c.blnSword;
    // Set after Animate, so the order under test is the one in the table, whatever the swing left
    // in the flag. With blnSword at 0 the flag has no effect.
    p->weapon->blnDrawBeforeAvatar = c.drawFirst;
    tb->ClearRecord();
    p->Draw();
    const auto calls = ImageCalls();
    ASSERT_EQ(calls.size(), c.order.size());
    for (size_t i = 0; i < calls.size(); ++i) {
      EXPECT_EQ(calls[i].image, c.order[i]) << int(c.blnSword) << int(c.drawFirst) << " call " << i;
      if (calls[i].image == avatar) {
        EXPECT_EQ(calls[i].frame, 13);
        EXPECT_EQ(calls[i].x, 320.0f);
        // The sword's turn must not carry over into the avatar's draw, which matters most when the
        // sword is drawn first.
        EXPECT_EQ(calls[i].state.rotation, 0.0f);
      }
    }
  }
}

TEST_F(ActorsPlayer, DrawWithoutPicturesOrSword) {
  // No sheet: the blink still steps, nothing is drawn.
  auto p = TPlayer::Create("incbin::no/avatar.png", 0, 0, 32, 32, 0, 32, 1, 1);
  tb->clock = 5000;
  p->Hit(1.0f);
  tb->clock = 5001;
  p->blnSword = 1;
  p->Draw();
  EXPECT_TRUE(ImageCalls().empty());
  EXPECT_EQ(p->alpha, 1.0f);
  p->Draw();
  EXPECT_NEAR(p->alpha, 0.9f, 1e-6);

  // Sword out but none held, and a frame outside the sheet.
  auto q = MakeAvatar();
  q->weapon.reset();
  q->blnSword = 1;
  q->Draw();
  // One call is the avatar alone. The record needs no clearing first, since the draws without a
  // sheet added nothing to it.
  EXPECT_EQ(ImageCalls().size(), 1u);
  tb->ClearRecord();
  // One past the last frame, 31: the draw is skipped rather than clamped or wrapped.
  q->CurFrame = 32;
  q->Draw();
  EXPECT_TRUE(ImageCalls().empty());
}

TEST_F(ActorsPlayer, FacingRows) {
  TPlayer p;
  // Directions 0 to 3 have their own rows; 4 to 7 share rows 1 and 3 in turn. Values outside 0 to
  // 7 fall back to row 0.
  const int rows[] = {0, 1, 2, 3, 1, 3, 1, 3};
  for (int d = 0; d < 8; ++d) EXPECT_EQ(p.GetAnimFrame(d), rows[d]) << d;
  EXPECT_EQ(p.GetAnimFrame(8), 0);
  EXPECT_EQ(p.GetAnimFrame(-1), 0);
}

TEST_F(ActorsPlayer, MapChangeProbe) {
  // The tile's value must be at least 1000 and is stored unchanged in changemap. The foot must lie
  // less than 5 past the tile's middle, here 100 + 16 = 116. The limit is one-sided: a foot at 90
  // gives -26 and still matches.
  struct Case {
    uint16_t value;
    uint16_t width;
    float tileX, footX;
    uint16_t expected;
  } cases[] = {
      {999, 32, 100, 100, 0},
      {1000, 32, 100, 120, 1000},     // 120 - 116 = 4
      {1000, 32, 100, 121, 0},        // 5
      {1000, 32, 100, 90, 1000},      // left of the middle
      {1000, 32, 100.9f, 120.9f, 1000},  // truncated first
      {1000, 32, -100, -120, 1000},   // absolute values
      {1000, 33, 100, 120, 1000},     // integer halving: 16
  };
  for (const auto& c : cases) {
    // A new avatar per case, because changemap would otherwise keep the value of an earlier match.
    TPlayer p;
    auto tile = worldtest::Tile(0, 0, c.width, 32, 0, 0, 0, c.value);
    p.CheckMapChange(tile, c.tileX, c.footX);
    EXPECT_EQ(p.changemap, c.expected) << c.value << " " << c.tileX << " " << c.footX;
  }
  TPlayer p;
  p.CheckMapChange(nullptr, 0, 0);
  EXPECT_EQ(p.changemap, 0);
}

}  // namespace
