// Clock, the fixed-sequence random generator and standard output.
#include "platform/system.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/backend.h"

namespace {

// SplitMix64 from a fixed state: the same sequence on every run, by design
// never seeded from the time.
constexpr uint64_t kRandomStartState = 0x5645'4C4D'4F52'4121ULL;
uint64_t g_randomState = kRandomStartState;

uint64_t NextRandom64() {
  uint64_t z = (g_randomState += 0x9E37'79B9'7F4A'7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58'476D'1CE4'E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D0'49BB'1331'11EBULL;
  return z ^ (z >> 31);
}

// Uniform in [0, 1) with 53 random bits.
double NextUnit() { return static_cast<double>(NextRandom64() >> 11) * 0x1.0p-53; }

uint64_t MonotonicNanoseconds() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

// Taken while the program starts up, before main, so that the count runs
// from there and not from whenever the clock is first read.
[[maybe_unused]] const uint64_t g_programStart = RealClockStartNanoseconds();

}  // namespace

uint64_t RealClockStartNanoseconds() {
  static const uint64_t start = MonotonicNanoseconds();
  return start;
}

int32_t RealClockReadingAfter(uint64_t nanoseconds) {
  // A 32-bit count that wraps.
  const uint32_t ms = static_cast<uint32_t>(nanoseconds / 1000000u);
  return static_cast<int32_t>(static_cast<uint32_t>(kRealClockFirstReading) + ms);
}

int32_t RealMillisecondClock() {
  return RealClockReadingAfter(MonotonicNanoseconds() - RealClockStartNanoseconds());
}

int32_t MillisecondClock() {
  if (TBackend* backend = CurrentBackend()) return backend->Milliseconds();
  return RealMillisecondClock();
}

double RandomDoubleBetween(double min, double max) {
  double lo = std::min(min, max), hi = std::max(min, max);
  double r = lo + NextUnit() * (hi - lo);
  // Rounding may land on the upper bound; the range is half-open.
  if (r >= hi && hi > lo) r = std::nextafter(hi, lo);
  return r;
}

int32_t RandomIntBetween(int32_t min, int32_t max) {
  int64_t lo = std::min(min, max), hi = std::max(min, max);
  uint64_t span = static_cast<uint64_t>(hi - lo) + 1;  // 1 .. 2^32
  // Multiply-shift maps 64 random bits onto the span (bias below 2^-32).
  uint64_t pick = static_cast<uint64_t>((static_cast<unsigned __int128>(NextRandom64()) * span) >> 64);
  return static_cast<int32_t>(lo + static_cast<int64_t>(pick));
}

void ResetRandomGenerator() { g_randomState = kRandomStartState; }

void WriteConsoleLine(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}
