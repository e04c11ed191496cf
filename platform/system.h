// Clock, random numbers and standard output.
#pragma once

#include <cstdint>
#include <string>

// Whole milliseconds, a signed 32-bit count that wraps: the installed
// backend's clock (the test backend runs a manual one), else the real clock.
int32_t MillisecondClock();

// The real clock: whole milliseconds of the system's monotonic time since the
// program started, counted from kRealClockFirstReading. Counting from the
// program's start rather than the system's keeps the readings small however
// long the machine has been up (positive for 24 days, exact in a float for
// 4.6 hours); starting above 1000 keeps the first frames as on a freshly
// booted machine: the first frame closes an FPS window, a bug picks its first
// heading at once, and no hurt window is open.
inline constexpr int32_t kRealClockFirstReading = 5000;
int32_t RealMillisecondClock();
// The real clock's reading after so many nanoseconds of the program's run.
int32_t RealClockReadingAfter(uint64_t nanoseconds);
// The system's monotonic time (CLOCK_MONOTONIC, in nanoseconds) at which the
// real clock read kRealClockFirstReading.
uint64_t RealClockStartNanoseconds();

// One generator that the game never seeds: every run draws the same sequence.
// Bounds in either order. The real lies in [min, max); the integer includes both ends.
double RandomDoubleBetween(double min, double max);
int32_t RandomIntBetween(int32_t min, int32_t max);
// Test hook: back to the generator's fixed start state.
void ResetRandomGenerator();

// One line of text on standard output (flushed).
void WriteConsoleLine(const std::string& text);
