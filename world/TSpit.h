// A bug's spit: flies fixed to the map in the bug's heading, is blocked by the
// sword, hurts the avatar, bursts and then asks to be removed.
//
// It keeps its whole state in fields of its own; twenty of them hide the
// sprite base's fields of the same names, which stay at their defaults.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/list.h"
#include "world/TCollision.h"
#include "world/TPlayer.h"
#include "world/TSprite.h"
#include "world/TVOEnemyTileset.h"

class TSpit : public TSprite {
 public:
  float x = 0.0f;  // with intMapPosX, the screen x of the centre
  float y = 0.0f;
  float h = 0.0f;
  float w = 0.0f;
  int32_t index = 0;
  float xspeed = 0.0f;  // pixels per second
  float yspeed = 0.0f;
  float speed = 0.0f;
  int32_t intImageIndex = 0;  // sheet id
  int32_t CurFrame = 1;
  int32_t CurAnimFrame = 0;
  int32_t StillFrame = 0;
  int32_t StartAnimFrame = 0;  // first flight frame
  int32_t EndAnimFrame = 2;    // last flight frame
  int32_t TotalAnimFrames = 8;
  int32_t StartExplosionFrame = 3;
  int32_t FrameDelayReset = 5;
  int32_t FrameDelay = 5;
  int32_t FrameCount = 0;
  uint8_t blnReverseDir = 0;
  int32_t rotation = 0;  // heading, degrees clockwise from up
  int32_t durationlife = 0;  // clock reading at creation
  int32_t durationinterval = 1000;  // ms
  float damage = 1.0f;
  float intMapPosX = 0.0f;
  float intMapPosY = 0.0f;
  int32_t lastx = 0;
  int32_t lasty = 0;
  uint8_t blnDraw = 1;
  uint8_t blnRemove = 0;
  uint8_t blnExplode = 0;
  uint8_t blnHitObject = 0;

  static std::shared_ptr<TSpit> Create(int32_t id, float x, float y, float mapX, float mapY, int32_t rotation,
                                       float speed, float damage, int32_t lifetime);
  int32_t Draw(const TVOEnemyTilesetRef& sheet);
  int32_t SetSpeed();
  // tiles, tilesets, vpw and vph are accepted and not read.
  int32_t Move(const TVOEnemyTilesetRef& sheet, const TListRef& tiles, const TPlayerRef& player,
               const TListRef& tilesets, float mx, float my, float vpx, float vpy, int32_t vpw, int32_t vph,
               float msx, float msy);

 private:
  // The steps of Move, in their order.
  // Folded back into Move: run for every actor in every frame, a call per
  // step shows in the frame benchmark. Defined in the class's own file.
  [[gnu::always_inline]] inline void StartBurstWhenDue();
  [[gnu::always_inline]] inline void FlyWithMap(float msx, float msy);
  [[gnu::always_inline]] inline TBox BoxOnScreen(const TVOEnemyTilesetRef& sheet, float mx, float my, float vpx,
                                                 float vpy) const;
  [[gnu::always_inline]] inline bool TestSword(const TImageRef& spitImage, const TBox& box, const TPlayerRef& player,
                                               float mx, float my, float vpx, float vpy, float msx, float msy);
  [[gnu::always_inline]] inline void TestAvatar(const TImageRef& spitImage, const TBox& box, const TPlayerRef& player,
                                                float mx, float my, float vpx, float vpy, float msx, float msy);
  [[gnu::always_inline]] inline void AnimateFlightOrBurst();
};

using TSpitRef = std::shared_ptr<TSpit>;
