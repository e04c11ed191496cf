// The game's one weapon: a swing picks its row, rotation and drawing order
// from the avatar's direction, steps three frames, follows the avatar and
// drops its damage once it has lasted more than dropdamageinterval ms.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "world/TWeapon.h"

class TSword : public TWeapon {
 public:
  float basedamage = 0.1f;
  float dropdamage = 0.01f;
  float dropdamagedelay = 0.0f;  // clock reading at the swing's start, single precision
  float dropdamageinterval = 500.0f;  // ms

  int32_t Draw() override;
  int32_t Move(float px, float py) override;
  int32_t SetStartRotation(int32_t direction) override;
  int32_t Animate() override;

  static std::shared_ptr<TSword> Create(const std::string& path, int32_t cellWidth, int32_t cellHeight,
                                        int32_t count);
};
