// Abstract base of the avatar's weapons: sheet, drawing point, size, drawing
// order, rotation, active flag, damage and the frames of the current swing.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/image.h"
#include "platform/runtime.h"

class TWeapon : public Object {
 public:
  int32_t WeaponType = 0;  // 1 for a sword
  TImageRef image;         // animation sheet, handle at the cell centre
  float x = 0.0f;          // screen point where the handle is drawn
  float y = 0.0f;
  float w = 0.0f;  // one cell, pixels
  float h = 0.0f;
  uint8_t blnDrawBeforeAvatar = 0;  // 1: the avatar covers the weapon
  int32_t rotation = 0;             // degrees, clockwise
  uint8_t active = 0;               // 1 while the weapon is out
  float damage = 0.1f;
  int32_t direction = 0;  // avatar direction the current swing started in
  int32_t CurAnimFrame = -1;
  int32_t StartAnimFrame = 0;
  int32_t TotalAnimFrames = 5;
  int32_t FrameModifier = 0;  // first frame of the swing's row (0 or 4)

  virtual int32_t Draw() = 0;
  virtual int32_t Move(float px, float py) = 0;
  virtual int32_t GetType();
  virtual int32_t SetStartRotation(int32_t direction) = 0;
  virtual int32_t Animate() = 0;
};

using TWeaponRef = std::shared_ptr<TWeapon>;
