// A map's name, the path it was read from, its size in tiles, its tile size
// and its number of layers. Plain stores, no checks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/runtime.h"

class TVOMapDimensions : public Object {
 public:
  std::string mapname;
  std::string mappath;
  int32_t mapheight = 0;   // tiles
  int32_t mapwidth = 0;    // tiles
  int32_t tileheight = 0;  // pixels
  int32_t tilewidth = 0;   // pixels
  int32_t layers = 1;

  virtual int32_t SetTileHeight(int32_t n);
  virtual int32_t SetTileWidth(int32_t n);
  virtual int32_t SetMapHeight(int32_t n);
  virtual int32_t SetMapWidth(int32_t n);
  virtual int32_t SetLayers(int32_t n);
  virtual int32_t SetMapName(const std::string& name);
  virtual int32_t SetMapPath(const std::string& path);
  virtual int32_t GetTileHeight() const;
  virtual int32_t GetTileWidth() const;
  virtual int32_t GetMapHeight() const;
  virtual int32_t GetMapWidth() const;
  virtual int32_t GetLayers() const;
  virtual std::string GetMapName() const;
  virtual std::string GetMapPath() const;
  // mapwidth * tilewidth and mapheight * tileheight as int32 (wrapping).
  virtual int32_t GetMapPixelWidth() const;
  virtual int32_t GetMapPixelHeight() const;
};

using TVOMapDimensionsRef = std::shared_ptr<TVOMapDimensions>;
