#include "globals/TDelta.h"

#include "platform/system.h"

double TDelta::dblLastFPSTicks = 0.0;
double TDelta::dblDeltaTime = 0.0;
int32_t TDelta::intLastTicks = 0;
int32_t TDelta::intCurrentFPS = 0;
int32_t TDelta::intFrameTally = 0;

namespace {

// Milliseconds from `earlier` to `later` on the clock, which is a wrapping
// 32-bit count: taken modulo 2^32, this is the plain difference until the
// count wraps and stays right across the wrap.
uint32_t ElapsedTicks(int32_t later, int32_t earlier) {
  return static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier);
}

}  // namespace

int32_t TDelta::Start() {
  intLastTicks = MillisecondClock();
  return 0;
}

double TDelta::Time() { return dblDeltaTime; }

int32_t TDelta::FPS() { return intCurrentFPS; }

int32_t TDelta::Update() {
  const int32_t now = MillisecondClock();
  // Exact, and signed: a step back of the clock stays a (small) negative step.
  dblDeltaTime = static_cast<double>(static_cast<int32_t>(ElapsedTicks(now, intLastTicks)));
  intFrameTally += 1;
  // A window closes only when strictly more than 1000 ms have passed since
  // the last closing. The first window is taken as closed at reading 0, so
  // the first Update closes one at once: on a clock counted from system
  // start, and equally once that count has run into its negative half.
  if (ElapsedTicks(now, static_cast<int32_t>(dblLastFPSTicks)) > 1000u) {
    intCurrentFPS = intFrameTally;
    intFrameTally = 0;
    dblLastFPSTicks = now;
  }
  // 0.001 as a float widened to double, not the double 0.001.
  dblDeltaTime = dblDeltaTime * static_cast<double>(0.001f);
  intLastTicks = now;
  return 0;
}

void TDelta::Reset() {
  dblLastFPSTicks = 0.0;
  dblDeltaTime = 0.0;
  intLastTicks = 0;
  intCurrentFPS = 0;
  intFrameTally = 0;
}
