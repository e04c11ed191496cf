// The avatar: made from a 32x32 sheet (four columns, eight rows), holds the
// sword, blinks through its invincibility window, walks, runs and swings by
// the keyboard and is blocked by the non-passable tiles it is given.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/image.h"
#include "platform/list.h"
#include "world/TSprite.h"
#include "world/TWeapon.h"

class TVOTile;

class TPlayer : public TSprite {
 public:
  TImageRef image;  // handle stays at the cell's top-left
  float life = 5.0f;
  float maxlife = 5.0f;
  TListRef inventory = std::make_shared<TList>();
  int32_t curlayer = 0;
  float alpha = 1.0f;
  float alphaincrement = 0.1f;
  float invincibilitydelay = 0.0f;  // clock reading of the last damaging hit
  float invincibilityinterval = 1000.0f;  // ms
  uint8_t goalmet = 0;
  float speedmodifier = 1.0f;  // walk-animation pace: 2 while running
  uint8_t blnMoveX = 0;
  uint8_t blnMoveY = 0;
  uint8_t blnReverseDir = 0;
  uint8_t blnSword = 0;
  int32_t intSwordAnimFrame = 0;
  int32_t intSwordFrameDelay = 0;
  int32_t intSwordFrameDelayReset = 2;
  int32_t intSwordFrameCount = 1;  // 1 ready, 4 once the three steps are done
  TImageRef swordimage;
  int32_t swordrotation = 0;
  TWeaponRef weapon;
  uint16_t changemap = 0;  // map-change tile value probed this frame

  int32_t Init(const std::string& path, int32_t cellWidth, int32_t cellHeight, int32_t first, int32_t count);
  int32_t AddSword(const std::string& path, int32_t cellWidth, int32_t cellHeight, int32_t count);
  int32_t Draw();
  // The fourth and fifth lists are accepted and not read.
  int32_t Move(const TListRef& collisionList, int32_t mapX, int32_t mapY, const TListRef& unused1,
               const TListRef& unused2, uint8_t moveMapX, uint8_t moveMapY, int32_t mapSpeedX,
               int32_t mapSpeedY);
  int32_t GetAnimFrame(int32_t direction);
  int32_t Hit(float damage);
  uint8_t CheckMapChange(const std::shared_ptr<TVOTile>& tile, float tileX, float footX);

  static std::shared_ptr<TPlayer> Create(const std::string& path, float x, float y, float w, float h,
                                         int32_t first, int32_t count, float xscale, float yscale);

 private:
  // The steps of Move, in their order.
  void StartStep();
  void SnapToScreenCentre();
  void ChoosePace();
  int32_t ReadArrows();
  void ReadSwordKey();
  void BlockByTiles(const TListRef& collisionList, int32_t mapX, int32_t mapY);
  int32_t FaceArrows(int32_t keySum);
  void StepUnlessMapScrolls(uint8_t moveMapX, uint8_t moveMapY, int32_t mapSpeedX, int32_t mapSpeedY);
  void SwingSword(int32_t row);
  void AnimateWalk(int32_t row);
};

using TPlayerRef = std::shared_ptr<TPlayer>;
