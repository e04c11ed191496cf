// The sword: swing start by direction, frame steps, placement beside the
// avatar and the damage drop after dropdamageinterval ms.
#include "world/TSword.h"

#include "globals/GameGlobals.h"
#include "platform/audio.h"
#include "platform/graphics.h"
#include "platform/system.h"

std::shared_ptr<TSword> TSword::Create(const std::string& path, int32_t cellWidth, int32_t cellHeight,
                                       int32_t count) {
  auto sword = std::make_shared<TSword>();
  sword->WeaponType = 1;
  sword->image = LoadImageSheet(path, cellWidth, cellHeight, 0, count, kDefaultImageFlags);
  sword->w = static_cast<float>(cellWidth);
  sword->h = static_cast<float>(cellHeight);
  CenterImageHandle(sword->image);
  return sword;
}

int32_t TSword::Draw() {
  // Without a sheet, or past its last frame (before the first swing the
  // frame is -1), there is nothing to draw.
  if (!image || !image->HasFrame(CurAnimFrame)) return 0;
  SetDrawRotation(static_cast<float>(rotation));
  DrawImageFrame(image, x, y, CurAnimFrame);
  SetDrawRotation(0.0f);
  return 0;
}

int32_t TSword::Move(float px, float py) {
  if (damage == basedamage &&
      static_cast<double>(MillisecondClock()) >
          static_cast<double>(dropdamagedelay) + static_cast<double>(dropdamageinterval)) {
    damage = dropdamage;
  }
  const double dx = px, dy = py;
  switch (direction) {
    case 0:
      x = static_cast<float>(dx + 16);
      y = static_cast<float>(dy + 32);
      break;
    case 1:
    case 4:
    case 6:
      x = static_cast<float>(dx);
      y = static_cast<float>(dy + 10);
      break;
    case 2:
      x = static_cast<float>(dx + 16);
      y = static_cast<float>(dy + 8);
      break;
    case 3:
    case 5:
    case 7:
      x = static_cast<float>(dx + 32);
      y = static_cast<float>(dy + 10);
      break;
    default:
      break;
  }
  return 0;
}

int32_t TSword::SetStartRotation(int32_t newDirection) {
  CurAnimFrame = 0;
  FrameModifier = 0;
  direction = newDirection;
  damage = basedamage;
  dropdamagedelay = static_cast<float>(MillisecondClock());
  TSound::Play(sndSwordSwish);
  switch (newDirection) {
    case 0:  // down
      rotation = 90;
      blnDrawBeforeAvatar = 0;
      break;
    case 1:  // left and the left diagonals: second row, unturned
    case 4:
    case 6:
      rotation = 0;
      FrameModifier = 4;
      CurAnimFrame = 4;
      blnDrawBeforeAvatar = 0;
      break;
    case 2:  // up: under the avatar
      rotation = 270;
      blnDrawBeforeAvatar = 1;
      break;
    case 3:
    case 5:
    case 7:
      rotation = 0;
      blnDrawBeforeAvatar = 0;
      break;
    default:
      break;
  }
  return 0;
}

int32_t TSword::Animate() {
  CurAnimFrame += 1;
  const int32_t limit = TotalAnimFrames + FrameModifier;
  if (CurAnimFrame > limit) CurAnimFrame = limit;
  return 0;
}
