// Runtime helpers, the fixed random sequence, the clock and the backend's
// start and end.
#include <gtest/gtest.h>

#include <time.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/backend.h"
#include "platform/modules.h"
#include "platform/runtime.h"
#include "platform/system.h"

namespace {

// Checks number conversion, text helpers, program exit, the random generator, the real clock and
// the life cycle of a backend. Much of this is process-wide state: the generator, the exit steps,
// the throw switch and the installed backend outlive a single test, so tests reset or shut down
// what they depend on before they start. The clock tests go from the pure conversion of elapsed
// nanoseconds to live readings bracketed by the system's own clock. The last test ties the parts
// together by installing a counting backend, starting the modules and ending the program.
TEST(Runtime, TruncationTowardZeroSaturates) {
  // A plain cast of NaN or of a value outside the int32_t range is undefined in C++, so these
  // inputs need fixed answers: the nearest limit, or 0 for NaN. -2147483648.9 is still in range
  // once its fraction is dropped.
  const struct {
    double in;
    int32_t out;
  } cases[] = {
      {0.0, 0}, {-0.5, 0}, {0.99999, 0}, {-895.5, -895}, {-2.9, -2}, {60.9, 60}, {32.9f, 32},
      {2147483647.9, INT32_MAX}, {2147483648.0, INT32_MAX}, {1e300, INT32_MAX},
      {-2147483648.9, INT32_MIN}, {-1e300, INT32_MIN},
      {std::numeric_limits<double>::infinity(), INT32_MAX},
      {-std::numeric_limits<double>::infinity(), INT32_MIN},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(TruncateToInt(c.in), c.out) << c.in;
}

TEST(Runtime, TextsErrorsAndCasts) {
  EXPECT_EQ(IntToText(-12), "-12");
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(1000), "1000");
  // INT64_MIN has no positive counterpart, so a conversion that negates first would overflow here.
  EXPECT_EQ(IntToText(INT64_MIN), "-9223372036854775808");
  // The second text has six characters, the last one a zero byte. A comparison that stops at the
  // zero would call the two equal.
  EXPECT_EQ(CompareText("1.0.2", std::string("1.0.2\0", 6)) != 0, true);
  try {
    RaiseError("boom");
    ADD_FAILURE();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "boom");
  }
  // Two unrelated types under one base: a cast to the wrong one gives null, as does a cast of an
  // empty reference.
  struct TA : Object {};
  struct TB : Object {};
  ObjectRef a = std::make_shared<TA>();
  EXPECT_NE(CastObject<TA>(a), nullptr);
  EXPECT_EQ(CastObject<TB>(a), nullptr);
  EXPECT_EQ(CastObject<TA>(ObjectRef()), nullptr);
}

// The exit steps reach this list through lambdas without captures, so it lives outside the test.
std::vector<int> g_steps;

TEST(Runtime, EndProgramRunsExitStepsOnceThenThrowsInTests) {
  g_steps.clear();
  SetEndProgramThrows(true);
  AddExitStep([] { g_steps.push_back(1); });
  AddExitStep([] { g_steps.push_back(2); });
  try {
    EndProgram(3);
    ADD_FAILURE() << "EndProgram returned";
  } catch (const TProgramExit& e) {
    EXPECT_EQ(e.exitCode, 3);
  }
  EXPECT_EQ(g_steps, (std::vector<int>{2, 1})) << "most recent first";
  // The second call still ends the program by throwing, but finds no steps left to run.
  EXPECT_THROW(EndProgram(), TProgramExit);
  EXPECT_EQ(g_steps.size(), 2u) << "steps run once";
  SetEndProgramThrows(false);
}

