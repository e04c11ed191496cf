// The bug: sword test, random heading and spit chance, tile blocking over the
// whole of layer 0, motion with the map's scroll, walk frames, and drawing
// with the hurt blink.
#include "world/TEnemy.h"

#include <algorithm>
#include <cmath>

#include "globals/GameGlobals.h"
#include "globals/TDelta.h"
#include "level/TVOTile.h"
#include "platform/audio.h"
#include "platform/collide.h"
#include "platform/graphics.h"
#include "platform/runtime.h"
#include "platform/system.h"
#include "world/TCollision.h"
#include "world/TTileBlocking.h"
#include "world/TTileIndex.h"
#include "world/WideSums.h"

namespace {

// Without a sheet the bug has no cell: its box shrinks to its centre.
double CellWidth(const TVOEnemyTilesetRef& sheet) { return sheet ? static_cast<double>(sheet->tilewidth) : 0.0; }
double CellHeight(const TVOEnemyTilesetRef& sheet) { return sheet ? static_cast<double>(sheet->tileheight) : 0.0; }

}  // namespace

int32_t TEnemy::GetRotationDegree(int32_t direction) {
  if (direction >= 0 && direction <= 7) return direction * 45;
  return 0;
}

float TEnemy::GetXSpeed(int32_t heading) {
  double perSecond = 0.0;
  switch (heading) {
    case 45:
    case 90:
    case 135:
      perSecond = speed;
      break;
    case 225:
    case 270:
    case 315:
      perSecond = -static_cast<double>(speed);
      break;
    default:
      break;
  }
  return Float32(perSecond * TDelta::Time());
}

float TEnemy::GetYSpeed(int32_t heading) {
  double perSecond = 0.0;
  switch (heading) {
    case 0:
    case 45:
    case 315:
      perSecond = -static_cast<double>(speed);
      break;
    case 135:
    case 180:
    case 225:
      perSecond = speed;
      break;
    default:
      break;
  }
  return Float32(perSecond * TDelta::Time());
}

int32_t TEnemy::Hit(float hitDamage) {
  if (MillisecondClock() > Wide(invincibilitydelay) + invincibilityinterval) {
    life = Float32(Wide(life) - hitDamage);
    TSound::Play(sndPoof);
    invincibilitydelay = static_cast<float>(MillisecondClock());
  }
  return 0;
}

int32_t TEnemy::Draw(const TVOEnemyTilesetRef& sheet) {
  const int32_t sx = TruncateToInt(Wide(x) + intMapPosX);
  const int32_t sy = TruncateToInt(Wide(y) + intMapPosY);
  if (MillisecondClock() >= Wide(invincibilitydelay) + invincibilityinterval) {
    alpha = 1.0f;
  } else {
    alpha = Float32(Wide(alpha) + alphaincrement);
    if (alpha > 1.0f) {
      alpha = 1.0f;
      alphaincrement = -alphaincrement;
    } else if (alpha < 0.3f) {
      alpha = 0.3f;
      alphaincrement = -alphaincrement;
    }
  }
  // No sheet, no picture, or a frame the sheet does not hold: nothing to draw.
  if (!sheet || !sheet->image || blnDraw != 1 || !sheet->image->HasFrame(CurFrame)) return 0;
  SetDrawAlpha(alpha);
  SetDrawRotation(static_cast<float>(rotation));
  DrawImageFrame(sheet->image, static_cast<float>(sx), static_cast<float>(sy), CurFrame);
  SetDrawRotation(0.0f);
  SetDrawAlpha(1.0f);
  return 0;
}

int32_t TEnemy::Move(const TVOEnemyTilesetRef& sheet, const TListRef& tiles, const TPlayerRef& player,
                     const TListRef& /*tilesets*/, float mx, float my, float vpx, float vpy, float /*vpw*/,
                     float /*vph*/, float msx, float msy, const TTileIndex* tileIndex) {
  TestSword(sheet, player, mx, my, vpx, vpy, msx, msy);
  ChangeHeading();
  RollSpitChance();
  xspeed = GetXSpeed(rotation);
  yspeed = GetYSpeed(rotation);
  BlockByTiles(sheet, tiles, mx, my, vpx, vpy, msx, msy, tileIndex);
  StepWithScroll(msx, msy);
  AnimateWalk();
  return 0;
}

// The bug's cell, as drawn last frame, against the sword's unturned frame.
void TEnemy::TestSword(const TVOEnemyTilesetRef& sheet, const TPlayerRef& player, float mx, float my, float vpx,
                       float vpy, float msx, float msy) {
  // Borrowed: nothing in the test lets go of the avatar's sword.
  const TWeapon* weapon = player ? player->weapon.get() : nullptr;
  if (!weapon || weapon->active != 1) return;
  const double W = CellWidth(sheet), H = CellHeight(sheet);
  const float bugLeft = Float32(Wide(intMapPosX) + (Wide(x) - W * 0.5) + vpx + mx);
  const float bugTop = Float32(Wide(intMapPosY) + (Wide(y) - H * 0.5) + vpy + my);
  const float bugRight = Float32(Wide(bugLeft) + W);
  const float bugBottom = Float32(Wide(bugTop) + H);

  float swordLeft = Float32((Wide(weapon->x) + mx) - Wide(weapon->w) * 0.5);
  float swordTop = Float32((Wide(weapon->y) + my) - Wide(weapon->h) * 0.5);
  // Only while the avatar stands exactly at the centre, where the map scrolls.
  if (player->x == static_cast<float>(intScreenCenterX)) swordLeft = Float32(Wide(swordLeft) + vpx + msx);
  if (player->y == static_cast<float>(intScreenCenterY)) swordTop = Float32(Wide(swordTop) + vpy + msy);
  const float swordRight = Float32(Wide(swordLeft) + weapon->w);
  const float swordBottom = Float32(Wide(swordTop) + weapon->h);

  if (TCollision::BoundingBox(bugLeft, bugTop, bugRight, bugBottom, swordLeft, swordTop, swordRight,
                              swordBottom) != 1) {
    return;
  }
  // Absent pictures or frames outside them touch nothing.
  const TImageRef bugImage = sheet ? sheet->image : nullptr;
  if (bugImage && bugImage->HasFrame(CurFrame) && weapon->image && weapon->image->HasFrame(weapon->CurAnimFrame) &&
      ImageFramesCollide(bugImage, static_cast<float>(TruncateToInt(bugLeft)),
                         static_cast<float>(TruncateToInt(bugTop)), CurFrame, static_cast<float>(rotation), 1.0f,
                         1.0f, weapon->image, static_cast<float>(TruncateToInt(swordLeft)),
                         static_cast<float>(TruncateToInt(swordTop)), weapon->CurAnimFrame, 0.0f, 1.0f, 1.0f) == 1) {
    Hit(weapon->damage);
  }
}

