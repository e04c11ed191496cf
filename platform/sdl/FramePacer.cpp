/*
 * Turns a frame rate into absolute wake-up times on the monotonic clock: Wait asks NextDeadline
 * for the next one and sleeps until it, so Start or StartAt comes first to anchor the schedule.
 */
#include "platform/sdl/FramePacer.h"

#include <cerrno>
#include <ctime>

namespace {
constexpr int64_t kNanosPerSecond = 1000000000;
}

int64_t TFramePacer::Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * kNanosPerSecond + ts.tv_nsec;
}

void TFramePacer::Start(int hertz) { StartAt(hertz, Now()); }

void TFramePacer::StartAt(int hertz, int64_t start) {
  hertz_ = hertz > 0 ? hertz : 60;
  start_ = start;
  frame_ = 0;
}

int64_t TFramePacer::NextDeadline(int64_t now) {
  // Multiplying before dividing keeps rounding from adding up: at 60 Hz the third frame is due at
  // 50000000 ns, not 3 * 16666666.
  const int64_t deadline = start_ + (frame_ + 1) * kNanosPerSecond / hertz_;
  const int64_t period = kNanosPerSecond / hertz_;
  if (now >= deadline + period) {
    start_ = now;
    frame_ = 0;
    return now;
  }
  ++frame_;
  return deadline;
}

void TFramePacer::Wait() {
  const int64_t deadline = NextDeadline(Now());
  timespec ts;
  ts.tv_sec = static_cast<time_t>(deadline / kNanosPerSecond);
  ts.tv_nsec = static_cast<long>(deadline % kNanosPerSecond);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}
