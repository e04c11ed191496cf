// Base record of every moving actor (avatar, bug, spit): position, size,
// speeds, animation counters, collision flags and a direction. Each subclass
// gives the fields their meaning.
#pragma once

#include <cstdint>

#include "platform/runtime.h"

class TSprite : public Object {
 public:
  // Arrow-key values of a direction's key sum, and the sums of the diagonals.
  static constexpr int32_t cLEFT = 2;
  static constexpr int32_t cRIGHT = 8;
  static constexpr int32_t cUP = 4;
  static constexpr int32_t cDOWN = 1;
  static constexpr int32_t cDOWNRIGHT = 9;
  static constexpr int32_t cDOWNLEFT = 3;
  static constexpr int32_t cUPLEFT = 6;
  static constexpr int32_t cUPRIGHT = 12;

  float x = 0.0f;  // pixels; measured from what the subclass says
  float y = 0.0f;
  float h = 0.0f;  // height before width, as declared
  float w = 0.0f;
  int32_t index = 0;
  int32_t intCenterX = 0;  // half the sheet's cell width
  int32_t intCenterY = 0;
  float xspeed = 0.0f;  // displacement of the current frame, pixels
  float yspeed = 0.0f;
  float basespeed = 180.0f;  // pixels per second
  float speed = 180.0f;
  float maxspeed = 240.0f;
  float xscale = 1.0f;
  float yscale = 1.0f;
  int32_t lastx = 0;
  int32_t lasty = 0;
  float intMapPosX = 0.0f;  // single precision despite the prefix
  float intMapPosY = 0.0f;
  int32_t CurFrame = 0;
  int32_t CurAnimFrame = 0;
  int32_t StillFrame = 0;
  int32_t StartAnimFrame = 1;
  int32_t TotalAnimFrames = 3;
  int32_t FrameDelayReset = 5;  // frames
  int32_t FrameDelay = 5;
  int32_t FrameCount = 0;
  uint8_t blnCollideLeft = 0;
  uint8_t blnCollideRight = 0;
  uint8_t blnCollideTop = 0;
  uint8_t blnCollideBottom = 0;
  int32_t CurDirection = 0;
  int32_t TotalDirections = 8;

  virtual int32_t ResetSpriteCollisions();
  // Reload value and countdown both to n: the countdown starts full.
  virtual int32_t SetFrameDelayDefault(int32_t n);
};