// About once a second; never straight up once chosen.
void TEnemy::ChangeHeading() {
  if (MillisecondClock() > WrappingSum(directionlife, directioninterval)) {
    CurDirection = RandomIntBetween(7, 1);
    rotation = GetRotationDegree(CurDirection);
    directionlife = MillisecondClock();
  }
}

// One draw every frame, whatever the frame time.
void TEnemy::RollSpitChance() {
  const double r = RandomDoubleBetween(150, 0);
  if (r < 2.0) blnSpit = 1;
}

// The step blocked by every non-passable tile of layer 0, tested with the
// bug's whole cell moved by its step less the scroll; the tiles' boxes are
// where they were drawn last frame. No map-change probe.
void TEnemy::BlockByTiles(const TVOEnemyTilesetRef& sheet, const TListRef& tiles, float mx, float my, float vpx,
                          float vpy, float msx, float msy, const TTileIndex* tileIndex) {
  if (!tiles) return;
  const double W = CellWidth(sheet), H = CellHeight(sheet);
  const double baseX = intMapPosX, baseY = intMapPosY, ox = x, oy = y;
  const double dmx = mx, dmy = my, dvpx = vpx, dvpy = vpy, dmsx = msx, dmsy = msy;
  auto cellBox = [=](double dx, double dy) {
    const float left = Float32(baseX + (ox + (dx - dmsx)) - W * 0.5 + dvpx);
    const float top = Float32(baseY + (oy + (dy - dmsy)) - H * 0.5 + dvpy);
    return TBox{left, top, Float32(Wide(left) + W), Float32(Wide(top) + H)};
  };
  TTileBlocking<decltype(cellBox)> blocking(xspeed, yspeed, cellBox);
  auto block = [&](const TVOTile& tile) {
    const float left = Float32(dmx + tile.x + dmsx);
    const float top = Float32(dmy + tile.y + dmsy);
    return blocking.Block(TBox{left, top, Float32(Wide(left) + tile.w), Float32(Wide(top) + tile.h)});
  };

  // A tile that none of the three trial boxes touches changes nothing but
  // the diagonal flags, and only while one speed is 0, when the first
  // blocking tile of the walk clears them all and the first tile that is
  // touched clears them just the same. So the tiles near the boxes, in
  // list order, give what the whole walk gives; the first boxes bound them all.
  const TBox& diag = blocking.Diagonal();
  const TBox& vert = blocking.Vertical();
  const TBox& horz = blocking.Horizontal();
  const std::vector<uint32_t>* near = nullptr;
  const bool finite =
      std::isfinite(vert.left) && std::isfinite(diag.left) && std::isfinite(horz.top) && std::isfinite(diag.top);
  if (tileIndex && finite && tileIndex->Serves(tiles.get())) {
    near = tileIndex->BlockingCandidates(std::min(vert.left, diag.left), std::min(horz.top, diag.top),
                                         std::max(vert.right, diag.right), std::max(horz.bottom, diag.bottom),
                                         dmx + dmsx, dmy + dmsy);
  }
  if (near) {
    const auto& indexed = tileIndex->Tiles();
    for (uint32_t i : *near) {
      const TVOTile& tile = *indexed[i];
      if (tile.passable != 0) continue;
      if (block(tile)) break;
    }
  } else {
    for (const auto& tile : tiles->Each<TVOTile>()) {
      if (tile->passable != 0) continue;
      if (block(*tile)) break;
    }
  }
}

// A blocked bug still follows the map's scroll.
void TEnemy::StepWithScroll(float msx, float msy) {
  x = Float32(Wide(x) + (Wide(xspeed) - msx));
  y = Float32(Wide(y) + (Wide(yspeed) - msy));
}

// Walk frames, counted in frames, while the bug moves.
void TEnemy::AnimateWalk() {
  const bool moving = xspeed != 0.0f || yspeed != 0.0f;
  if (FrameDelay == 0 && moving) {
    FrameDelay = FrameDelayReset;
    // Frame numbers and delays come from the bug's set-up unchecked: 32-bit
    // sums that wrap, like the clock's.
    CurAnimFrame = WrappingSum(CurAnimFrame, 1);
    if (CurAnimFrame > WrappingSum(WrappingSum(StillFrame, TotalAnimFrames), -1)) CurAnimFrame = StartAnimFrame;
  } else if (!moving) {
    CurAnimFrame = StillFrame;
  } else {
    FrameDelay = WrappingSum(FrameDelay, -1);
  }
  CurFrame = CurAnimFrame;
}
