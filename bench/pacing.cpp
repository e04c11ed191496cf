// Frame pacing of PresentFrame(1) at 60 Hz through the real backend. Where
// the driver gives no vertical sync (Xvfb) the backend sleeps to absolute
// deadlines; this measures the intervals between the returns of
// PresentFrame over a run of frames with a light scene drawn in each.
//   tests/backend/with_xvfb.sh build/bench/pacing_bench [frames] [sync]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/modules.h"
#include "platform/runtime.h"
#include "platform/sdl/SdlBackend.h"

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 3600;
  const int sync = argc > 2 ? std::atoi(argv[2]) : 1;
  InstallBackend(CreateSdlBackend());
  ApplicationTitle = "Velmora pacing bench";
  OpenGraphicsMode(640, 480, 0, 60, 0);

  using Clock = std::chrono::steady_clock;
  std::vector<double> intervals;
  intervals.reserve(static_cast<size_t>(frames));
  // A few frames first: the backend decides whether vsync really waits.
  for (int f = 0; f < 20; ++f) PresentFrame(sync);
  Clock::time_point last = Clock::now();
  const Clock::time_point start = last;
  for (int f = 0; f < frames; ++f) {
    ClearScreen();
    SetDrawColor(200, 100, 50);
    FillRectangle(static_cast<float>(f % 600), 100, 40, 40);
    DrawTextAt("FPS: 60", 100, 10);
    PresentFrame(sync);
    const Clock::time_point now = Clock::now();
    intervals.push_back(std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
  }
  const double total = std::chrono::duration<double>(last - start).count();
  std::vector<double> sorted = intervals;
  std::sort(sorted.begin(), sorted.end());
  auto at = [&](double p) { return sorted[std::min(sorted.size() - 1, static_cast<size_t>(p * sorted.size()))]; };
  double worstError = 0;
  for (double v : intervals) worstError = std::max(worstError, std::fabs(v - 1000.0 / 60));
  const TSdlDisplayInfo info = SdlDisplayInfo();
  std::printf("PresentFrame(%d) at 60 Hz, %d frames, %s\n", sync, frames,
              info.softwarePacing ? "paced in software (no working vsync)" : "vsync");
  std::printf("interval ms: median %.3f  p1 %.3f  p99 %.3f  min %.3f  max %.3f (target 16.667)\n", at(0.5), at(0.01),
              at(0.99), sorted.front(), sorted.back());
  std::printf("frames off by more than 1 ms: %ld of %d; worst %.3f ms\n",
              static_cast<long>(std::count_if(intervals.begin(), intervals.end(),
                                              [](double v) { return std::fabs(v - 1000.0 / 60) > 1.0; })),
              frames, worstError);
  std::printf("whole run %.4f s for %.4f s of frames: drift %+.2f ms\n", total, frames / 60.0,
              (total - frames / 60.0) * 1000);
  ShutdownPlatform();
  return 0;
}
