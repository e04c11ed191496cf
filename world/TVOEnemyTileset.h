// An enemy sheet: one picture cut row by row into equal cells, kept under an
// id, handle at the centre of a cell. The cell size is also the collision box
// of the bugs and spits drawn from it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/image.h"
#include "platform/runtime.h"

class TVOEnemyTileset : public Object {
 public:
  int32_t index = 0;  // id the engine looks the sheet up by
  TImageRef image;
  int32_t tileheight = 0;  // height before width, as declared
  int32_t tilewidth = 0;
  int32_t tilecount = 0;
  int32_t intCenterX = 0;  // half the cell width, truncated
  int32_t intCenterY = 0;

  // A picture that does not load gives a sheet with id 0, no image and zero sizes.
  static std::shared_ptr<TVOEnemyTileset> Create(const std::string& path, int32_t index, int32_t width,
                                                 int32_t height);
};

using TVOEnemyTilesetRef = std::shared_ptr<TVOEnemyTileset>;
