// The headless test backend. Implements: a record of every call with the
// drawing state in force, scripted input frame by frame, a manual clock,
// sounds and notices recorded, and on request what was drawn rasterised
// into an RGBA buffer (raster.h). Leaves out: an audio device (plays are
// recorded, never mixed), event pumping (input comes from the script), and
// the display flags.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/modules.h"
#include "platform/headless/raster.h"

struct TRecordedCall {
  enum Kind { kOpen, kClose, kPresent, kClear, kFillRect, kLine, kImage, kText, kSound, kNotice, kPointer };
  Kind kind;
  TDrawState state;          // state in force (draw calls)
  float x = 0, y = 0;              // rect: top-left; line: start; image, text: position
  float width = 0, height = 0;     // rect, open: size
  float endX = 0, endY = 0;        // line: end
  int lastPixel = 0;               // line: the end pixel drawn too
  int frame = 0;                   // image: frame
  int depth = 0;                   // open
  int sync = 0;                    // present
  bool visible = false;            // pointer
  int serious = 0;                 // notice
  float handleX = 0, handleY = 0;  // image handle at the time of drawing
  const TImage* image = nullptr;
  std::string text;          // text, sound name, notice text, image source
  int clearRed = 0, clearGreen = 0, clearBlue = 0;
};

class TTestBackend : public TBackend {
 public:
  TTestBackend();
  ~TTestBackend() override;
  std::string Name() const override { return "test"; }

  // --- what the test sees ---
  std::vector<TRecordedCall> calls;
  std::vector<std::string> soundsPlayed;
  std::vector<std::string> notices;
  int presentCount = 0;
  bool displayOpen = false;
  bool pointerVisible = true;
  int displayWidth = 0, displayHeight = 0, displayDepth = 0;
  // false: the next OpenDisplay fails with this reason.
  bool displayCanOpen = true;
  bool recordCalls = true;

  // --- manual clock ---
  int32_t clock = 0;
  // Added to the clock at every Present (0: the clock stands still).
  int32_t msPerPresent = 0;
  // If set, the clock at each Present is start + round(n * 1000 / hertz), an
  // exact 60 Hz cadence (16, 17, 17 ms ...) when hertz is 60.
  int cadenceHertz = 0;

  // --- scripted input ---
  // Called at every Present (after the clock advanced) with the number of
  // frames presented so far; use it to press and release keys.
  std::function<void(TTestBackend&, int)> onPresent;
  void SetKey(int key, bool down);
  void PressKey(int key);  // down then up: one press, not held
  void SetPointer(int x, int y);
  void Click(int button);  // one press of a mouse button

  // --- pixels ---
  // When true, draw calls are also rasterised into `canvas`.
  bool rasterise = false;
  TRaster canvas;

  void ClearRecord();

  // TBackend
  int32_t Milliseconds() override { return clock; }
  bool OpenDisplay(int width, int height, int depth, int hertz, int flags, const std::string& title,
                   std::string* error) override;
  void CloseDisplay() override;
  void Present(int sync) override;
  void PumpEvents() override {}
  void Clear(uint8_t red, uint8_t green, uint8_t blue) override;
  void FillRect(const TDrawState& state, float x, float y, float width, float height) override;
  void DrawLine(const TDrawState& state, float x1, float y1, float x2, float y2, int lastPixel) override;
  void DrawImage(const TDrawState& state, const TImage& image, int frame, float x, float y) override;
  void DrawText(const TDrawState& state, const std::string& text, float x, float y) override;
  void SetPointerVisible(bool visible) override;
  uint64_t Generation() const override { return generation_; }
  bool OpenAudio(TMixer*) override { return false; }
  void CloseAudio() override {}
  void LockAudio() override {}
  void UnlockAudio() override {}
  void OnSoundPlayed(const std::string& name) override;
  void ShowNotice(const std::string& title, const std::string& text, int serious) override;

  std::string title;  // caption of the display / last notice

 private:
  uint64_t generation_ = 0;
  int hertz_ = 60;
  int32_t cadenceStart_ = 0;
  int cadenceFrames_ = 0;
};

// Installs a fresh test backend (after ShutdownPlatform) and starts the
// platform's modules over it; returns it.
TTestBackend* InstallTestBackend();
