// The bug: wanders in one of seven headings, changes heading about once a
// second, is blocked by layer 0's non-passable tiles, now and then asks the
// engine for a spit, and is hurt by the sword with a half-second blink.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/list.h"
#include "world/TPlayer.h"
#include "world/TSprite.h"
#include "world/TVOEnemyTileset.h"

class TTileIndex;

class TEnemy : public TSprite {
 public:
  int32_t intImageIndex = 0;  // sheet id
  int32_t rotation = 0;       // heading, degrees clockwise from up; also the draw rotation
  int32_t directionlife = 0;  // clock reading at the last change of heading
  int32_t directioninterval = 1000;  // ms
  float life = 0.3f;
  float speedincrement = 0.0f;
  float damage = 1.0f;
  float spitdamage = 1.0f;
  int32_t spitspeed = 60;  // pixels per second
  int32_t spitlife = 1;    // seconds
  int32_t spitdelay = 0;
  int32_t spitdelayinterval = 4000;  // ms
  float alpha = 1.0f;
  float alphaincrement = 0.1f;
  float invincibilitydelay = 0.0f;  // clock reading at the last hit that took effect
  float invincibilityinterval = 500.0f;  // ms
  uint8_t blnDraw = 1;
  uint8_t blnSpit = 0;  // raised by Move; the engine fires the spit and clears it

  int32_t Draw(const TVOEnemyTilesetRef& sheet);
  // tilesets, vpw and vph are accepted and not read. An index built from
  // `tiles` narrows the tile walk to the tiles near the bug, with the same
  // outcome as the whole walk.
  int32_t Move(const TVOEnemyTilesetRef& sheet, const TListRef& tiles, const TPlayerRef& player,
               const TListRef& tilesets, float mx, float my, float vpx, float vpy, float vpw, float vph,
               float msx, float msy, const TTileIndex* tileIndex = nullptr);
  int32_t Hit(float damage);
  float GetXSpeed(int32_t rotation);
  float GetYSpeed(int32_t rotation);
  int32_t GetRotationDegree(int32_t direction);

 private:
  // The steps of Move, in their order, with the speeds of the heading
  // taken between the spit chance and the blocking.
  // Folded back into Move: run for every actor in every frame, a call per
  // step shows in the frame benchmark. Defined in the class's own file.
  [[gnu::always_inline]] inline void TestSword(const TVOEnemyTilesetRef& sheet, const TPlayerRef& player, float mx,
                                               float my, float vpx, float vpy, float msx, float msy);
  [[gnu::always_inline]] inline void ChangeHeading();
  [[gnu::always_inline]] inline void RollSpitChance();
  [[gnu::always_inline]] inline void BlockByTiles(const TVOEnemyTilesetRef& sheet, const TListRef& tiles, float mx,
                                                  float my, float vpx, float vpy, float msx, float msy,
                                                  const TTileIndex* tileIndex);
  [[gnu::always_inline]] inline void StepWithScroll(float msx, float msy);
  [[gnu::always_inline]] inline void AnimateWalk();
};

using TEnemyRef = std::shared_ptr<TEnemy>;
