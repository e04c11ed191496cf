// The frame timer: the time step between the last two frames (seconds) that
// every actor multiplies into its speed, and the frame count of the last FPS
// window for the "FPS: " line. Class functions only; all state is in class
// globals that start at zero.
#pragma once

#include <cstdint>

#include "platform/runtime.h"

class TDelta : public Object {
 public:
  static double dblLastFPSTicks;  // clock (ms) at which the last FPS window closed
  static double dblDeltaTime;     // the time step in seconds
  static int32_t intLastTicks;    // clock (ms) at the last Update or Start
  static int32_t intCurrentFPS;   // frames in the last closed window
  static int32_t intFrameTally;   // frames since the last window closed

  static int32_t Start();
  static double Time();
  static int32_t FPS();
  static int32_t Update();

  // Back to the program-start state (tests).
  static void Reset();
};
