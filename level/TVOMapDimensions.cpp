// A map's dimensions: plain stores.
#include "level/TVOMapDimensions.h"

#include "platform/runtime.h"

int32_t TVOMapDimensions::SetTileHeight(int32_t n) {
  tileheight = n;
  return 0;
}
int32_t TVOMapDimensions::SetTileWidth(int32_t n) {
  tilewidth = n;
  return 0;
}
int32_t TVOMapDimensions::SetMapHeight(int32_t n) {
  mapheight = n;
  return 0;
}
int32_t TVOMapDimensions::SetMapWidth(int32_t n) {
  mapwidth = n;
  return 0;
}
int32_t TVOMapDimensions::SetLayers(int32_t n) {
  // Stores the number alone. A TVOLevel sharing these dimensions reports the new count at once,
  // but its tile array is resized only by SetMapDimensions or by AddTile when a tile needs a
  // higher slot.
  layers = n;
  return 0;
}
int32_t TVOMapDimensions::SetMapName(const std::string& name) {
  mapname = name;
  return 0;
}
int32_t TVOMapDimensions::SetMapPath(const std::string& path) {
  mappath = path;
  return 0;
}

int32_t TVOMapDimensions::GetTileHeight() const { return tileheight; }
int32_t TVOMapDimensions::GetTileWidth() const { return tilewidth; }
int32_t TVOMapDimensions::GetMapHeight() const { return mapheight; }
int32_t TVOMapDimensions::GetMapWidth() const { return mapwidth; }
int32_t TVOMapDimensions::GetLayers() const { return layers; }
// A copy, so renaming has to go through SetMapName.
std::string TVOMapDimensions::GetMapName() const { return mapname; }
std::string TVOMapDimensions::GetMapPath() const { return mappath; }

// Computed on each call, so it follows later changes to either factor: 100 tiles of 32 pixels give
// 3200, while 65536 by 65536 wraps to 0.
int32_t TVOMapDimensions::GetMapPixelWidth() const { return WrappingProduct(mapwidth, tilewidth); }
int32_t TVOMapDimensions::GetMapPixelHeight() const { return WrappingProduct(mapheight, tileheight); }
