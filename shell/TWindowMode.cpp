#include "shell/TWindowMode.h"

#include "platform/graphics.h"
#include "platform/input.h"

namespace {

// The three buttons in the order their click areas are tested. A click area
// covers the button's full width but only its upper part, down to y 74.
struct TButtonPlace {
  const char* text;
  int32_t x;
  int32_t result;
};
constexpr TButtonPlace kButtons[] = {
    {"Windowed", 10, TWindowMode::C_Window},
    {"Full Screen", 120, TWindowMode::C_FullScreen},
    {"Quit", 230, TWindowMode::C_Cancelled},
};
constexpr int32_t kButtonY = 60;
constexpr int32_t kButtonWidth = 100;
constexpr int32_t kButtonHeight = 24;
constexpr int32_t kClickBottom = 74;

}  // namespace

int32_t TWindowMode::GetMode(const std::string& title, const std::string& credit) {
  // 8 pixels a character; a line wider than the window starts left of it.
  const int32_t titleX = (340 - TextLength(title) * 8) / 2;
  const int32_t creditX = (340 - TextLength(credit) * 8) / 2;

  const TGraphicsRef graphics = OpenGraphicsMode(340, 100, 0, 60, 0);
  SetClearColor(215, 215, 215);

  int32_t result = C_Cancelled;
  uint8_t blnChosen = 0;
  while (blnChosen != 1) {
    // The position tested below is the one at the start of the frame.
    const int32_t px = PointerX();
    const int32_t py = PointerY();

    ClearScreen();
    SetDrawColor(0, 0, 0);
    DrawTextAt(title, static_cast<float>(titleX), 10.0f);
    DrawTextAt(credit, static_cast<float>(creditX), 34.0f);
    for (const TButtonPlace& button : kButtons) {
      DrawButton(button.text, button.x, kButtonY, kButtonWidth, kButtonHeight, 0);
    }

    // A button's count is consumed only when it is queried: a right click
    // made together with a left one waits for the next frame.
    int clicks = TakeMouseClicks(1);
    if (clicks == 0) clicks = TakeMouseClicks(2);
    if (clicks == 0) clicks = TakeMouseClicks(3);

    if (clicks != 0) {
      for (const TButtonPlace& button : kButtons) {
        if (PointToBox(px, py, button.x, kButtonY, button.x + kButtonWidth, kClickBottom) == 1) {
          DrawButton(button.text, button.x, kButtonY, kButtonWidth, kButtonHeight, 1);
          result = button.result;
          blnChosen = 1;
          break;
        }
      }
    }

    PresentFrame(-1);
  }

  CloseGraphicsMode(graphics);
  return result;
}

int32_t TWindowMode::DrawButton(const std::string& text, int32_t x, int32_t y, int32_t width, int32_t height,
                                uint8_t pressed) {
  // The text is taken to be 12 pixels high for centring.
  const int32_t tx = x + (width - TextLength(text) * 8) / 2;
  const int32_t ty = y + (height - 12) / 2;

  if (pressed == 0) {
    SetDrawColor(220, 220, 220);
  } else {
    SetDrawColor(175, 175, 175);
  }
  FillRectangle(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width), static_cast<float>(height));

  SetDrawColor(245, 245, 245);
  DrawLineSegment(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + width), static_cast<float>(y), 1);
  DrawLineSegment(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x), static_cast<float>(y + height), 1);

  SetDrawColor(150, 150, 150);
  DrawLineSegment(static_cast<float>(x + width), static_cast<float>(y + 1), static_cast<float>(x + width),
                  static_cast<float>(y + height), 1);
  DrawLineSegment(static_cast<float>(x + 1), static_cast<float>(y + height), static_cast<float>(x + width),
                  static_cast<float>(y + height), 1);

  SetDrawColor(0, 0, 0);
  DrawTextAt(text, static_cast<float>(tx), static_cast<float>(ty));
  return 0;
}

uint8_t TWindowMode::PointToBox(int32_t px, int32_t py, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (x1 < px && px < x2 && y1 < py && py < y2) return 1;
  return 0;
}
