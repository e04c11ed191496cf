// A placed tile of the map.
#include "level/TVOTile.h"

std::shared_ptr<TVOTile> TVOTile::Copy() const {
  auto copy = std::make_shared<TVOTile>();
  copy->listindex = listindex;
  copy->imgindex = imgindex;
  copy->imgvalue = imgvalue;
  copy->x = x;
  copy->y = y;
  copy->w = w;
  copy->h = h;
  copy->zorder = zorder;
  copy->passable = passable;
  copy->collectable = collectable;
  copy->moveable = moveable;
  copy->destroyable = destroyable;
  // Show stays at the constructor's 1.
  return copy;
}
