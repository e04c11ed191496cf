// The bug: sword test, random heading and spit chance, tile blocking over the
// whole of layer 0, motion with the map's scroll, walk frames, and drawing
// with the hurt blink.
#include "world/TEnemy.h"

#include <algorithm>
#include <cmath>

#include "level/TVOTile.h"
#include "platform/audio.h"
#include "platform/collide.h"
#include "platform/graphics.h"
#include "platform/system.h"
#include "shell/GameGlobals.h"
#include "shell/TDelta.h"
#include "world/TCollision.h"
#include "world/TTileIndex.h"

namespace {

// Clock sums, and the frame sums of any set-up, wrap like the 32-bit clock.
inline int32_t WrappingSum(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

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
  return static_cast<float>(perSecond * TDelta::Time());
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
  return static_cast<float>(perSecond * TDelta::Time());
}

int32_t TEnemy::Hit(float hitDamage) {
  if (static_cast<double>(MillisecondClock()) >
      static_cast<double>(invincibilitydelay) + static_cast<double>(invincibilityinterval)) {
    life = static_cast<float>(static_cast<double>(life) - static_cast<double>(hitDamage));
    TSound::Play(sndPoof);
    invincibilitydelay = static_cast<float>(MillisecondClock());
  }
  return 0;
}

int32_t TEnemy::Draw(const TVOEnemyTilesetRef& sheet) {
  const int32_t sx = TruncateToInt(static_cast<double>(x) + static_cast<double>(intMapPosX));
  const int32_t sy = TruncateToInt(static_cast<double>(y) + static_cast<double>(intMapPosY));
  if (static_cast<double>(MillisecondClock()) >=
      static_cast<double>(invincibilitydelay) + static_cast<double>(invincibilityinterval)) {
    alpha = 1.0f;
  } else {
    alpha = static_cast<float>(static_cast<double>(alpha) + static_cast<double>(alphaincrement));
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
  // Without a sheet the bug has no cell: its box shrinks to its centre.
  const double W = sheet ? static_cast<double>(sheet->tilewidth) : 0.0;
  const double H = sheet ? static_cast<double>(sheet->tileheight) : 0.0;
  const double dmx = mx, dmy = my, dvpx = vpx, dvpy = vpy, dmsx = msx, dmsy = msy;

  // 1. Sword test.
  const TWeaponRef weapon = player ? player->weapon : nullptr;
  if (weapon && weapon->active == 1) {
    const float bugLeft = static_cast<float>(static_cast<double>(intMapPosX) + (static_cast<double>(x) - W * 0.5) +
                                             dvpx + dmx);
    const float bugTop = static_cast<float>(static_cast<double>(intMapPosY) + (static_cast<double>(y) - H * 0.5) +
                                            dvpy + dmy);
    const float bugRight = static_cast<float>(static_cast<double>(bugLeft) + W);
    const float bugBottom = static_cast<float>(static_cast<double>(bugTop) + H);

    float swordLeft = static_cast<float>((static_cast<double>(weapon->x) + dmx) - static_cast<double>(weapon->w) * 0.5);
    float swordTop = static_cast<float>((static_cast<double>(weapon->y) + dmy) - static_cast<double>(weapon->h) * 0.5);
    if (player->x == static_cast<float>(intScreenCenterX)) {
      swordLeft = static_cast<float>(static_cast<double>(swordLeft) + dvpx + dmsx);
    }
    if (player->y == static_cast<float>(intScreenCenterY)) {
      swordTop = static_cast<float>(static_cast<double>(swordTop) + dvpy + dmsy);
    }
    const float swordRight = static_cast<float>(static_cast<double>(swordLeft) + static_cast<double>(weapon->w));
    const float swordBottom = static_cast<float>(static_cast<double>(swordTop) + static_cast<double>(weapon->h));

    if (TCollision::BoundingBox(bugLeft, bugTop, bugRight, bugBottom, swordLeft, swordTop, swordRight,
                                swordBottom) == 1) {
      // Absent pictures or frames outside them touch nothing.
      const TImageRef bugImage = sheet ? sheet->image : nullptr;
      if (bugImage && bugImage->HasFrame(CurFrame) && weapon->image && weapon->image->HasFrame(weapon->CurAnimFrame) &&
          ImageFramesCollide(bugImage, static_cast<float>(TruncateToInt(bugLeft)),
                             static_cast<float>(TruncateToInt(bugTop)), CurFrame, static_cast<float>(rotation), 1.0f,
                             1.0f, weapon->image, static_cast<float>(TruncateToInt(swordLeft)),
                             static_cast<float>(TruncateToInt(swordTop)), weapon->CurAnimFrame, 0.0f, 1.0f,
                             1.0f) == 1) {
        Hit(weapon->damage);
      }
    }
  }

  // 2. Change of heading; never straight up once chosen.
  if (MillisecondClock() > WrappingSum(directionlife, directioninterval)) {
    CurDirection = RandomIntBetween(7, 1);
    rotation = GetRotationDegree(CurDirection);
    directionlife = MillisecondClock();
  }

  // 3. Spit chance, every frame.
  const double r = RandomDoubleBetween(150, 0);
  if (r < 2.0) blnSpit = 1;

  // 4. Speeds of this frame.
  xspeed = GetXSpeed(rotation);
  yspeed = GetYSpeed(rotation);

  // 5. Eight-flag tile blocking over every tile of layer 0.
  if (tiles) {
    uint8_t blnCanUp = 1, blnCanDown = 1, blnCanLeft = 1, blnCanRight = 1;
    uint8_t blnCanUpLeft = 1, blnCanUpRight = 1, blnCanDownLeft = 1, blnCanDownRight = 1;
    const double baseX = intMapPosX, baseY = intMapPosY, ox = x, oy = y;
    // Trial box of the bug's cell for a trial step (dx, dy).
    auto trialLeft = [&](double dx) {
      return static_cast<float>(baseX + (ox + (dx - dmsx)) - W * 0.5 + dvpx);
    };
    auto trialTop = [&](double dy) {
      return static_cast<float>(baseY + (oy + (dy - dmsy)) - H * 0.5 + dvpy);
    };
    // The trial boxes change only when a speed is zeroed; keep them ready.
    float diagL = 0, diagT = 0, vertL = 0, vertT = 0, horzL = 0, horzT = 0;
    auto prepare = [&]() {
      diagL = trialLeft(xspeed);
      diagT = trialTop(yspeed);
      vertL = trialLeft(0.0);
      vertT = diagT;
      horzL = diagL;
      horzT = trialTop(0.0);
    };
    prepare();
    auto hits = [&](float l, float t, float tl, float tt, float tr, float tb) {
      const float rr = static_cast<float>(static_cast<double>(l) + W);
      const float bb = static_cast<float>(static_cast<double>(t) + H);
      return TCollision::BoundingBox(l, t, rr, bb, tl, tt, tr, tb) == 1;
    };
    // One blocking tile's turn; true once nothing further can change.
    auto block = [&](const TVOTile& tile) {
      const float tl = static_cast<float>(dmx + static_cast<double>(tile.x) + dmsx);
      const float tt = static_cast<float>(dmy + static_cast<double>(tile.y) + dmsy);
      const float tr = static_cast<float>(static_cast<double>(tl) + static_cast<double>(tile.w));
      const float tb = static_cast<float>(static_cast<double>(tt) + static_cast<double>(tile.h));
      if (xspeed != 0.0f && yspeed != 0.0f) {
        if (hits(diagL, diagT, tl, tt, tr, tb)) {
          if (yspeed > 0 && xspeed > 0) blnCanDownRight = 0;
          else if (yspeed > 0 && xspeed < 0) blnCanDownLeft = 0;
          else if (yspeed < 0 && xspeed > 0) blnCanUpRight = 0;
          else blnCanUpLeft = 0;
        }
      } else {
        blnCanUpLeft = blnCanUpRight = blnCanDownLeft = blnCanDownRight = 0;
      }
      if ((yspeed > 0 && blnCanDown == 1) || (yspeed < 0 && blnCanUp == 1)) {
        if (hits(vertL, vertT, tl, tt, tr, tb)) {
          if (yspeed > 0) blnCanDown = 0;
          else blnCanUp = 0;
        }
      }
      if ((xspeed > 0 && blnCanRight == 1) || (xspeed < 0 && blnCanLeft == 1)) {
        if (hits(horzL, horzT, tl, tt, tr, tb)) {
          if (xspeed > 0) blnCanRight = 0;
          else blnCanLeft = 0;
        }
      }
      if (blnCanUpLeft == 0 || blnCanUpRight == 0 || blnCanDownLeft == 0 || blnCanDownRight == 0) {
        bool changed = false;
        if ((blnCanLeft == 0 || blnCanRight == 0) && xspeed != 0.0f) {
          xspeed = 0.0f;
          changed = true;
        }
        if ((blnCanUp == 0 || blnCanDown == 0) && yspeed != 0.0f) {
          yspeed = 0.0f;
          changed = true;
        }
        if (changed) prepare();
      }
      // Standing still, with the diagonal flags already cleared, no further
      // tile can change anything.
      return xspeed == 0.0f && yspeed == 0.0f;
    };

    // A tile that none of the three trial boxes touches changes nothing but
    // the diagonal flags, and only while one speed is 0, when the first
    // blocking tile of the walk clears them all and the first tile that is
    // touched clears them just the same. So the tiles near the boxes, in
    // list order, give what the whole walk gives. The trial boxes only
    // shrink as speeds are zeroed: the first ones bound them all.
    const std::vector<uint32_t>* near = nullptr;
    const bool finite =
        std::isfinite(vertL) && std::isfinite(diagL) && std::isfinite(horzT) && std::isfinite(diagT);
    if (tileIndex && finite && tileIndex->Serves(tiles.get())) {
      const double left = std::min(vertL, diagL), top = std::min(horzT, diagT);
      const double right = std::max(static_cast<float>(static_cast<double>(vertL) + W),
                                    static_cast<float>(static_cast<double>(diagL) + W));
      const double bottom = std::max(static_cast<float>(static_cast<double>(horzT) + H),
                                     static_cast<float>(static_cast<double>(diagT) + H));
      near = tileIndex->BlockingCandidates(left, top, right, bottom, dmx + dmsx, dmy + dmsy);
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

  // 6. Motion, following the map's scroll.
  x = static_cast<float>(static_cast<double>(x) + (static_cast<double>(xspeed) - dmsx));
  y = static_cast<float>(static_cast<double>(y) + (static_cast<double>(yspeed) - dmsy));

  // 7. Walk frames, counted in frames.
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
  return 0;
}
