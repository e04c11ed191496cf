// Displays and 2D drawing. The drawing state (colour, alpha, blend mode,
// rotation) lives here, shared by every backend; each draw call hands the
// backend the state in force.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/image.h"
#include "platform/runtime.h"

// Blend modes. A fresh display starts with mask blending.
inline constexpr int kMaskBlend = 1;   // pixels of alpha below one half are not drawn
inline constexpr int kSolidBlend = 2;  // alpha ignored
inline constexpr int kAlphaBlend = 3;  // alpha blending

// The title that captions every window and the notice box.
extern std::string ApplicationTitle;

class TGraphicsDriver : public Object {
 public:
  std::string ToString() const override { return "OpenGL2DDriver"; }
};
// The 2D drawing driver over OpenGL (on the test backend: the test driver).
std::shared_ptr<TGraphicsDriver> OpenGL2DDriver();
// The game's default graphics flags: a back buffer.
inline constexpr int kBackBufferGraphics = 2;

// Makes the driver current; later displays go through it with these default flags.
void SelectGraphicsDriver(const std::shared_ptr<TGraphicsDriver>& driver, int defaultFlags);

// An open display.
class TGraphics : public Object {
 public:
  int width = 0, height = 0, depth = 0, hertz = 0, flags = 0;
};
using TGraphicsRef = std::shared_ptr<TGraphics>;

// Opens a display: depth 0 a window of exactly width x height captioned with
// ApplicationTitle, a colour depth for the whole screen. Fresh drawing state:
// white drawing colour, black clear colour, mask blending, alpha 1,
// rotation 0. A display that cannot be opened is one error line on standard
// output and exit code 1.
TGraphicsRef OpenGraphicsMode(int width, int height, int depth, int hertz, int flags);
void CloseGraphicsMode(const TGraphicsRef& graphics);
// Shows the back buffer: 1 synchronised with the display's refresh (software
// pacing where the driver gives none), -1 paced in software to the hertz
// given at opening. Input events are pumped here.
void PresentFrame(int sync);

void ClearScreen();
void SetClearColor(int red, int green, int blue);
void SetDrawColor(int red, int green, int blue);
void SetBlendMode(int mode);
void SetDrawAlpha(float alpha);
// Degrees, clockwise on screen, about the image's handle (text: about its start point).
void SetDrawRotation(float degrees);

void FillRectangle(float x, float y, float width, float height);
// A line from (x1, y1) to (x2, y2); lastPixel 1 includes the end point.
void DrawLineSegment(float x1, float y1, float x2, float y2, int lastPixel = 1);
// One frame of an image with its handle at (x, y). A null image, or a frame
// outside the image, draws nothing.
void DrawImageFrame(const TImageRef& image, float x, float y, int frame = 0);
// Text in the built-in 8x16 font, characters 32 to 127, 8 pixels a character.
void DrawTextAt(const std::string& text, float x, float y);

// The drawing state in force (for backends and tests).
struct TDrawState {
  uint8_t red = 255, green = 255, blue = 255;
  float alpha = 1.0f;
  int blend = kMaskBlend;
  float rotation = 0.0f;
};
const TDrawState& CurrentDrawState();
