// The spit: flight fixed to the map, the sword block, the hit on the avatar,
// the flight and burst frames, and drawing. Works on the spit's own fields
// only; the sprite base's fields of the same names are never touched.
#include "world/TSpit.h"

#include "platform/collide.h"
#include "platform/graphics.h"
#include "platform/system.h"
#include "shell/GameGlobals.h"
#include "shell/TDelta.h"
#include "world/TCollision.h"

namespace {

inline int32_t WrappingSum(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline bool CanTest(const TImageRef& image, int32_t frame) { return image && image->HasFrame(frame); }

}  // namespace

std::shared_ptr<TSpit> TSpit::Create(int32_t id, float newX, float newY, float mapX, float mapY,
                                     int32_t newRotation, float newSpeed, float newDamage, int32_t lifetime) {
  auto spit = std::make_shared<TSpit>();
  spit->intMapPosX = mapX;
  spit->intMapPosY = mapY;
  spit->lastx = TruncateToInt(mapX);
  spit->lasty = TruncateToInt(mapY);
  spit->x = newX;
  spit->y = newY;
  spit->intImageIndex = id;
  spit->rotation = newRotation;
  spit->speed = newSpeed;
  spit->damage = newDamage;
  spit->durationinterval = static_cast<int32_t>(static_cast<uint32_t>(lifetime) * 1000u);
  spit->durationlife = MillisecondClock();
  spit->SetSpeed();
  return spit;
}

int32_t TSpit::SetSpeed() {
  const float s = speed;
  switch (rotation) {
    case 0: xspeed = 0.0f; yspeed = -s; break;
    case 45: xspeed = s; yspeed = -s; break;
    case 90: xspeed = s; yspeed = 0.0f; break;
    case 135: xspeed = s; yspeed = s; break;
    case 180: xspeed = 0.0f; yspeed = s; break;
    case 225: xspeed = -s; yspeed = s; break;
    case 270: xspeed = -s; yspeed = 0.0f; break;
    case 315: xspeed = -s; yspeed = -s; break;
    default: break;
  }
  return 0;
}

int32_t TSpit::Draw(const TVOEnemyTilesetRef& sheet) {
  if (blnDraw != 1) return 0;
  if (!sheet || !CanTest(sheet->image, CurFrame)) return 0;
  SetDrawRotation(static_cast<float>(rotation));
  DrawImageFrame(sheet->image, static_cast<float>(static_cast<double>(x) + static_cast<double>(intMapPosX)),
                 static_cast<float>(static_cast<double>(y) + static_cast<double>(intMapPosY)), CurFrame);
  SetDrawRotation(0.0f);
  return 0;
}

int32_t TSpit::Move(const TVOEnemyTilesetRef& sheet, const TListRef& /*tiles*/, const TPlayerRef& player,
                    const TListRef& /*tilesets*/, float mx, float my, float vpx, float vpy, int32_t /*vpw*/,
                    int32_t /*vph*/, float msx, float msy) {
  const double dmx = mx, dmy = my, dvpx = vpx, dvpy = vpy, dmsx = msx, dmsy = msy;

  // 1. A hit, a block or the end of the lifetime starts the burst.
  if ((blnExplode == 0 && MillisecondClock() > WrappingSum(durationlife, durationinterval)) || blnHitObject == 1) {
    xspeed = 0.0f;
    yspeed = 0.0f;
    blnExplode = 1;
  }

  // 2. Flight, fixed to the map.
  x = static_cast<float>(static_cast<double>(x) + (static_cast<double>(xspeed) * TDelta::Time() - dmsx));
  y = static_cast<float>(static_cast<double>(y) + (static_cast<double>(yspeed) * TDelta::Time() - dmsy));

  // 3. The spit's box: the square it is drawn on, moved by the map offset.
  const TImageRef spitImage = sheet ? sheet->image : nullptr;
  const int32_t tw = sheet ? sheet->tilewidth : 0;
  const int32_t th = sheet ? sheet->tileheight : 0;
  const int32_t sx = TruncateToInt(static_cast<double>(intMapPosX) + (static_cast<double>(x) - tw * 0.5) + dvpx + dmx);
  const int32_t sy = TruncateToInt(static_cast<double>(intMapPosY) + (static_cast<double>(y) - th * 0.5) + dvpy + dmy);
  const float spitLeft = static_cast<float>(sx);
  const float spitTop = static_cast<float>(sy);
  const float spitRight = static_cast<float>(static_cast<int64_t>(sx) + tw);
  const float spitBottom = static_cast<float>(static_cast<int64_t>(sy) + th);

  const bool atCentreX = player && player->x == static_cast<float>(intScreenCenterX);
  const bool atCentreY = player && player->y == static_cast<float>(intScreenCenterY);

  // 4. Sword test: a covering sword shields the avatar; a touch takes the damage away.
  bool swordCovers = false;
  const TWeaponRef weapon = player ? player->weapon : nullptr;
  if (weapon && weapon->active == 1) {
    int32_t wx = TruncateToInt(static_cast<double>(TruncateToInt(weapon->x)) + dmx);
    int32_t wy = TruncateToInt(static_cast<double>(TruncateToInt(weapon->y)) + dmy);
    if (atCentreX) wx = TruncateToInt(static_cast<double>(wx) + (dvpx + dmsx));
    if (atCentreY) wy = TruncateToInt(static_cast<double>(wy) + (dvpy + dmsy));
    const int64_t hw = TruncateToInt(static_cast<double>(weapon->w) * 0.5);
    const int64_t hh = TruncateToInt(static_cast<double>(weapon->h) * 0.5);
    const int64_t left = wx - hw;
    const int64_t top = wy - hh;
    const int64_t right = left + TruncateToInt(weapon->w);
    const int64_t bottom = top + TruncateToInt(weapon->h);
    swordCovers = TCollision::BoundingBox(static_cast<float>(left), static_cast<float>(top),
                                          static_cast<float>(right), static_cast<float>(bottom), spitLeft, spitTop,
                                          spitRight, spitBottom) == 1;
    if (swordCovers && CanTest(spitImage, CurFrame) && CanTest(weapon->image, weapon->CurAnimFrame) &&
        ImageFramesCollide(spitImage, spitLeft, spitTop, CurFrame, static_cast<float>(rotation), 1.0f, 1.0f,
                           weapon->image, static_cast<float>(wx), static_cast<float>(wy), weapon->CurAnimFrame,
                           0.0f, 1.0f, 1.0f) == 1 &&
        blnExplode == 0) {
      blnHitObject = 1;
      damage = 0.0f;
    }
  }

  // 5. Avatar test, unless the sword's box covers the spit.
  if (!swordCovers && player) {
    int32_t px = TruncateToInt(static_cast<double>(TruncateToInt(player->x)) + dmx);
    int32_t py = TruncateToInt(static_cast<double>(TruncateToInt(player->y)) + dmy);
    if (atCentreX) px = TruncateToInt(static_cast<double>(px) + (dvpx + dmsx));
    if (atCentreY) py = TruncateToInt(static_cast<double>(py) + (dvpy + dmsy));
    const int64_t right = static_cast<int64_t>(px) + TruncateToInt(player->w);
    const int64_t bottom = static_cast<int64_t>(py) + TruncateToInt(player->h);
    if (TCollision::BoundingBox(static_cast<float>(px), static_cast<float>(py), static_cast<float>(right),
                                static_cast<float>(bottom), spitLeft, spitTop, spitRight, spitBottom) == 1 &&
        CanTest(spitImage, CurFrame) && CanTest(player->image, player->CurFrame) &&
        ImageFramesCollide(spitImage, spitLeft, spitTop, CurFrame, static_cast<float>(rotation), 1.0f, 1.0f,
                           player->image, static_cast<float>(px), static_cast<float>(py), player->CurFrame, 0.0f,
                           1.0f, 1.0f) == 1) {
      player->Hit(damage);
      if (blnExplode == 0) blnHitObject = 1;
    }
  }

  // 6. Animation, one step every FrameDelayReset + 1 calls.
  if (blnExplode == 1) {
    if (FrameDelay == 0) {
      FrameDelay = FrameDelayReset;
      CurAnimFrame += 1;
      if (CurAnimFrame > TotalAnimFrames - 1) {
        CurAnimFrame = CurFrame;
        blnRemove = 1;
        blnDraw = 0;
      }
    } else {
      FrameDelay -= 1;
    }
  } else {
    if (FrameDelay == 0) {
      FrameDelay = FrameDelayReset;
      CurAnimFrame += (blnReverseDir == 1) ? -1 : 1;
      if (CurAnimFrame == EndAnimFrame) {
        blnReverseDir = 1;
      } else if (CurAnimFrame == StartAnimFrame) {
        blnReverseDir = 0;
      }
    } else {
      FrameDelay -= 1;
    }
  }

  // The frame drawn next and used by the next tests.
  CurFrame = CurAnimFrame;
  return 0;
}
