// The life meter: one container per whole unit of the maximum life, each
// drawn full, half full or empty, in a row at the top-left of the screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/image.h"
#include "platform/runtime.h"

class TLifeMeter : public Object {
 public:
  // Frames of the meter's sheet.
  static constexpr int32_t C_EmptyContainer = 0;
  static constexpr int32_t C_HalfFullContainer = 1;
  static constexpr int32_t C_FullContainer = 2;

  TImageRef image;
  int32_t intWidth = 0;   // container width, also the step between containers
  int32_t intHeight = 0;

  // A meter over the sheet at path cut into width x height cells (three
  // frames). Returned even when the sheet does not load (image stays null).
  static std::shared_ptr<TLifeMeter> Create(const std::string& path, int32_t width, int32_t height);
  int32_t Draw(float life, float maxLife);
};

using TLifeMeterRef = std::shared_ptr<TLifeMeter>;
