// Displays and the drawing state. Every draw call goes to the backend with
// the state in force; nothing is drawn while no display is open.
#include "platform/graphics.h"

#include <cmath>

#include "platform/backend.h"
#include "platform/internal.h"
#include "platform/system.h"

// Keeps one open display and one drawing state in a single module object, and passes that state to
// the current backend with each draw. Setters only store values, which take effect at the next
// draw or clear. Opening a display closes the one before it, asks the backend for the new one and
// then restores the default state, so colours set before opening are lost. Draw calls return
// quietly while no display is open.
std::string ApplicationTitle;

namespace {

struct TGraphicsModule {
  std::shared_ptr<TGraphicsDriver> driver;
  int defaultFlags = 0;
  TGraphicsRef display;
  TDrawState state;
  uint8_t clearRed = 0, clearGreen = 0, clearBlue = 0;
};

// Built on first use, so code that runs during static initialisation elsewhere can already call
// in.
TGraphicsModule& Module() {
  static TGraphicsModule module;
  return module;
}

// Clamps before narrowing: 300 becomes 255, where a bare cast would wrap it to 44.
uint8_t ColourByte(int value) { return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

// The backend to draw through, or null while no display is open.
TBackend* DrawingBackend() { return Module().display ? CurrentBackend() : nullptr; }

}  // namespace

// Drops the display reference without calling the backend, unlike CloseCurrentDisplay.
void ResetGraphicsModule() {
  Module() = TGraphicsModule();
  ApplicationTitle.clear();
}

void CloseCurrentDisplay() {
  TGraphicsModule& m = Module();
  if (!m.display) return;
  // Cleared before the backend is called, so DrawingBackend already gives null while the backend
  // closes. The drawing state is left as it was.
  m.display.reset();
  if (TBackend* backend = CurrentBackend()) backend->CloseDisplay();
}

std::shared_ptr<TGraphicsDriver> OpenGL2DDriver() {
  static const std::shared_ptr<TGraphicsDriver> driver = std::make_shared<TGraphicsDriver>();
  return driver;
}

void SelectGraphicsDriver(const std::shared_ptr<TGraphicsDriver>& driver, int defaultFlags) {
  Module().driver = driver;
  Module().defaultFlags = defaultFlags;
}

TGraphicsRef OpenGraphicsMode(int width, int height, int depth, int hertz, int flags) {
  TGraphicsModule& m = Module();
  TBackend* backend = CurrentBackend();
  // One display at a time: a new one replaces the old.
  CloseCurrentDisplay();
  std::string error;
  // Flags add up bit by bit: defaults of 2 with flags of 1 give 3.
  int allFlags = m.defaultFlags | flags;
  bool opened = false;
  if (!backend) {
    error = "no graphics backend";
  } else if (width <= 0 || height <= 0) {
    error = "invalid size";
  } else {
    opened = backend->OpenDisplay(width, height, depth, hertz, allFlags, ApplicationTitle, &error);
  }
  if (!opened) {
    WriteConsoleLine("Unable to open a " + IntToText(width) + " x " + IntToText(height) + " display: " + error);
    EndProgram(1);
  }
  auto display = std::make_shared<TGraphics>();
  display->width = width;
  display->height = height;
  display->depth = depth;
  display->hertz = hertz;
  display->flags = allFlags;
  // Set only after the backend has succeeded. The state is reset later still, so during
  // OpenDisplay the backend sees the state of the previous display.
  m.display = display;
  m.state = TDrawState();
  m.clearRed = m.clearGreen = m.clearBlue = 0;
  return display;
}

void CloseGraphicsMode(const TGraphicsRef& graphics) {
  // A handle to a display that has since been replaced no longer matches, so closing it leaves the
  // new display open.
  if (graphics && graphics == Module().display) CloseCurrentDisplay();
}

// Without a display there is nothing to show, but events are still pumped so that input keeps
// arriving.
void PresentFrame(int sync) {
  TBackend* backend = CurrentBackend();
  if (!backend) return;
  if (Module().display) {
    backend->Present(sync);
  } else {
    backend->PumpEvents();
  }
}

void ClearScreen() {
  TGraphicsModule& m = Module();
  if (TBackend* backend = DrawingBackend()) backend->Clear(m.clearRed, m.clearGreen, m.clearBlue);
}

void SetClearColor(int red, int green, int blue) {
  TGraphicsModule& m = Module();
  m.clearRed = ColourByte(red);
  m.clearGreen = ColourByte(green);
  m.clearBlue = ColourByte(blue);
}

void SetDrawColor(int red, int green, int blue) {
  TDrawState& s = Module().state;
  s.red = ColourByte(red);
  s.green = ColourByte(green);
  s.blue = ColourByte(blue);
}

void SetBlendMode(int mode) {
  // Unknown modes change nothing.
  if (mode == kMaskBlend || mode == kSolidBlend || mode == kAlphaBlend) Module().state.blend = mode;
}

void SetDrawAlpha(float alpha) {
  if (!(alpha >= 0.0f)) alpha = 0.0f;  // NaN too
  if (alpha > 1.0f) alpha = 1.0f;
  Module().state.alpha = alpha;
}

void SetDrawRotation(float degrees) {
  // NaN and infinities become 0. Finite angles are not reduced, so 450 stays 450.
  if (!std::isfinite(degrees)) degrees = 0.0f;
  Module().state.rotation = degrees;
}

void FillRectangle(float x, float y, float width, float height) {
  if (TBackend* backend = DrawingBackend()) backend->FillRect(Module().state, x, y, width, height);
}

void DrawLineSegment(float x1, float y1, float x2, float y2, int lastPixel) {
  if (TBackend* backend = DrawingBackend()) backend->DrawLine(Module().state, x1, y1, x2, y2, lastPixel);
}

void DrawImageFrame(const TImageRef& image, float x, float y, int frame) {
  if (!image || !image->HasFrame(frame)) return;
  if (TBackend* backend = DrawingBackend()) backend->DrawImage(Module().state, *image, frame, x, y);
}

void DrawTextAt(const std::string& text, float x, float y) {
  if (text.empty()) return;
  if (TBackend* backend = DrawingBackend()) backend->DrawText(Module().state, text, x, y);
}

// Refers to the live state, which later setters change; copy it to keep a snapshot.
const TDrawState& CurrentDrawState() { return Module().state; }
