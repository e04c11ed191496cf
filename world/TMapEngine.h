// The map engine: holds the loaded map (size, camera, viewport, layers and
// their tile lists, tile sheets, the per-frame collision list) and everything
// that moves over it (avatar, life meter, bugs and spits with their sheets).
// The map side lives in TMapEngine.cpp, the actor side in TMapEngineActors.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/image.h"
#include "platform/list.h"
#include "platform/runtime.h"
#include "world/TTileIndex.h"

class TVOTile;
class TVOTileset;
class TVOEnemyTileset;
class TPlayer;
class TLifeMeter;

class TMapEngine : public Object {
 public:
  // Two colour triples; nothing reads them.
  static constexpr int32_t red = 159;
  static constexpr int32_t green = 214;
  static constexpr int32_t blue = 255;
  static constexpr int32_t red1 = 68;
  static constexpr int32_t green1 = 103;
  static constexpr int32_t blue1 = 217;

  float mx = 0.0f;   // camera offset x (0 or negative)
  float my = 0.0f;   // camera offset y
  float mw = 0.0f;   // map width in tiles
  float mh = 0.0f;   // map height in tiles
  float mpw = 0.0f;  // horizontal camera limit, -(mw * 32)
  float mph = 0.0f;  // vertical camera limit, -(mh * 32)
  int32_t ScreenTilesX = 0;
  int32_t ScreenTilesY = 0;
  float smx = 0.0f;
  float smy = 0.0f;
  int32_t smh = 0;
  int32_t smw = 0;
  int32_t TileWidth = 0;   // tile width - 1
  int32_t TileHeight = 0;  // tile height - 1
  float LastMX = 0.0f;
  float LastMY = 0.0f;
  float intMapSpeedX = 0.0f;  // scroll taken this frame (a float despite its name)
  float intMapSpeedY = 0.0f;
  TListRef objMapTilesets = std::make_shared<TList>();
  TListArrayRef objMapTiles = std::make_shared<TListArray>();  // one tile list per layer
  int32_t layercount = 1;
  TListRef objCollisionMap = std::make_shared<TList>();
  float vpx = 0.0f;
  float vpy = 0.0f;
  int32_t vpw = 0;
  int32_t vph = 0;
  int32_t ored = 0;
  int32_t ogreen = 0;
  int32_t oblue = 0;
  std::shared_ptr<TLifeMeter> objLifeMeter;
  std::shared_ptr<TPlayer> objAvatar;
  uint8_t collide = 0;
  TListRef objEnemyList = std::make_shared<TList>();      // bugs and spits together
  TListRef objEnemyTilesets = std::make_shared<TList>();  // TVOEnemyTileset sheets
  uint8_t blnMoveMapX = 0;
  uint8_t blnMoveMapY = 0;
  int32_t EnemyX = 0;
  int32_t EnemyY = 0;
  int32_t EnemyMapX = 0;
  int32_t EnemyMapY = 0;
  std::string msg;

  // --- map side ---
  int32_t SetViewportSize(float vpx, float vpy, int32_t vpw, int32_t vph);
  int32_t SetSize(int32_t width, int32_t height);
  int32_t SetCollisionRect(int32_t tileWidth, int32_t tileHeight);
  int32_t RenderLayer(int32_t layer);
  int32_t RenderLayerNew(int32_t layer);
  int32_t ResetCollisionLayer();
  // Image of the first tileset whose index is the tile's listindex; null when
  // none matches or its image is not loaded.
  static TImageRef GetImage(const TListRef& tilesets, const TVOTile& tile);
  int32_t MoveMap();

  // --- actor side ---
  int32_t AddLifeMeter(const std::string& path);
  int32_t DrawLifeMeter();
  int32_t AddAvatar(const std::string& path, float x, float y, float w, float h, int32_t first, int32_t count);
  int32_t AddAvatarSword(const std::string& path, float cellWidth, float cellHeight, int32_t count);
  int32_t MoveAvatar();
  int32_t DrawAvatar();
  int32_t AddEnemyTileset(const std::string& path, int32_t id, int32_t cellWidth, int32_t cellHeight);
  int32_t MoveEnemies();
  int32_t DrawEnemies();
  int32_t AddBugEnemy(int32_t firstFrame, int32_t lastFrame, int32_t frameDelay, float x, float y, float speed,
                      float spitDamage, float spitSpeed, int32_t spitLife, int32_t spitDelay);
  // The first sheet carrying the id; null when none does.
  std::shared_ptr<TVOEnemyTileset> GetEnemyTileset(int32_t id);

  // --- tilesets, layers and accessors ---
  int32_t AddMapTileset(const std::shared_ptr<TVOTileset>& tileset);
  int32_t RemoveTileset(const std::shared_ptr<TVOTileset>& tileset);
  TListRef GetTilesets();
  int32_t SetMapX(float x);
  int32_t SetMapY(float y);
  float GetMapX();
  float GetMapY();
  int32_t GetMapHeight();
  int32_t GetMapWidth();
  int32_t GetLayerCount();
  int32_t SetLayerCount(int32_t count);
  TListArrayRef GetTiles();
  int32_t SetTilesets(const TListRef& tilesets);
  int32_t SetTiles(const TListArrayRef& tiles);

 private:
  // Layer L's tile list, or null when the array has no list there.
  TListRef LayerList(int32_t layer) const;
  // An index up to date with that list (rebuilt when the list changed), or
  // null without a list. It narrows the drawing of a layer and the bugs'
  // walk of layer 0 to the tiles near by; a tile's place, size and passable
  // flag are taken to stay put while it is in a layer's list.
  const TTileIndex* LayerIndex(int32_t layer, const TListRef& tiles);
  std::vector<TTileIndex> layerIndex_;
};

using TMapEngineRef = std::shared_ptr<TMapEngine>;
