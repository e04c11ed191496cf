// One tile placed on the map: which sheet and which cell, where it lies in
// map pixels, its size, its layer and its property flags. Filled field by
// field by the map-file reader and read directly by the world.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/runtime.h"

class TVOTile : public Object {
 public:
  uint16_t listindex = 0;  // index of the TVOTileset the tile is drawn from
  uint16_t imgindex = 0;   // cell of that sheet, row by row from 0
  uint16_t imgvalue = 0;   // value tag; 1000 marks a map-change tile
  int32_t x = 0;           // left edge, pixels from the map's left edge
  int32_t y = 0;           // top edge, pixels from the map's top edge
  uint16_t w = 0;          // pixels
  uint16_t h = 0;          // pixels
  uint8_t zorder = 255;    // layer slot of the level that holds the tile
  uint8_t passable = 0;    // 0 blocks the actors on layer 0
  uint8_t collectable = 0;
  uint8_t moveable = 0;
  uint8_t destroyable = 0;
  uint8_t Show = 1;  // 1: drawn; the map file does not carry it

  // A fresh tile with every field of this one except Show (the copy shows).
  virtual std::shared_ptr<TVOTile> Copy() const;
};

using TVOTileRef = std::shared_ptr<TVOTile>;
