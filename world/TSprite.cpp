// The sprite base's two small operations.
#include "world/TSprite.h"

int32_t TSprite::ResetSpriteCollisions() {
  blnCollideLeft = 0;
  blnCollideRight = 0;
  blnCollideTop = 0;
  blnCollideBottom = 0;
  return 0;
}

int32_t TSprite::SetFrameDelayDefault(int32_t n) {
  FrameDelayReset = n;
  FrameDelay = n;
  return 0;
}
