// The start screen: a 340 by 100 window of its own with the title, a credit
// line and three buttons. GetMode waits for a click on a button, closes the
// window and returns the choice. Everything is drawn with plain shapes and the
// built-in 8x16 font.
#pragma once

#include <cstdint>
#include <string>

#include "platform/runtime.h"

class TWindowMode : public Object {
 public:
  static constexpr int32_t C_Cancelled = 0;   // "Quit"
  static constexpr int32_t C_Window = 1;      // "Windowed"
  static constexpr int32_t C_FullScreen = 2;  // "Full Screen"

  static int32_t GetMode(const std::string& title, const std::string& credit);
  // One button in the current display; pressed is a byte flag (any value but
  // 0 draws the pressed face). Leaves the drawing colour black.
  static int32_t DrawButton(const std::string& text, int32_t x, int32_t y, int32_t width, int32_t height,
                            uint8_t pressed);
  // 1 when (px, py) lies strictly inside the box, else 0.
  static uint8_t PointToBox(int32_t px, int32_t py, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
};
