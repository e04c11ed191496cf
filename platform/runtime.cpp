// Runtime basics: raised errors, number text, saturating truncation and the
// program's end with its exit steps.
#include "platform/runtime.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "platform/internal.h"

namespace {

std::vector<void (*)()>& ExitSteps() {
  static std::vector<void (*)()> steps;
  return steps;
}

bool g_endProgramThrows = false;

}  // namespace

void RaiseError(const std::string& text) { throw TRuntimeError(text); }

std::string IntToText(int64_t value) { return std::to_string(value); }

int32_t TruncateToInt(double value) {
  if (std::isnan(value)) return 0;
  // Compare before converting: an out-of-range conversion is undefined.
  if (value >= 2147483648.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483649.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

void AddExitStep(void (*step)()) {
  if (step) ExitSteps().push_back(step);
}

void SetEndProgramThrows(bool throws) { g_endProgramThrows = throws; }

void ClearExitSteps() { ExitSteps().clear(); }

namespace {

void RunExitSteps() {
  // Each step runs once, most recent first; a step may itself add steps.
  auto& steps = ExitSteps();
  while (!steps.empty()) {
    void (*step)() = steps.back();
    steps.pop_back();
    step();
  }
  std::fflush(stdout);
}

}  // namespace

void EndProgram(int exitCode) {
  RunExitSteps();
  if (g_endProgramThrows) throw TProgramExit{exitCode};
  std::exit(exitCode);
}

void EndProcess(int exitCode) {
  RunExitSteps();
  std::exit(exitCode);
}
