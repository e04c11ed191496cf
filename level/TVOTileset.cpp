// A tile sheet and its loading.
#include "level/TVOTileset.h"

#include <exception>

#include "platform/system.h"

int32_t TVOTileset::SetImage(const std::string& newPath) {
  try {
    // The path is kept whatever the load does.
    path = newPath;
    TImageRef picture = LoadImageFile(path, kDefaultImageFlags);
    if (!picture) return 0;
    // Checked before dividing: no processor fault on a cell size of 0.
    if (tilewidth == 0 || tileheight == 0) RaiseError("Tile size of 0 in TVOTileset.SetImage()");
    // A partial column or row at the right or bottom edge holds no cell.
    const int64_t across = picture->width / tilewidth;
    const int64_t down = picture->height / tileheight;
    tilecount = static_cast<int32_t>(across * down);
    // Only the size of the whole picture was wanted; the sheet is loaded again, cut.
    image = LoadImageSheet(path, tilewidth, tileheight, 0, tilecount, kDefaultImageFlags);
  } catch (const std::exception&) {
    WriteConsoleLine("Threw an error in TVOTileset.SetImage()");
  }
  return 0;
}

std::string TVOTileset::GetPath() const { return path; }

int32_t TVOTileset::SetPath(const std::string& newPath) {
  path = newPath;
  return 0;
}

int32_t TVOTileset::GetTileCount() const { return tilecount; }
int32_t TVOTileset::GetTileHeight() const { return tileheight; }
int32_t TVOTileset::GetTileWidth() const { return tilewidth; }
TImageRef TVOTileset::GetImage() const { return image; }

int32_t TVOTileset::SetTileHeight(int32_t n) {
  tileheight = n;
  return 0;
}

int32_t TVOTileset::SetTileWidth(int32_t n) {
  tilewidth = n;
  return 0;
}