TEST(Random, SameSequenceEveryRunBoundsInEitherOrder) {
  ResetRandomGenerator();
  std::vector<double> first;
  for (int i = 0; i < 50; ++i) first.push_back(RandomDoubleBetween(150, 0));
  ResetRandomGenerator();
  // Exact equality is intended: the same state must give the same bits, not merely close values.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(RandomDoubleBetween(150, 0), first[i]);

  const struct {
    int32_t a, b;
  } ranges[] = {{7, 1}, {1, 7}, {-3, 3}, {5, 5}, {INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MAX - 1}};
  for (const auto& r : ranges) {
    int32_t lo = std::min(r.a, r.b), hi = std::max(r.a, r.b);
    bool sawLo = false, sawHi = false;
    for (int i = 0; i < 4000; ++i) {
      int32_t v = RandomIntBetween(r.a, r.b);
      ASSERT_GE(v, lo);
      ASSERT_LE(v, hi);
      sawLo |= v == lo;
      sawHi |= v == hi;
    }
    // Widened first, because INT32_MAX - INT32_MIN does not fit in 32 bits. Only narrow ranges can
    // be expected to hit both ends within 4000 draws.
    if (static_cast<int64_t>(hi) - lo < 100) {
      EXPECT_TRUE(sawLo && sawHi) << "both ends are included: " << r.a << ".." << r.b;
    }
  }
  double minSeen = 1e9, maxSeen = -1e9;
  for (int i = 0; i < 20000; ++i) {
    double v = RandomDoubleBetween(150, 0);
    ASSERT_GE(v, 0.0);
    ASSERT_LT(v, 150.0);
    minSeen = std::min(minSeen, v);
    maxSeen = std::max(maxSeen, v);
  }
  EXPECT_LT(minSeen, 1.0);
  EXPECT_GT(maxSeen, 149.0);
  EXPECT_EQ(RandomDoubleBetween(2.5, 2.5), 2.5);
  // 1 in 75 for a draw below 2.0 out of [0, 150): roughly 267 of 20000.
  int low = 0;
  for (int i = 0; i < 20000; ++i) low += RandomDoubleBetween(150, 0) < 2.0;
  // For independent even draws the standard deviation is about 16, so both limits lie more than
  // five deviations from 267. They catch a skewed generator, not ordinary scatter.
  EXPECT_GT(low, 180);
  EXPECT_LT(low, 360);
}

// Reads the clock that the platform's start time is compared with, in the same unit, so the two
// can be subtracted.
uint64_t MonotonicNow() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

TEST(RealClock, CountsWholeMillisecondsFromItsFirstReadingAndWraps) {
  const struct {
    uint64_t nanoseconds;
    int32_t reading;
  } cases[] = {
      {0, kRealClockFirstReading},
      {999999, kRealClockFirstReading},
      {1000000, kRealClockFirstReading + 1},
      {1999999, kRealClockFirstReading + 1},
      {uint64_t{3600000} * 1000000, kRealClockFirstReading + 3600000},
      // Positive for the first 24 days of a run, then the count wraps.
      {uint64_t{INT32_MAX - kRealClockFirstReading} * 1000000, INT32_MAX},
      {uint64_t{INT32_MAX - kRealClockFirstReading + 1} * 1000000, INT32_MIN},
      {uint64_t{4294967296} * 1000000, kRealClockFirstReading},
  };
  // Part milliseconds are dropped: 999999 ns still gives the first reading. After 2^32 ms the
  // 32-bit count has gone full circle and gives it again.
  for (const auto& c : cases) EXPECT_EQ(RealClockReadingAfter(c.nanoseconds), c.reading) << c.nanoseconds;
  // Above 1000 from the start: a first frame closes its FPS window, a bug's
  // heading timer and every hurt window start out expired.
  EXPECT_GT(kRealClockFirstReading, 1000);
  // A float holds every reading of the first 4.6 hours exactly.
  const int32_t later = RealClockReadingAfter(uint64_t{16560000} * 1000000);
  // A float represents every integer up to 2^24 = 16777216. That leaves 217216 for the first
  // reading on top of these 16560000 ms.
  EXPECT_EQ(static_cast<int32_t>(static_cast<float>(later)), later);
}

