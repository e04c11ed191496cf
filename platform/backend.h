// The device contract: the few operations a backend provides. Everything
// above it (drawing state, input bookkeeping, decoding, mixing, the font,
// pacing arithmetic) is shared code. One backend is installed at start-up;
// nothing in the game can tell which one runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics.h"
#include "platform/image.h"

class TMixer;  // platform/mixer.h

class TBackend {
 public:
  virtual ~TBackend() = default;
  virtual std::string Name() const = 0;

  // --- clock ---
  // Whole milliseconds as a wrapping int32; real backends give RealMillisecondClock().
  virtual int32_t Milliseconds() = 0;

  // --- display ---
  // Opens a display (see OpenGraphicsMode). false with a reason on failure.
  virtual bool OpenDisplay(int width, int height, int depth, int hertz, int flags, const std::string& title,
                           std::string* error) = 0;
  virtual void CloseDisplay() = 0;
  // Shows the frame and pumps input; sync as PresentFrame.
  virtual void Present(int sync) = 0;
  // Pumps pending input events into the shared input bookkeeping.
  virtual void PumpEvents() = 0;
  virtual void Clear(uint8_t red, uint8_t green, uint8_t blue) = 0;
  virtual void FillRect(const TDrawState& state, float x, float y, float width, float height) = 0;
  virtual void DrawLine(const TDrawState& state, float x1, float y1, float x2, float y2, int lastPixel) = 0;
  // The frame's handle lands on (x, y); rotation about the handle. frame is valid.
  virtual void DrawImage(const TDrawState& state, const TImage& image, int frame, float x, float y) = 0;
  virtual void DrawText(const TDrawState& state, const std::string& text, float x, float y) = 0;
  virtual void SetPointerVisible(bool visible) = 0;
  // Display generation: changes every time a display opens (textures of an
  // older generation are stale).
  virtual uint64_t Generation() const = 0;

  // --- audio ---
  // Starts the audio device pulling from the mixer; false when there is none
  // (no error: plays are then accepted silently).
  virtual bool OpenAudio(TMixer* mixer) = 0;
  virtual void CloseAudio() = 0;
  // true: OpenAudio may take long (probing for a device) and runs on a
  // thread of its own beside the start-up (see StartAudioDevice).
  virtual bool OpensAudioInBackground() const { return false; }
  // Guards mixer changes against the audio thread.
  virtual void LockAudio() = 0;
  virtual void UnlockAudio() = 0;
  // A sound was started (the test backend records it).
  virtual void OnSoundPlayed(const std::string& name) { (void)name; }

  // --- notice ---
  virtual void ShowNotice(const std::string& title, const std::string& text, int serious) = 0;
};

// Installs the backend (once, before ProgramMain); the platform owns it.
void InstallBackend(std::unique_ptr<TBackend> backend);
TBackend* CurrentBackend();
// StartPlatformModules and ShutdownPlatform: platform/modules.h.
