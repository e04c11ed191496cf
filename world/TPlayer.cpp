// The avatar: creation, sword, drawing with the blink, damage, facing rows,
// map-change probe, and the per-frame movement with the eight-flag tile
// blocking, the sword swing and the walk cycle.
#include "world/TPlayer.h"

#include <cstdlib>

#include "globals/GameGlobals.h"
#include "globals/TDelta.h"
#include "level/TVOTile.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/system.h"
#include "world/TCollision.h"
#include "world/TSword.h"
#include "world/TTileBlocking.h"
#include "world/WideSums.h"

std::shared_ptr<TPlayer> TPlayer::Create(const std::string& path, float x, float y, float w, float h,
                                         int32_t first, int32_t count, float xscale, float yscale) {
  auto player = std::make_shared<TPlayer>();
  player->Init(path, TruncateToInt(w), TruncateToInt(h), first, count);
  player->x = x;
  player->y = y;
  player->w = w;
  player->h = h;
  player->lastx = TruncateToInt(x);
  player->lasty = TruncateToInt(y);
  player->intMapPosX = x;
  player->intMapPosY = y;
  player->xscale = xscale;
  player->yscale = yscale;
  return player;
}

int32_t TPlayer::Init(const std::string& path, int32_t cellWidth, int32_t cellHeight, int32_t first,
                      int32_t count) {
  image = LoadImageSheet(path, cellWidth, cellHeight, first, count, kDefaultImageFlags);
  intCenterX = cellWidth / 2;
  intCenterY = cellHeight / 2;
  TotalAnimFrames = 4;
  SetFrameDelayDefault(8);
  return 0;
}

int32_t TPlayer::AddSword(const std::string& path, int32_t cellWidth, int32_t cellHeight, int32_t count) {
  weapon = TSword::Create(path, cellWidth, cellHeight, count);
  return 0;
}

int32_t TPlayer::Draw() {
  const int32_t now = MillisecondClock();
  if (now < Wide(invincibilitydelay) + invincibilityinterval) {
    alpha = Float32(Wide(alpha) + alphaincrement);
    if (alpha > 1.0f) {
      alpha = 1.0f;
      alphaincrement = -alphaincrement;
    } else if (alpha < 0.5f) {
      alpha = 0.5f;
      alphaincrement = -alphaincrement;
    }
  } else {
    alpha = 1.0f;
  }
  if (!image) return 0;
  SetDrawAlpha(alpha);
  // A frame outside the sheet draws nothing; a missing sword is not drawn.
  const bool drawAvatar = image->HasFrame(CurFrame);
  const bool drawSword = blnSword == 1 && weapon;
  if (drawSword && weapon->blnDrawBeforeAvatar == 1) {
    weapon->Draw();
    if (drawAvatar) DrawImageFrame(image, x, y, CurFrame);
  } else {
    if (drawAvatar) DrawImageFrame(image, x, y, CurFrame);
    if (drawSword) weapon->Draw();
  }
  SetDrawAlpha(1.0f);
  return 0;
}

int32_t TPlayer::GetAnimFrame(int32_t direction) {
  switch (direction) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 4: return 1;
    case 5: return 3;
    case 6: return 1;
    case 7: return 3;
    default: return 0;
  }
}

int32_t TPlayer::Hit(float damage) {
  const int32_t now = MillisecondClock();
  if (now <= Wide(invincibilitydelay) + invincibilityinterval) {
    return 0;
  }
  life = Float32(Wide(life) - damage);
  invincibilitydelay = static_cast<float>(MillisecondClock());
  return 0;
}

uint8_t TPlayer::CheckMapChange(const std::shared_ptr<TVOTile>& tile, float tileX, float footX) {
  if (!tile || tile->imgvalue != 1000) return 0;
  const int64_t foot = std::llabs(static_cast<int64_t>(TruncateToInt(footX)));
  const int64_t left = std::llabs(static_cast<int64_t>(TruncateToInt(tileX)));
  const int64_t d = foot - (left + tile->w / 2);
  if (d <= 4) changemap = tile->imgvalue;
  return 0;
}

