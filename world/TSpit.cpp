// The spit: flight fixed to the map, the sword block, the hit on the avatar,
// the flight and burst frames, and drawing. Works on the spit's own fields
// only; the sprite base's fields of the same names are never touched.
#include "world/TSpit.h"

#include "globals/GameGlobals.h"
#include "globals/TDelta.h"
#include "platform/collide.h"
#include "platform/graphics.h"
#include "platform/runtime.h"
#include "platform/system.h"
#include "world/TCollision.h"
#include "world/WideSums.h"

namespace {

inline bool CanTest(const TImageRef& image, int32_t frame) { return image && image->HasFrame(frame); }

// A whole-pixel screen point of the avatar or its sword, moved by the map
// offset, and by this frame's scroll while the avatar stands at the centre.
int32_t ScreenPoint(float v, float mapOffset, bool atCentre, float viewport, float scroll) {
  const int32_t p = TruncateToInt(TruncateToInt(v) + Wide(mapOffset));
  return atCentre ? TruncateToInt(p + (Wide(viewport) + scroll)) : p;
}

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
  spit->durationinterval = WrappingProduct(lifetime, 1000);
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
  DrawImageFrame(sheet->image, Float32(Wide(x) + intMapPosX), Float32(Wide(y) + intMapPosY), CurFrame);
  SetDrawRotation(0.0f);
  return 0;
}

int32_t TSpit::Move(const TVOEnemyTilesetRef& sheet, const TListRef& /*tiles*/, const TPlayerRef& player,
                    const TListRef& /*tilesets*/, float mx, float my, float vpx, float vpy, int32_t /*vpw*/,
                    int32_t /*vph*/, float msx, float msy) {
  StartBurstWhenDue();
  FlyWithMap(msx, msy);
  const TBox box = BoxOnScreen(sheet, mx, my, vpx, vpy);
  const TImageRef spitImage = sheet ? sheet->image : nullptr;
  const bool swordCovers = TestSword(spitImage, box, player, mx, my, vpx, vpy, msx, msy);
  if (!swordCovers) TestAvatar(spitImage, box, player, mx, my, vpx, vpy, msx, msy);
  AnimateFlightOrBurst();
  // The frame drawn next and used by the next tests.
  CurFrame = CurAnimFrame;
  return 0;
}

// A hit, a block or the end of the lifetime starts the burst.
void TSpit::StartBurstWhenDue() {
  if ((blnExplode == 0 && MillisecondClock() > WrappingSum(durationlife, durationinterval)) || blnHitObject == 1) {
    xspeed = 0.0f;
    yspeed = 0.0f;
    blnExplode = 1;
  }
}

// Fixed to the map: the scroll is taken away.
void TSpit::FlyWithMap(float msx, float msy) {
  x = Float32(Wide(x) + (Wide(xspeed) * TDelta::Time() - msx));
  y = Float32(Wide(y) + (Wide(yspeed) * TDelta::Time() - msy));
}

// The square the spit is drawn on, moved by the map offset, in whole pixels.
TBox TSpit::BoxOnScreen(const TVOEnemyTilesetRef& sheet, float mx, float my, float vpx, float vpy) const {
  const int32_t tw = sheet ? sheet->tilewidth : 0;
  const int32_t th = sheet ? sheet->tileheight : 0;
  const int32_t sx = TruncateToInt(Wide(intMapPosX) + (Wide(x) - tw * 0.5) + vpx + mx);
  const int32_t sy = TruncateToInt(Wide(intMapPosY) + (Wide(y) - th * 0.5) + vpy + my);
  return TBox{static_cast<float>(sx), static_cast<float>(sy), static_cast<float>(static_cast<int64_t>(sx) + tw),
              static_cast<float>(static_cast<int64_t>(sy) + th)};
}