TEST(RealClock, FollowsTheSystemsMonotonicTimeFromTheProgramsStart) {
  // Removes any backend an earlier test left installed, since MillisecondClock would follow that
  // one instead.
  ShutdownPlatform();
  const uint64_t start = RealClockStartNanoseconds();
  EXPECT_LE(start, MonotonicNow());
  EXPECT_EQ(RealClockStartNanoseconds(), start) << "the start is taken once";
  // Each reading lies between the whole milliseconds elapsed just before and
  // just after it was taken; without a backend MillisecondClock is this clock.
  int32_t previous = INT32_MIN;
  const uint64_t firstSample = MonotonicNow();
  for (int i = 0; i < 2000; ++i) {
    const uint64_t before = MonotonicNow();
    const int32_t reading = (i % 2) ? MillisecondClock() : RealMillisecondClock();
    const uint64_t after = MonotonicNow();
    // The start was taken before this sample, so the unsigned difference cannot wrap.
    ASSERT_GE(reading, RealClockReadingAfter(before - start)) << i;
    ASSERT_LE(reading, RealClockReadingAfter(after - start)) << i;
    ASSERT_GE(reading, previous) << "monotonic";
    previous = reading;
    if (i % 100 == 99) {
      timespec pause{0, 1000000};
      nanosleep(&pause, nullptr);
    }
  }
  // It moved on with the system's time (at least 20 pauses of 1 ms).
  EXPECT_GE(previous - RealClockReadingAfter(firstSample - start), 19);
}

// Gives the clock test a settable time and counts audio opens and closes; display and audio both
// refuse to open. The counters are pointers to the test's own variables, so they can be read after
// the backend is shut down. They must be set before the modules start, because the audio calls
// write through them.
class TClockOnlyBackend : public TBackend {
 public:
  std::string Name() const override { return "clock"; }
  int32_t Milliseconds() override { return now; }
  bool OpenDisplay(int, int, int, int, int, const std::string&, std::string* error) override {
    *error = "none here";
    return false;
  }
  void CloseDisplay() override {}
  void Present(int) override {}
  void PumpEvents() override {}
  void Clear(uint8_t, uint8_t, uint8_t) override {}
  void FillRect(const TDrawState&, float, float, float, float) override {}
  void DrawLine(const TDrawState&, float, float, float, float, int) override {}
  void DrawImage(const TDrawState&, const TImage&, int, float, float) override {}
  void DrawText(const TDrawState&, const std::string&, float, float) override {}
  void SetPointerVisible(bool) override {}
  uint64_t Generation() const override { return 0; }
  bool OpenAudio(TMixer*) override {
    ++*audioOpens;
    return false;
  }
  void CloseAudio() override { ++*audioCloses; }
  void LockAudio() override {}
  void UnlockAudio() override {}
  void ShowNotice(const std::string&, const std::string&, int) override {}
  int32_t now = 0;
  int* audioOpens = nullptr;
  int* audioCloses = nullptr;
};

TEST(Backend, ClockFollowsTheBackendAndModulesStartAndStop) {
  ShutdownPlatform();
  EXPECT_EQ(CurrentBackend(), nullptr);
  int32_t a = MillisecondClock(), b = MillisecondClock();
  // Widened before subtracting, so that a count that wraps between the readings cannot overflow.
  EXPECT_GE(static_cast<int64_t>(b) - a, 0) << "the system clock does not run backward";

  int opens = 0, closes = 0;
  auto backend = std::make_unique<TClockOnlyBackend>();
  backend->now = -123;
  backend->audioOpens = &opens;
  backend->audioCloses = &closes;
  // Ownership moves to the platform below; this pointer is kept only to compare identity.
  TClockOnlyBackend* raw = backend.get();
  InstallBackend(std::move(backend));
  EXPECT_EQ(CurrentBackend(), raw);
  EXPECT_EQ(MillisecondClock(), -123);

  ResetRandomGenerator();
  const double fresh = RandomDoubleBetween(0, 1);
  // Moves the generator past its first value, so the check below can pass only if starting the
  // modules resets it.
  RandomIntBetween(0, 100);
  StartPlatformModules();
  EXPECT_EQ(RandomDoubleBetween(0, 1), fresh) << "modules start the generator in its fixed state";
  // The start opens the audio device, whether or not the program plays a
  // sound; the exit step shuts it down, once.
  EXPECT_EQ(opens, 1);
  SetEndProgramThrows(true);
  EXPECT_THROW(EndProgram(0), TProgramExit);
  // The close is counted although OpenAudio returned false. The shutdown that follows must not
  // close a second time.
  EXPECT_EQ(closes, 1);
  ShutdownPlatform();
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(CurrentBackend(), nullptr);
}

}  // namespace
