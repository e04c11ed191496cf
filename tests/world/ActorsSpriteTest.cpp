// The sprite base's defaults and operations, and the spit's own fields that
// hide the base's.
#include "tests/world/ActorFixture.h"
#include "world/TSpit.h"
#include "world/TSprite.h"

namespace {

// The sprite's construction values.
void ExpectSpriteDefaults(const TSprite& s) {
  // The parameter is a TSprite reference, and field names are looked up by static type. Given a
  // spit, this reads the hidden base fields and not the spit's own fields of the same name.
  const worldtest::FieldValue values[] = {
      {"x", s.x, 0},
      {"y", s.y, 0},
      {"h", s.h, 0},
      {"w", s.w, 0},
      {"xspeed", s.xspeed, 0},
      {"yspeed", s.yspeed, 0},
      {"basespeed", s.basespeed, 180},
      {"speed", s.speed, 180},
      {"intMapPosX", s.intMapPosX, 0},
      {"intMapPosY", s.intMapPosY, 0},
      {"CurFrame", static_cast<double>(s.CurFrame), 0},
      {"CurAnimFrame", static_cast<double>(s.CurAnimFrame), 0},
      {"StillFrame", static_cast<double>(s.StillFrame), 0},
      {"StartAnimFrame", static_cast<double>(s.StartAnimFrame), 1},
      {"TotalAnimFrames", static_cast<double>(s.TotalAnimFrames), 3},
      {"FrameDelayReset", static_cast<double>(s.FrameDelayReset), 5},
      {"FrameDelay", static_cast<double>(s.FrameDelay), 5},
      {"CurDirection", static_cast<double>(s.CurDirection), 0},
  };
  worldtest::ExpectFields("TSprite", values);
}

TEST(ActorsSprite, DefaultsAndConstants) {
  ExpectSpriteDefaults(TSprite{});
  // The four directions are separate bits, so each diagonal sum is unique: 9, 3, 6 and 12 in the
  // order below.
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
  // The value goes into both the reset and the running counter, and zero or negative numbers are
  // stored as given.
  for (int n : {8, 0, -3}) {
    TSprite s;
    s.SetFrameDelayDefault(n);
    EXPECT_EQ(s.FrameDelayReset, n);
    EXPECT_EQ(s.FrameDelay, n);
  }
  TSprite s;
  s.blnCollideLeft = s.blnCollideRight = s.blnCollideTop = s.blnCollideBottom = 1;
  s.ResetSpriteCollisions();
  EXPECT_EQ(s.blnCollideLeft + s.blnCollideRight + s.blnCollideTop + s.blnCollideBottom, 0);
  s.ResetSpriteCollisions();  // already clear: nothing changes
  // Clearing the collision flags must leave position, speed and animation fields alone.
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
  EXPECT_EQ(spit->xspeed, 60.0f);
  EXPECT_EQ(spit->speed, 60.0f);
  EXPECT_EQ(spit->CurFrame, 1);
  EXPECT_EQ(spit->TotalAnimFrames, 8);
  EXPECT_EQ(spit->StartAnimFrame, 0);
  // The two sets differ visibly by now: the spit's own speed is 60 and its TotalAnimFrames 8,
  // while the base still holds 180 and 3.
  ExpectSpriteDefaults(static_cast<const TSprite&>(*spit));

  auto sheet = std::make_shared<TVOEnemyTileset>();
  sheet->index = 150;
  sheet->tilewidth = sheet->tileheight = 16;
  sheet->image = worldtest::SolidSheet(8, 1, 16, 16);
  CenterImageHandle(sheet->image);
  auto player = std::make_shared<TPlayer>();
  // At 16 ms a move, the 2000 ms lifetime is exceeded on move 126, since 125 x 16 is exactly 2000
  // and not yet over. A burst takes at most 8 steps of 6 moves, so removal comes by about move
  // 174. The limit of 200 stops the loop if removal never happens, and the check after it then
  // fails.
  for (int frame = 0; frame < 200 && spit->blnRemove == 0; ++frame) {
    tb->clock += 16;
    spit->Move(sheet, nullptr, player, nullptr, -3.0f, -4.0f, 0, 0, 640, 480, 1.0f, 0.5f);
  }
  EXPECT_EQ(spit->blnRemove, 1);
  // Shows that the spit really moved, so the unchanged base fields below mean something.
  EXPECT_NE(spit->x, 12.5f);
  ExpectSpriteDefaults(static_cast<const TSprite&>(*spit));
}

}  // namespace
