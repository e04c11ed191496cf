// The sprite base's defaults and operations, and the spit's own fields that
// hide the base's.
#include "tests/world/ActorFixture.h"
#include "world/TSpit.h"
#include "world/TSprite.h"

namespace {

void ExpectSpriteDefaults(const TSprite& s) {
  EXPECT_EQ(s.x, 0.0f);
  EXPECT_EQ(s.y, 0.0f);
  EXPECT_EQ(s.h, 0.0f);
  EXPECT_EQ(s.w, 0.0f);
  EXPECT_EQ(s.index, 0);
  EXPECT_EQ(s.intCenterX, 0);
  EXPECT_EQ(s.intCenterY, 0);
  EXPECT_EQ(s.xspeed, 0.0f);
  EXPECT_EQ(s.yspeed, 0.0f);
  EXPECT_EQ(s.basespeed, 180.0f);
  EXPECT_EQ(s.speed, 180.0f);
  EXPECT_EQ(s.maxspeed, 240.0f);
  EXPECT_EQ(s.xscale, 1.0f);
  EXPECT_EQ(s.yscale, 1.0f);
  EXPECT_EQ(s.lastx, 0);
  EXPECT_EQ(s.lasty, 0);
  EXPECT_EQ(s.intMapPosX, 0.0f);
  EXPECT_EQ(s.intMapPosY, 0.0f);
  EXPECT_EQ(s.CurFrame, 0);
  EXPECT_EQ(s.CurAnimFrame, 0);
  EXPECT_EQ(s.StillFrame, 0);
  EXPECT_EQ(s.StartAnimFrame, 1);
  EXPECT_EQ(s.TotalAnimFrames, 3);
  EXPECT_EQ(s.FrameDelayReset, 5);
  EXPECT_EQ(s.FrameDelay, 5);
  EXPECT_EQ(s.FrameCount, 0);
  EXPECT_EQ(s.blnCollideLeft, 0);
  EXPECT_EQ(s.blnCollideRight, 0);
  EXPECT_EQ(s.blnCollideTop, 0);
  EXPECT_EQ(s.blnCollideBottom, 0);
  EXPECT_EQ(s.CurDirection, 0);
  EXPECT_EQ(s.TotalDirections, 8);
}

TEST(ActorsSprite, DefaultsAndConstants) {
  ExpectSpriteDefaults(TSprite{});
  EXPECT_EQ(TSprite::cLEFT, 2);
  EXPECT_EQ(TSprite::cRIGHT, 8);
  EXPECT_EQ(TSprite::cUP, 4);
  EXPECT_EQ(TSprite::cDOWN, 1);
  EXPECT_EQ(TSprite::cDOWNRIGHT, TSprite::cDOWN + TSprite::cRIGHT);
  EXPECT_EQ(TSprite::cDOWNLEFT, TSprite::cDOWN + TSprite::cLEFT);
  EXPECT_EQ(TSprite::cUPLEFT, TSprite::cUP + TSprite::cLEFT);
  EXPECT_EQ(TSprite::cUPRIGHT, TSprite::cUP + TSprite::cRIGHT);
}

TEST(ActorsSprite, FrameDelayDefaultAndCollisionReset) {
  for (int n : {8, 0, -3}) {
    TSprite s;
    EXPECT_EQ(s.SetFrameDelayDefault(n), 0);
    EXPECT_EQ(s.FrameDelayReset, n);
    EXPECT_EQ(s.FrameDelay, n);
  }
  TSprite s;
  s.blnCollideLeft = s.blnCollideRight = s.blnCollideTop = s.blnCollideBottom = 1;
  EXPECT_EQ(s.ResetSpriteCollisions(), 0);
  EXPECT_EQ(s.blnCollideLeft + s.blnCollideRight + s.blnCollideTop + s.blnCollideBottom, 0);
  s.ResetSpriteCollisions();  // already clear: nothing changes
  ExpectSpriteDefaults(s);
}

class ActorsSpitFields : public ActorFixture {};

// Everything a spit does goes to its own fields; the hidden base fields keep
// the sprite defaults through creation, flight, a hit on the avatar and the burst.
TEST_F(ActorsSpitFields, OwnFieldsHideTheBaseOnes) {
  tb->clock = 100;
  auto spit = TSpit::Create(150, 12.5f, 20.0f, 200.0f, 300.0f, 135, 60.0f, 0.5f, 2);
  EXPECT_EQ(spit->x, 12.5f);
  EXPECT_EQ(spit->intMapPosX, 200.0f);
  EXPECT_EQ(spit->lastx, 200);
  EXPECT_EQ(spit->xspeed, 60.0f);
  EXPECT_EQ(spit->speed, 60.0f);
  EXPECT_EQ(spit->CurFrame, 1);
  EXPECT_EQ(spit->TotalAnimFrames, 8);
  EXPECT_EQ(spit->StartAnimFrame, 0);
  ExpectSpriteDefaults(static_cast<const TSprite&>(*spit));

  auto sheet = std::make_shared<TVOEnemyTileset>();
  sheet->index = 150;
  sheet->tilewidth = sheet->tileheight = 16;
  sheet->image = worldtest::SolidSheet(8, 1, 16, 16);
  CenterImageHandle(sheet->image);
  auto player = std::make_shared<TPlayer>();
  for (int frame = 0; frame < 200 && spit->blnRemove == 0; ++frame) {
    tb->clock += 16;
    spit->Move(sheet, nullptr, player, nullptr, -3.0f, -4.0f, 0, 0, 640, 480, 1.0f, 0.5f);
  }
  EXPECT_EQ(spit->blnRemove, 1);
  EXPECT_NE(spit->x, 12.5f);
  ExpectSpriteDefaults(static_cast<const TSprite&>(*spit));
}

}  // namespace
