/*
 * Loads a level file into the map engine, passes set-up calls on to it and runs one frame at a
 * time. LoadMap checks the level it has read before handing over its size, layers, tilesets and
 * tiles. SetTilesetImage then works on the tileset list the engine holds, so it needs a loaded
 * level. Render moves the map and the actors first and draws afterwards, so a frame shows
 * positions from its own update.
 */
#include "world/TWorldMap.h"

#include "level/TRespReadWDF.h"
#include "level/TVOLevel.h"
#include "level/TVOTileset.h"
#include "level/TWDFReader.h"
#include "platform/graphics.h"
#include "platform/system.h"
#include "world/TPlayer.h"

TWorldMap::~TWorldMap() {
  // Dropped last declared first.
  objSpriteImageList.reset();
  objSpriteList.reset();
  objMapEngine.reset();
  objRespReadWDF.reset();
}

namespace {

// A level is fit to draw when every layer the engine will draw, and layer 0
// that every bug and spit walks, has a tile list.
bool HasEveryLayer(const TVOLevel& level, int32_t layers) {
  const TListArrayRef tiles = level.GetTiles();
  if (!tiles) return false;
  // Layer 0 is required even when the level declares no layers: 0 or a negative count gives 1,
  // while 3 stays 3 and needs lists 0, 1 and 2. The floor of 1 also keeps a negative count out of
  // the unsigned comparison below.
  const int32_t needed = layers > 1 ? layers : 1;
  if (tiles->size() < static_cast<size_t>(needed)) return false;
  for (int32_t i = 0; i < needed; ++i) {
    if (!(*tiles)[static_cast<size_t>(i)]) return false;
  }
  return true;
}

}  // namespace

uint8_t TWorldMap::LoadMap(const std::string& path, int32_t viewWidth, int32_t viewHeight, int32_t, int32_t) {
  uint8_t result = 0;
  try {
    // The member is replaced before any check, so after a rejected file it holds that file's
    // result while the engine still has its previous level.
    objRespReadWDF = TWDFReader::ReadWDF(path);
    if (objRespReadWDF->GetReadError() != 0) return 0;
    // A file of another format or version reads as an empty level without
    // tile lists; it must never reach the frame loop.
    if (objRespReadWDF->GetIsWDFFormat() != 1 || objRespReadWDF->GetIsSameWDFVersion() != 1) return 0;
    const auto level = objRespReadWDF->GetVOLevel();
    if (!level) return 0;
    const auto dims = level->GetMapDimensions();
    if (!dims) return 0;
    if (!HasEveryLayer(*level, level->GetLayers())) return 0;

    // No setter runs until every check has passed. An exception from here on still returns 0, but
    // the setters that already ran stay applied.
    objMapEngine->SetSize(dims->GetMapWidth(), dims->GetMapHeight());
    objMapEngine->SetViewportSize(0.0f, 0.0f, viewWidth, viewHeight);
    objMapEngine->SetLayerCount(level->GetLayers());
    objMapEngine->SetTilesets(level->GetTilesets());
    objMapEngine->SetTiles(level->GetTiles());
    result = 1;
  } catch (const std::exception&) {
    result = 0;
  }
  return result;
}

int32_t TWorldMap::AddSpriteImage(const TImageRef& image) {
  // An image already in the list is not added again.
  if (!objSpriteList->Contains(image)) objSpriteList->AddLast(image);
  return 0;
}

int32_t TWorldMap::AddSprite() { return 0; }

int32_t TWorldMap::AddLifeMeter(const std::string& path) {
  objMapEngine->AddLifeMeter(path);
  return 0;
}

int32_t TWorldMap::AddEnemyTileset(const std::string& path, int32_t id, int32_t cellWidth, int32_t cellHeight) {
  objMapEngine->AddEnemyTileset(path, id, cellWidth, cellHeight);
  return 0;
}

