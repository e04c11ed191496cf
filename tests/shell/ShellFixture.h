// Shared fixture of the shell's tests: a fresh test backend, empty embedded
// file registry and program-start globals for every test, plus helpers that
// turn recorded calls into readable lines and split them into frames.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "globals/GameGlobals.h"
#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/headless/test_backend.h"
#include "platform/stream.h"

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tb = InstallTestBackend();
    SetEndProgramThrows(true);
    ClearEmbeddedFiles();
    ResetGameGlobals();
    ApplicationTitle = "";
    // Whole milliseconds since system start: well past the first second.
    tb->clock = 100000;
  }
  void TearDown() override {
    ResetGameGlobals();
    ClearEmbeddedFiles();
    ShutdownPlatform();
  }

  TTestBackend* tb = nullptr;
};

// Thrown from a script that ran out of frames, so a loop that never ends
// fails the test instead of hanging it.
struct TScriptOverrun {
  int frames;
};

inline std::string Num(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

inline std::string Rgb(const TDrawState& s) {
  return "rgb " + std::to_string(s.red) + "," + std::to_string(s.green) + "," + std::to_string(s.blue);
}

// One line per recorded call, with the drawing state that matters for it.
inline std::string Describe(const TRecordedCall& c) {
  switch (c.kind) {
    case TRecordedCall::kOpen:
      return "open " + Num(c.width) + "x" + Num(c.height) + " depth " + std::to_string(c.depth);
    case TRecordedCall::kClose:
      return "close";
    case TRecordedCall::kPresent:
      return "present " + std::to_string(c.sync);
    case TRecordedCall::kClear:
      return "clear " + std::to_string(c.clearRed) + "," + std::to_string(c.clearGreen) + "," +
             std::to_string(c.clearBlue);
    case TRecordedCall::kFillRect:
      return "rect " + Num(c.x) + "," + Num(c.y) + " " + Num(c.width) + "x" + Num(c.height) + " " + Rgb(c.state);
    case TRecordedCall::kLine:
      return "line " + Num(c.x) + "," + Num(c.y) + "-" + Num(c.endX) + "," + Num(c.endY) + " last " +
             std::to_string(c.lastPixel) + " " + Rgb(c.state);
    case TRecordedCall::kImage:
      return "image " + c.text + " frame " + std::to_string(c.frame) + " at " + Num(c.x) + "," + Num(c.y);
    case TRecordedCall::kText:
      return "text '" + c.text + "' " + Num(c.x) + "," + Num(c.y) + " " + Rgb(c.state);
    case TRecordedCall::kSound:
      return "sound " + c.text;
    case TRecordedCall::kNotice:
      return "notice " + c.text;
    case TRecordedCall::kPointer:
      return std::string("pointer ") + (c.visible ? "shown" : "hidden");
  }
  return "?";
}

inline std::vector<std::string> DescribeAll(const std::vector<TRecordedCall>& calls) {
  std::vector<std::string> out;
  for (const auto& c : calls) out.push_back(Describe(c));
  return out;
}

// Calls split at each present: frame i holds everything after the previous
// present up to and including its own present. What follows the last
// present is left out.
inline std::vector<std::vector<TRecordedCall>> SplitFrames(const std::vector<TRecordedCall>& calls) {
  std::vector<std::vector<TRecordedCall>> frames;
  std::vector<TRecordedCall> current;
  for (const auto& c : calls) {
    current.push_back(c);
    if (c.kind == TRecordedCall::kPresent) {
      frames.push_back(current);
      current.clear();
    }
  }
  return frames;
}

inline std::vector<TRecordedCall> OfKind(const std::vector<TRecordedCall>& calls, TRecordedCall::Kind kind) {
  std::vector<TRecordedCall> out;
  for (const auto& c : calls) {
    if (c.kind == kind) out.push_back(c);
  }
  return out;
}
