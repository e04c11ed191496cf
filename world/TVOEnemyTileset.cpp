// Enemy sheets: the picture is cut into whole cells, handle at the cell centre.
#include "world/TVOEnemyTileset.h"

std::shared_ptr<TVOEnemyTileset> TVOEnemyTileset::Create(const std::string& path, int32_t index, int32_t width,
                                                         int32_t height) {
  auto sheet = std::make_shared<TVOEnemyTileset>();
  TImageRef picture = LoadImageFile(path, kDefaultImageFlags);
  if (!picture) return sheet;
  sheet->index = index;
  sheet->tilewidth = width;
  sheet->tileheight = height;
  // A cell size of 0 or below holds no cell (and must not divide).
  if (width > 0 && height > 0) {
    sheet->tilecount = (picture->width / width) * (picture->height / height);
  }
  picture.reset();
  sheet->image = LoadImageSheet(path, width, height, 0, sheet->tilecount, kDefaultImageFlags);
  sheet->intCenterX = width / 2;
  sheet->intCenterY = height / 2;
  CenterImageHandle(sheet->image);
  return sheet;
}