namespace {

// Key sum of the held arrows to direction code; -1 keeps the current one.
int32_t DirectionOfKeySum(int32_t keySum) {
  switch (keySum) {
    case TSprite::cDOWN: return 0;
    case TSprite::cLEFT: return 1;
    case TSprite::cUP: return 2;
    case TSprite::cRIGHT: return 3;
    case TSprite::cDOWNLEFT: return 4;
    case TSprite::cDOWNRIGHT: return 5;
    case TSprite::cUPLEFT: return 6;
    case TSprite::cUPRIGHT: return 7;
    default: return -1;
  }
}

}  // namespace

int32_t TPlayer::Move(const TListRef& collisionList, int32_t mapX, int32_t mapY, const TListRef& /*unused1*/,
                      const TListRef& /*unused2*/, uint8_t moveMapX, uint8_t moveMapY, int32_t mapSpeedX,
                      int32_t mapSpeedY) {
  StartStep();
  SnapToScreenCentre();
  ChoosePace();
  const int32_t keySum = ReadArrows();
  ReadSwordKey();
  BlockByTiles(collisionList, mapX, mapY);
  const int32_t row = FaceArrows(keySum);
  StepUnlessMapScrolls(moveMapX, moveMapY, mapSpeedX, mapSpeedY);
  if (blnSword == 1) {
    SwingSword(row);
  } else {
    AnimateWalk(row);
  }
  return 0;
}

void TPlayer::StartStep() {
  xspeed = 0.0f;
  yspeed = 0.0f;
  blnMoveX = 0;
  blnMoveY = 0;
  speed = Float32(Wide(basespeed) * TDelta::Time());
  speedmodifier = 1.0f;
  changemap = 0;
  ResetSpriteCollisions();
}

// From less than a pixel away, strictly.
void TPlayer::SnapToScreenCentre() {
  if (static_cast<double>(intScreenCenterX) - 1 < x && x < static_cast<double>(intScreenCenterX) + 1) {
    x = static_cast<float>(intScreenCenterX);
  }
  if (static_cast<double>(intScreenCenterY) - 1 < y && y < static_cast<double>(intScreenCenterY) + 1) {
    y = static_cast<float>(intScreenCenterY);
  }
}

// Slower while swinging, faster while running; Ctrl is asked last and wins.
void TPlayer::ChoosePace() {
  if (KeyIsDown(vk::kSpace)) {
    speed = Float32(Wide(basespeed) * 0.5 * TDelta::Time());
  }
  if (KeyIsDown(vk::kLeftCtrl) || KeyIsDown(vk::kRightCtrl)) {
    speed = Float32(Wide(basespeed) * 1.5 * TDelta::Time());
    speedmodifier = 2.0f;
  }
}

// The held arrows' key sum; opposite pairs cancel.
int32_t TPlayer::ReadArrows() {
  int32_t keySum = 0;
  const bool up = KeyIsDown(vk::kUp) != 0;
  if (up) {
    keySum += cUP;
    blnMoveY = 1;
    yspeed = -speed;
  }
  const bool down = KeyIsDown(vk::kDown) != 0;
  if (down) {
    keySum += cDOWN;
    blnMoveY = 1;
    yspeed = speed;
  }
  const bool left = KeyIsDown(vk::kLeft) != 0;
  if (left) {
    keySum += cLEFT;
    blnMoveX = 1;
    xspeed = -speed;
  }
  const bool right = KeyIsDown(vk::kRight) != 0;
  if (right) {
    keySum += cRIGHT;
    blnMoveX = 1;
    xspeed = speed;
  }
  if (left && right) {
    keySum -= 10;
    blnMoveX = 0;
    xspeed = 0.0f;
  }
  if (up && down) {
    keySum -= 5;
    blnMoveY = 0;
    yspeed = 0.0f;
  }
  return keySum;
}

// A released Space readies the next swing.
void TPlayer::ReadSwordKey() {
  if (KeyIsDown(vk::kSpace)) {
    blnSword = 1;
  } else {
    blnSword = 0;
    intSwordAnimFrame = 0;
    intSwordFrameDelay = 0;
    intSwordFrameCount = 1;
    if (weapon) weapon->rotation = 0;
  }
}