// A covering sword shields the avatar; a touch of its frame takes the
// damage away. True when the sword's box covers the spit.
bool TSpit::TestSword(const TImageRef& spitImage, const TBox& box, const TPlayerRef& player, float mx, float my,
                      float vpx, float vpy, float msx, float msy) {
  // Borrowed: nothing in the test lets go of the avatar's sword.
  const TWeapon* weapon = player ? player->weapon.get() : nullptr;
  if (!weapon || weapon->active != 1) return false;
  const int32_t wx = ScreenPoint(weapon->x, mx, player->x == static_cast<float>(intScreenCenterX), vpx, msx);
  const int32_t wy = ScreenPoint(weapon->y, my, player->y == static_cast<float>(intScreenCenterY), vpy, msy);
  const int64_t left = wx - static_cast<int64_t>(TruncateToInt(Wide(weapon->w) * 0.5));
  const int64_t top = wy - static_cast<int64_t>(TruncateToInt(Wide(weapon->h) * 0.5));
  const int64_t right = left + TruncateToInt(weapon->w);
  const int64_t bottom = top + TruncateToInt(weapon->h);
  const TBox swordBox{static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                      static_cast<float>(bottom)};
  if (!Overlap(swordBox, box)) return false;
  if (CanTest(spitImage, CurFrame) && CanTest(weapon->image, weapon->CurAnimFrame) &&
      ImageFramesCollide(spitImage, box.left, box.top, CurFrame, static_cast<float>(rotation), 1.0f, 1.0f,
                         weapon->image, static_cast<float>(wx), static_cast<float>(wy), weapon->CurAnimFrame, 0.0f,
                         1.0f, 1.0f) == 1 &&
      blnExplode == 0) {
    blnHitObject = 1;
    damage = 0.0f;
  }
  return true;
}

// The avatar's whole cell; its handle is the top-left corner.
void TSpit::TestAvatar(const TImageRef& spitImage, const TBox& box, const TPlayerRef& player, float mx, float my,
                       float vpx, float vpy, float msx, float msy) {
  if (!player) return;
  const int32_t px = ScreenPoint(player->x, mx, player->x == static_cast<float>(intScreenCenterX), vpx, msx);
  const int32_t py = ScreenPoint(player->y, my, player->y == static_cast<float>(intScreenCenterY), vpy, msy);
  const int64_t right = static_cast<int64_t>(px) + TruncateToInt(player->w);
  const int64_t bottom = static_cast<int64_t>(py) + TruncateToInt(player->h);
  const TBox avatarBox{static_cast<float>(px), static_cast<float>(py), static_cast<float>(right),
                       static_cast<float>(bottom)};
  if (Overlap(avatarBox, box) && CanTest(spitImage, CurFrame) && CanTest(player->image, player->CurFrame) &&
      ImageFramesCollide(spitImage, box.left, box.top, CurFrame, static_cast<float>(rotation), 1.0f, 1.0f,
                         player->image, static_cast<float>(px), static_cast<float>(py), player->CurFrame, 0.0f, 1.0f,
                         1.0f) == 1) {
    player->Hit(damage);
    if (blnExplode == 0) blnHitObject = 1;
  }
}

// One step every FrameDelayReset + 1 calls: back and forth through the
// flight frames, or on through the burst until it ends.
void TSpit::AnimateFlightOrBurst() {
  if (FrameDelay != 0) {
    FrameDelay -= 1;
    return;
  }
  FrameDelay = FrameDelayReset;
  if (blnExplode == 1) {
    CurAnimFrame += 1;
    if (CurAnimFrame > TotalAnimFrames - 1) {
      CurAnimFrame = CurFrame;
      blnRemove = 1;
      blnDraw = 0;
    }
  } else {
    CurAnimFrame += (blnReverseDir == 1) ? -1 : 1;
    if (CurAnimFrame == EndAnimFrame) {
      blnReverseDir = 1;
    } else if (CurAnimFrame == StartAnimFrame) {
      blnReverseDir = 0;
    }
  }
}
