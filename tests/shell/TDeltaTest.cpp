// The frame timer on the manual clock: time steps, the factor, FPS windows
// strictly longer than a second, and the clock's wrap.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "globals/TDelta.h"
#include "tests/shell/ShellFixture.h"

namespace {

// Steps TDelta through scripted clock readings and compares the time step and frame rate it
// reports with values worked out by hand. Start sets the reading the next step is measured from;
// Update measures that step, counts one frame and publishes the count once the window has run long
// enough. The clock must be set before either call. Expected steps are whole milliseconds times
// this factor, which is 0.001f widened to double.
constexpr double kMsFactor = 0.0010000000474974513;

class TDeltaTest : public ShellTest {};

struct TStep {
  enum Op { kStart, kUpdate } op;
  // Absolute reading in milliseconds, signed, so it may be negative after a wrap.
  int32_t clock;
  double time;  // TDelta::Time() afterwards
  int32_t fps;  // TDelta::FPS() afterwards
};

// The steps of a case share one timer state, so each expectation depends on those before it.
struct TTimerCase {
  const char* name;
  std::vector<TStep> steps;
};

TEST_F(TDeltaTest, StepsAndWindows) {
  // After Reset the first window counts from clock 0, so an Update at 5250 closes it with 1 frame,
  // while one at 800 leaves FPS at 0. Start is not counted: in the second case 6001 lies 1001 ms
  // after the closing at 5000, and the updates at 5400 and 6001 give 2.
  const TTimerCase cases[] = {
      {"a 250 ms step, the first Update closing a window at once",
       {{TStep::kStart, 5000, 0.0, 0}, {TStep::kUpdate, 5250, 250 * kMsFactor, 1}}},
      {"Start moves only the reference reading",
       {{TStep::kUpdate, 5000, 5000 * kMsFactor, 1},
        {TStep::kUpdate, 5400, 400 * kMsFactor, 1},
        {TStep::kStart, 5900, 400 * kMsFactor, 1},
        {TStep::kUpdate, 6001, 101 * kMsFactor, 2}}},
      {"two updates in one millisecond: a zero step that still counts",
       {{TStep::kStart, 5000, 0.0, 0},
        {TStep::kUpdate, 5000, 0.0, 1},
        {TStep::kUpdate, 5000, 0.0, 1},
        {TStep::kUpdate, 6001, 1001 * kMsFactor, 2}}},
      {"a frame exactly 1000 ms after a closing leaves the window open",
       {{TStep::kStart, 5000, 0.0, 0},
        {TStep::kUpdate, 5000, 0.0, 1},
        {TStep::kUpdate, 6000, 1000 * kMsFactor, 1},
        {TStep::kUpdate, 6001, 1 * kMsFactor, 2},
        {TStep::kUpdate, 7001, 1000 * kMsFactor, 2},
        {TStep::kUpdate, 7002, 1 * kMsFactor, 2}}},
      {"no clamp: a long stall is a long step",
       {{TStep::kStart, 5000, 0.0, 0}, {TStep::kUpdate, 65000, 60000 * kMsFactor, 1}}},
      {"a reading within the first second closes nothing",
       {{TStep::kStart, 200, 0.0, 0}, {TStep::kUpdate, 800, 600 * kMsFactor, 0},
        {TStep::kUpdate, 1001, 201 * kMsFactor, 2}}},
      {"the clock wrapping from its top to its bottom between two frames",
       {{TStep::kStart, INT32_MAX - 5, 0.0, 0},
        {TStep::kUpdate, INT32_MAX - 4, 1 * kMsFactor, 1},
        {TStep::kUpdate, INT32_MIN + 5, 10 * kMsFactor, 1},
        {TStep::kUpdate, INT32_MIN + 996, 991 * kMsFactor, 2},
        {TStep::kUpdate, INT32_MIN + 997, 1 * kMsFactor, 2}}},
      {"a clock already in its negative half closes the first window at once",
       {{TStep::kStart, -2000000000, 0.0, 0}, {TStep::kUpdate, -1999999983, 17 * kMsFactor, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once for the whole table, so the previous case's window and count must be cleared
    // here.
    TDelta::Reset();
    EXPECT_EQ(TDelta::FPS(), 0);
    EXPECT_EQ(TDelta::Time(), 0.0);
    int i = 0;
    for (const TStep& s : c.steps) {
      SCOPED_TRACE("step " + std::to_string(i++) + " at clock " + std::to_string(s.clock));
      tb->clock = s.clock;
      EXPECT_EQ(s.op == TStep::kStart ? TDelta::Start() : TDelta::Update(), 0);
      EXPECT_DOUBLE_EQ(TDelta::Time(), s.time);
      EXPECT_EQ(TDelta::FPS(), s.fps);
    }
  }
}

TEST_F(TDeltaTest, FactorIsTheSinglePrecisionThousandth) {
  tb->clock = 5000;
  TDelta::Start();
  tb->clock = 5250;
  TDelta::Update();
  EXPECT_EQ(TDelta::Time(), 250.0 * kMsFactor);
  EXPECT_NEAR(TDelta::Time(), 0.25000001187, 1e-11);
  // A double-precision 0.001 would give exactly 0.25 here, and so would a result rounded to float.
  EXPECT_GT(TDelta::Time(), 0.25);
}

// At 60 frames a second a window spans 61 frames when the 60th frame after a
// closing lies exactly 1000 ms after it, and 60 when it comes any later.
TEST_F(TDeltaTest, FpsAtSixtyFramesASecond) {
  struct TCadence {
    const char* name;
    // A plain function pointer suffices because the lambdas capture nothing.
    int32_t (*offset)(int n);  // clock of frame n after the closing frame, relative to it
    int32_t fpsAfter60;
    int32_t fpsAfter61;
  };
  const TCadence cadences[] = {
      {"exact 60 Hz: frame 60 at +1000 ms",
       [](int n) { return static_cast<int32_t>(std::lround(n * 1000.0 / 60)); }, 1, 61},
      {"frame 60 one millisecond late, at +1001 ms",
       [](int n) { return n == 60 ? 1001 : static_cast<int32_t>(std::lround(n * 1000.0 / 60)); }, 60, 60},
  };
  for (const auto& c : cadences) {
    SCOPED_TRACE(c.name);
    TDelta::Reset();
    const int32_t t0 = 50000;
    tb->clock = t0;
    TDelta::Start();
    // Closes the window opened at clock 0, so the next one starts exactly at t0 with no frames
    // counted.
    TDelta::Update();
    ASSERT_EQ(TDelta::FPS(), 1);
    for (int n = 1; n <= 61; ++n) {
      tb->clock = t0 + c.offset(n);
      TDelta::Update();
      // With exact cadence, frame 61 at +1017 ms closes the window with 61; when frame 60 closes
      // it at +1001, frame 61 is only 16 ms into the next, so 60 stays.
      const int32_t expected = n < 60 ? 1 : n == 60 ? c.fpsAfter60 : c.fpsAfter61;
      ASSERT_EQ(TDelta::FPS(), expected) << "frame " << n << " at +" << c.offset(n) << " ms";
    }
  }
}

}  // namespace