// The step blocked by the non-passable tiles drawn last frame, tested with
// the foot box: whole screen pixels, the bottom middle of the cell.
void TPlayer::BlockByTiles(const TListRef& collisionList, int32_t mapX, int32_t mapY) {
  if (!collisionList) return;
  const int32_t ix = TruncateToInt(x);
  const int32_t iy = TruncateToInt(y);
  const int64_t footWidth = static_cast<int64_t>(TruncateToInt(w)) - 16;
  const int64_t footHeight = static_cast<int64_t>(TruncateToInt(h)) - 24;
  auto footBox = [ix, iy, footWidth, footHeight](double dx, double dy) {
    const int64_t l = TruncateToInt(static_cast<double>(ix) + 8 + dx);
    const int64_t t = TruncateToInt(static_cast<double>(iy) + 24 + dy);
    return TBox{static_cast<float>(l), static_cast<float>(t), static_cast<float>(l + footWidth),
                static_cast<float>(t + footHeight)};
  };
  TTileBlocking<decltype(footBox)> blocking(xspeed, yspeed, footBox);
  // Nothing here changes the list: it is scanned without taking references.
  collisionList->Scan<TVOTile>([&](TVOTile& tile, const ObjectRef& ref) {
    if (tile.passable != 0) return false;
    const int64_t tl = static_cast<int64_t>(tile.x) + mapX;
    const int64_t tt = static_cast<int64_t>(tile.y) + mapY;
    const TBox tileBox{static_cast<float>(tl), static_cast<float>(tt), static_cast<float>(tl + tile.w),
                       static_cast<float>(tt + tile.h)};
    // Left Alt probes each tile the feet run into for a map change.
    return blocking.Block(tileBox, [&](const TBox& foot) {
      if (KeyIsDown(vk::kLeftAlt)) {
        CheckMapChange(std::shared_ptr<TVOTile>(ref, &tile), tileBox.left, foot.left);
      }
    });
  });
}

// Turns to the arrows' direction (none held: as before); the sheet row.
int32_t TPlayer::FaceArrows(int32_t keySum) {
  const int32_t direction = DirectionOfKeySum(keySum);
  if (direction >= 0) CurDirection = direction;
  return GetAnimFrame(CurDirection);
}

// On an axis the camera holds, the map moves under the avatar instead.
void TPlayer::StepUnlessMapScrolls(uint8_t moveMapX, uint8_t moveMapY, int32_t mapSpeedX, int32_t mapSpeedY) {
  if (moveMapX == 0 && mapSpeedX == 0) x = Float32(Wide(x) + xspeed);
  if (moveMapY == 0 && mapSpeedY == 0) y = Float32(Wide(y) + yspeed);
}

// Three steps of the swing, two frames apart; the last picture stays.
void TPlayer::SwingSword(int32_t row) {
  if (weapon) weapon->active = 1;
  if (intSwordFrameCount == 1 && weapon) weapon->SetStartRotation(CurDirection);
  if (intSwordFrameCount < 4) {
    if (intSwordFrameDelay == 0) {
      intSwordFrameDelay = intSwordFrameDelayReset;
      intSwordAnimFrame += 1;
      intSwordFrameCount += 1;
      if (weapon) weapon->Animate();
    } else {
      intSwordFrameDelay -= 1;
    }
    CurFrame = (row + 4) * TotalAnimFrames + intSwordAnimFrame;
  }
  if (weapon) weapon->Move(x, y);
}

// Back and forth through the walk columns while an arrow is held.
void TPlayer::AnimateWalk(int32_t row) {
  if (weapon) weapon->active = 0;
  if (FrameDelay == 0 && (blnMoveX == 1 || blnMoveY == 1)) {
    FrameDelay = FrameDelayReset;
    CurAnimFrame += (blnReverseDir == 1) ? -1 : 1;
    if (CurAnimFrame == TotalAnimFrames - 1) {
      blnReverseDir = 1;
    } else if (CurAnimFrame == StartAnimFrame) {
      blnReverseDir = 0;
    }
  } else if (blnMoveX == 0 && blnMoveY == 0) {
    CurAnimFrame = 0;
    blnReverseDir = 0;
  } else {
    FrameDelay = TruncateToInt(static_cast<double>(FrameDelay) - TDelta::Time() * speedmodifier);
    // A frame long enough to overshoot the countdown would leave it below
    // zero, where it never reloads: the walk cycle would freeze for good.
    if (FrameDelay < 0) FrameDelay = 0;
  }
  CurFrame = row * TotalAnimFrames + CurAnimFrame;
}