// The eight bug kinds: frames of the bug sheet, frame delay, walking speed,
// and what their spit does.
int32_t TWorldMap::AddBlackBug(float x, float y) {
  // Each kind owns three consecutive frames: kind n, counted from 0 in this order, uses 3n to 3n +
  // 2, so purple (4) has 12 to 14. Reordering the bug sheet means changing these ranges.
  objMapEngine->AddBugEnemy(0, 2, 8, x, y, 40.0f, 0.5f, 60.0f, 2, 1);
  return 0;
}

int32_t TWorldMap::AddBlueBug(float x, float y) {
  objMapEngine->AddBugEnemy(3, 5, 8, x, y, 40.0f, 1.0f, 60.0f, 1, 1);
  return 0;
}

int32_t TWorldMap::AddGreenBug(float x, float y) {
  objMapEngine->AddBugEnemy(6, 8, 6, x, y, 70.0f, 2.0f, 90.0f, 1, 1);
  return 0;
}

int32_t TWorldMap::AddOrangeBug(float x, float y) {
  objMapEngine->AddBugEnemy(9, 11, 8, x, y, 60.0f, 2.0f, 120.0f, 2, 1);
  return 0;
}

int32_t TWorldMap::AddPurpleBug(float x, float y) {
  objMapEngine->AddBugEnemy(12, 14, 5, x, y, 100.0f, 6.0f, 140.0f, 3, 2);
  return 0;
}

int32_t TWorldMap::AddGrayBug(float x, float y) {
  objMapEngine->AddBugEnemy(15, 17, 8, x, y, 60.0f, 1.0f, 120.0f, 1, 1);
  return 0;
}

int32_t TWorldMap::AddWhiteBug(float x, float y) {
  objMapEngine->AddBugEnemy(18, 20, 6, x, y, 90.0f, 0.25f, 110.0f, 1, 1);
  return 0;
}

int32_t TWorldMap::AddYellowBug(float x, float y) {
  objMapEngine->AddBugEnemy(21, 23, 6, x, y, 80.0f, 0.25f, 100.0f, 1, 1);
  return 0;
}

int32_t TWorldMap::AddAvatar(const std::string& path, float x, float y, float w, float h, int32_t first,
                             int32_t count) {
  objMapEngine->AddAvatar(path, x, y, w, h, first, count);
  // The game always opens on the same stretch of the map.
  objMapEngine->SetMapX(-895.0f);
  objMapEngine->SetMapY(-3050.0f);
  return 0;
}

int32_t TWorldMap::AddAvatarSword(const std::string& path, float cellWidth, float cellHeight, int32_t count) {
  objMapEngine->AddAvatarSword(path, cellWidth, cellHeight, count);
  return 0;
}

int32_t TWorldMap::SetTilesetImage(int32_t index, const std::string& path) {
  try {
    const TListRef tilesets = objMapEngine->GetTilesets();
    if (!tilesets) RaiseError(kMemoryExceptionText);
    for (const auto& ts : tilesets->Each<TVOTileset>()) {
      // Only the first tileset with this index gets the picture; if none matches, nothing changes
      // and nothing is reported.
      if (ts->index == index) {
        ts->SetImage(path);
        break;
      }
    }
  } catch (const std::exception&) {
    WriteConsoleLine("Error occured in TWorldMap.SetTilesetPath()");
  }
  return 0;
}

int32_t TWorldMap::Render() {
  TMapEngine& e = *objMapEngine;
  const int32_t layers = e.layercount;
  e.MoveMap();
  e.MoveAvatar();
  e.MoveEnemies();
  e.ResetCollisionLayer();
  // With three layers the order is 0, enemies, avatar, 1, 2. With none, the loop never runs and
  // the actors are not drawn, though they have moved.
  for (int32_t i = 0; i < layers; ++i) {
    e.RenderLayerNew(i);
    if (i == 0) {
      // Between the layers, so layer 1 covers the actors.
      e.DrawEnemies();
      e.DrawAvatar();
    }
  }
  // Drawn after the loop so that no layer covers it.
  e.DrawLifeMeter();
  if (e.objAvatar) DrawTextAt("Tile Value:" + IntToText(e.objAvatar->changemap), 10.0f, 30.0f);
  return 0;
}
