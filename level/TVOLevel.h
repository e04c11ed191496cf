// One read level: its dimensions, its tileset list and one tile list per
// layer. The per-layer array is shared by reference; resizing builds a new
// array, so whoever took the old one keeps it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "level/TVOMapDimensions.h"
#include "level/TVOTile.h"
#include "level/TVOTileset.h"
#include "platform/list.h"
#include "platform/runtime.h"

class TVOLevel : public Object {
 public:
  TVOMapDimensionsRef m_MapDimensions = std::make_shared<TVOMapDimensions>();
  TListRef m_Tilesets = std::make_shared<TList>();            // TVOTileset, in the order added
  TListArrayRef m_Tiles = std::make_shared<TListArray>();     // slot i: tiles whose zorder is i
  int32_t m_intTileCount = 0;  // +1 per AddTile, -1 per RemoveTile

  // Takes the three references as given, unchecked; the counter stays.
  virtual int32_t Initialize(const TVOMapDimensionsRef& dimensions, const TListRef& tilesets,
                             const TListArrayRef& tiles);
  virtual int32_t GetTilesetCount() const;
  virtual int32_t GetTileCount() const;
  virtual TVOMapDimensionsRef GetMapDimensions() const;
  virtual TListRef GetTilesets() const;
  virtual TListArrayRef GetTiles() const;
  // The dimensions' layer count (may differ from the number of slots).
  virtual int32_t GetLayers() const;
  virtual std::string GetMapName() const;
  virtual std::string GetMapPath() const;
  virtual int32_t SetMapName(const std::string& name);
  // Shares the dimensions and sizes the array to their layer count.
  virtual int32_t SetMapDimensions(const TVOMapDimensionsRef& dimensions);
  virtual int32_t RemoveTileset(const TVOTilesetRef& tileset);
  virtual int32_t RemoveTile(const TVOTileRef& tile);
  virtual int32_t AddTileset(const TVOTilesetRef& tileset);
  // Files the tile into the list of its zorder, growing the array if needed.
  virtual int32_t AddTile(const TVOTileRef& tile);
  virtual int32_t SetMapPath(const std::string& path);
};

using TVOLevelRef = std::shared_ptr<TVOLevel>;
