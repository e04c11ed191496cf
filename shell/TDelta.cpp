#include "shell/TDelta.h"

#include "platform/system.h"

double TDelta::dblLastFPSTicks = 0.0;
double TDelta::dblDeltaTime = 0.0;
int32_t TDelta::intLastTicks = 0;
int32_t TDelta::intCurrentFPS = 0;
int32_t TDelta::intFrameTally = 0;

int32_t TDelta::Start() {
  intLastTicks = MillisecondClock();
  return 0;
}

double TDelta::Time() { return dblDeltaTime; }

int32_t TDelta::FPS() { return intCurrentFPS; }

int32_t TDelta::Update() {
  const int32_t now = MillisecondClock();
  // Both sides widened first: the difference is exact and cannot overflow.
  dblDeltaTime = static_cast<double>(now) - static_cast<double>(intLastTicks);
  intFrameTally += 1;
  if (static_cast<double>(now) > dblLastFPSTicks + 1000.0) {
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
