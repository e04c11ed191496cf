// Actor side of the engine: avatar, life meter, enemy sheets and the shared
// list of bugs and spits with its housekeeping and sounds.
#include "globals/GameGlobals.h"
#include "level/TVOTile.h"
#include "level/TVOTileset.h"
#include "platform/audio.h"
#include "platform/runtime.h"
#include "world/TEnemy.h"
#include "world/TLifeMeter.h"
#include "world/TMapEngine.h"
#include "world/TPlayer.h"
#include "world/TSpit.h"
#include "world/TVOEnemyTileset.h"

int32_t TMapEngine::AddLifeMeter(const std::string& path) {
  objLifeMeter = TLifeMeter::Create(path, 16, 16);
  return 0;
}

int32_t TMapEngine::DrawLifeMeter() {
  if (!objLifeMeter || !objAvatar) return 0;
  objLifeMeter->Draw(objAvatar->life, objAvatar->maxlife);
  return 0;
}

int32_t TMapEngine::AddAvatar(const std::string& path, float x, float y, float w, float h, int32_t first,
                              int32_t count) {
  objAvatar = TPlayer::Create(path, x, y, w, h, first, count, 1.0f, 1.0f);
  return 0;
}

int32_t TMapEngine::AddAvatarSword(const std::string& path, float cellWidth, float cellHeight, int32_t count) {
  if (!objAvatar) return 0;
  objAvatar->AddSword(path, TruncateToInt(cellWidth), TruncateToInt(cellHeight), count);
  return 0;
}

int32_t TMapEngine::MoveAvatar() {
  if (!objAvatar) return 0;
  objAvatar->Move(objCollisionMap, TruncateToInt(mx), TruncateToInt(my), nullptr, objMapTilesets, blnMoveMapX,
                  blnMoveMapY, TruncateToInt(intMapSpeedX), TruncateToInt(intMapSpeedY));
  return 0;
}

int32_t TMapEngine::DrawAvatar() {
  if (objAvatar) objAvatar->Draw();
  return 0;
}

int32_t TMapEngine::AddEnemyTileset(const std::string& path, int32_t id, int32_t cellWidth, int32_t cellHeight) {
  objEnemyTilesets->AddLast(TVOEnemyTileset::Create(path, id, cellWidth, cellHeight));
  return 0;
}

namespace {

// Sheet lookups for one pass over the spits, which nearly all ask for the
// same id. Nothing in the pass touches the sheet list, so the answer for the
// id asked last holds.
class TSheetLookup {
 public:
  explicit TSheetLookup(TMapEngine& engine) : engine_(engine) {}
  const std::shared_ptr<TVOEnemyTileset>& For(int32_t id) {
    if (!valid_ || id != id_) {
      sheet_ = engine_.GetEnemyTileset(id);
      id_ = id;
      valid_ = true;
    }
    return sheet_;
  }

 private:
  TMapEngine& engine_;
  std::shared_ptr<TVOEnemyTileset> sheet_;
  int32_t id_ = 0;
  bool valid_ = false;
};

}  // namespace

int32_t TMapEngine::MoveEnemies() {
  // Bugs and spits aim at the avatar and test its sword: nothing moves before it exists.
  if (!objAvatar || !objEnemyList) return 0;
  TListRef tiles = LayerList(0);
  if (!tiles) tiles = std::make_shared<TList>();
  // Narrows each bug's walk of layer 0 to the tiles near it.
  const TTileIndex* index = LayerIndex(0, tiles);

  TSheetLookup sheets(*this);
  for (const auto& s : objEnemyList->Each<TSpit>()) {
    s->Move(sheets.For(s->intImageIndex), tiles, objAvatar, objMapTilesets, mx, my, vpx, vpy, vpw, vph,
            intMapSpeedX, intMapSpeedY);
  }

  const auto bugSheet = GetEnemyTileset(100);
  for (const auto& e : objEnemyList->Each<TEnemy>()) {
    if (!(e->life > 0.0f)) {
      TSound::Play(sndBugDeath);
      objEnemyList->Remove(e);
      continue;
    }
    e->Move(bugSheet, tiles, objAvatar, objMapTilesets, mx, my, vpx, vpy, static_cast<float>(vpw),
            static_cast<float>(vph), intMapSpeedX, intMapSpeedY, index);
    if (e->blnSpit == 1) {
      objEnemyList->AddLast(TSpit::Create(150, e->x, e->y, e->intMapPosX, e->intMapPosY, e->rotation,
                                          static_cast<float>(e->spitspeed), e->spitdamage, e->spitlife));
      TSound::Play(sndSpit);
      e->blnSpit = 0;
    }
    EnemyX = TruncateToInt(e->x);
    EnemyY = TruncateToInt(e->y);
    EnemyMapX = TruncateToInt(e->intMapPosX);
    EnemyMapY = TruncateToInt(e->intMapPosY);
  }
  return 0;
}

int32_t TMapEngine::DrawEnemies() {
  if (!objEnemyList) return 0;
  TSheetLookup sheets(*this);
  for (const auto& s : objEnemyList->Each<TSpit>()) {
    if (s->blnRemove == 1) {
      objEnemyList->Remove(s);
    } else if (s->blnDraw == 1) {
      s->Draw(sheets.For(s->intImageIndex));
    }
  }
  const auto bugSheet = GetEnemyTileset(100);
  for (const auto& e : objEnemyList->Each<TEnemy>()) e->Draw(bugSheet);
  return 0;
}

int32_t TMapEngine::AddBugEnemy(int32_t firstFrame, int32_t lastFrame, int32_t frameDelay, float x, float y,
                                float speed, float spitDamage, float spitSpeed, int32_t spitLife, int32_t spitDelay) {
  auto e = std::make_shared<TEnemy>();
  e->intImageIndex = 100;
  e->StillFrame = firstFrame;
  e->CurAnimFrame = firstFrame;
  // Sums and products of the arguments wrap as 32-bit numbers, whatever they are.
  e->StartAnimFrame = WrappingSum(firstFrame, 1);
  e->TotalAnimFrames = WrappingSum(WrappingDifference(lastFrame, firstFrame), 1);
  e->SetFrameDelayDefault(frameDelay);
  e->intMapPosX = x;
  e->intMapPosY = y;
  e->lastx = TruncateToInt(x);
  e->lasty = TruncateToInt(y);
  // The spawn point a second time: the bug first shows at twice it.
  e->x = x;
  e->y = y;
  e->speed = speed;
  e->spitdamage = spitDamage;
  e->spitspeed = TruncateToInt(spitSpeed);
  e->spitlife = spitLife;
  e->spitdelayinterval = WrappingProduct(spitDelay, 1000);
  objEnemyList->AddLast(e);
  return 0;
}

std::shared_ptr<TVOEnemyTileset> TMapEngine::GetEnemyTileset(int32_t id) {
  if (!objEnemyTilesets) return nullptr;
  for (const auto& sheet : objEnemyTilesets->Each<TVOEnemyTileset>()) {
    if (sheet->index == id) return sheet;
  }
  // No sheet carries the id: the actor gets none rather than some other sheet.
  return nullptr;
}
