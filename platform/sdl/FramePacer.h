// Software frame pacing: sleeps to absolute deadlines start + n / hertz, so
// errors of one frame do not carry into the next. A frame that comes more
// than a whole period late starts a new schedule instead of a burst of
// catch-up frames.
#pragma once

#include <cstdint>

class TFramePacer {
 public:
  void Start(int hertz);
  // Same, with the schedule starting at a given time (tests).
  void StartAt(int hertz, int64_t start);
  // Sleeps until the next frame is due.
  void Wait();
  int Hertz() const { return hertz_; }

  // Monotonic nanoseconds.
  static int64_t Now();
  // The deadline arithmetic on its own: given the time now, the time to
  // sleep until (or now when no sleep is due); advances the schedule.
  int64_t NextDeadline(int64_t now);

 private:
  int hertz_ = 60;
  int64_t start_ = 0;
  int64_t frame_ = 0;
};
