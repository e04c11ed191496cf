// What the GL renderer counts between two queries (SdlTakeFrameStats).
#pragma once

struct TSdlFrameStats {
  int drawCalls = 0;  // draw calls of the picture (not the final scaling)
  int quads = 0;
  int textureUploads = 0;
  double driverCpuMs = 0;  // calling thread's CPU time inside the draw calls (only with SdlSetDriverTiming)
  int framesDrawn = 0;     // presents that drew the frame and swapped
  int framesSkipped = 0;   // presents whose frame equalled the one on the screen
};
