// The real backend: an SDL2 window drawn with OpenGL, keyboard and mouse
// from SDL events, the SDL audio device pulling from the mixer, SDL message
// boxes for notices.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/backend.h"
#include "platform/sdl/FrameStats.h"

std::unique_ptr<TBackend> CreateSdlBackend();

// --- test and benchmark access to the installed SDL backend ---
// (false, or zeros, when the installed backend is another one or no display is open)

struct TSdlDisplayInfo {
  bool open = false;
  int pictureWidth = 0, pictureHeight = 0;    // the size asked for
  int drawableWidth = 0, drawableHeight = 0;  // the window's pixels
  int boxX = 0, boxY = 0, boxWidth = 0, boxHeight = 0;  // where the picture lies in them
  bool softwarePacing = false;  // PresentFrame(1) paces in software (no working vsync)
  int audioBufferFrames = 0;    // 0 without an audio device
};

// The picture as drawn so far this frame (RGBA, rows top to bottom).
bool SdlReadPicture(std::vector<uint8_t>* rgba, int* width, int* height);
// The whole window as it will be shown (the picture scaled into its box).
bool SdlReadScreen(std::vector<uint8_t>* rgba, int* width, int* height);
TSdlFrameStats SdlTakeFrameStats();
TSdlDisplayInfo SdlDisplayInfo();
// false: every shape in a draw call of its own (to compare with batching).
void SdlSetBatching(bool on);
// Measures the calling thread's CPU time inside the draw calls.
void SdlSetDriverTiming(bool on);
// Sends everything drawn to the driver (the pending batch).
void SdlFlushDrawing();
// Same, and waits until the driver has finished drawing it.
void SdlFinishDrawing();
