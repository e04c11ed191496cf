/*
 * Shows life as a row of containers from one image sheet: full ones first, then at most one for
 * the fraction, then empty ones up to the maximum. Create stores the sheet and the cell width that
 * Draw spaces the row by.
 */
#include "world/TLifeMeter.h"

#include "platform/graphics.h"

std::shared_ptr<TLifeMeter> TLifeMeter::Create(const std::string& path, int32_t width, int32_t height) {
  auto meter = std::make_shared<TLifeMeter>();
  meter->image = LoadImageSheet(path, width, height, 0, 3, kDefaultImageFlags);
  meter->intWidth = width;
  meter->intHeight = height;
  return meter;
}

int32_t TLifeMeter::Draw(float life, float maxLife) {
  // A sheet that did not load has nothing to show.
  if (!image) return 0;
  const int32_t count = TruncateToInt(maxLife);
  const int32_t whole = TruncateToInt(life);
  const float fraction = static_cast<float>(static_cast<double>(life) - whole);
  auto at = [this](int32_t i) { return static_cast<float>(i * intWidth + 5); };

  int32_t next = 0;
  for (int32_t i = 0; i < whole; ++i) {
    DrawImageFrame(image, at(i), 5.0f, C_FullContainer);
    next = i + 1;
  }
  // Life 2.25 of 4 draws two full, one half and one empty; 2.75 makes the third full.
  if (fraction > 0.0f) {
    DrawImageFrame(image, at(next), 5.0f, fraction > 0.5f ? C_FullContainer : C_HalfFullContainer);
    ++next;
  }
  for (int32_t i = next; i < count; ++i) DrawImageFrame(image, at(i), 5.0f, C_EmptyContainer);
  return 0;
}
