// Clock, random numbers and standard output.
#pragma once

#include <cstdint>
#include <string>

// Whole milliseconds since the system started, a signed 32-bit count that
// wraps. The test backend runs it on a manual clock.
int32_t MillisecondClock();

// One generator that the game never seeds: every run draws the same sequence.
// Bounds in either order. The real lies in [min, max); the integer includes both ends.
double RandomDoubleBetween(double min, double max);
int32_t RandomIntBetween(int32_t min, int32_t max);
// Test hook: back to the generator's fixed start state.
void ResetRandomGenerator();

// One line of text on standard output (flushed).
void WriteConsoleLine(const std::string& text);
