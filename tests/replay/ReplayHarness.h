// Runs the whole program (ProgramMain, as the executable does) on the test
// backend with a manual 60 Hz clock: the start screen's "Windowed" is
// clicked, then a key source is asked for the keys of every game frame,
// and after the last frame Escape ends the game. Every recorded call and
// every sound is folded into one 64-bit hash as it happens, so a run of
// thousands of frames keeps no record in memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "assets/EmbeddedAssets.h"
#include "globals/GameGlobals.h"
#include "globals/TDelta.h"
#include "platform/backend.h"
#include "platform/headless/test_backend.h"
#include "platform/input.h"
#include "platform/runtime.h"
#include "platform/stream.h"
#include "shell/ProgramMain.h"
#include "tests/support/CallDigest.h"

namespace replay {

// Keys held in a frame, as bits.
enum : uint8_t {
  kKeyUp = 1,
  kKeyDown = 2,
  kKeyLeft = 4,
  kKeyRight = 8,
  kKeySpace = 16,
  kKeyCtrl = 32,  // left Ctrl: run
  kKeyAlt = 64,   // left Alt: probe map-change tiles
};

// 64-bit FNV-1a.
class THash {
 public:
  void Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
      value_ ^= p[i];
      value_ *= 0x100000001b3ull;
    }
  }
  void Int(int64_t v) { Bytes(&v, sizeof v); }
  // The bit pattern, so -0.0 and 0.0 or two nearby values never meet.
  void Float(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    Int(bits);
  }
  void Text(const std::string& s) {
    Int(static_cast<int64_t>(s.size()));
    Bytes(s.data(), s.size());
  }
  uint64_t Value() const { return value_; }

 private:
  uint64_t value_ = 0xcbf29ce484222325ull;
};

inline void HashCall(THash& h, const TRecordedCall& c) {
  h.Int(c.kind);
  h.Int(c.state.red);
  h.Int(c.state.green);
  h.Int(c.state.blue);
  h.Float(c.state.alpha);
  h.Int(c.state.blend);
  h.Float(c.state.rotation);
  h.Float(c.x);
  h.Float(c.y);
  const TCallDigestFields d = CallDigestFields(c);
  h.Float(d.pairA);
  h.Float(d.pairB);
  h.Int(d.number);
  h.Float(c.handleX);
  h.Float(c.handleY);
  h.Text(c.text);  // text, image source, sound or notice
  h.Int(c.clearRed);
  h.Int(c.clearGreen);
  h.Int(c.clearBlue);
}

// What a run left behind.
struct TReplayResult {
  uint64_t hash = 0;
  int exitCode = -1;
  int gameFrames = 0;  // frames presented on the game display
  int calls = 0;       // recorded calls hashed
  int swishes = 0, hits = 0, deaths = 0, spits = 0, music = 0;
  int minLifeFrames = 0;  // frames in which the meter showed less than full
  float lifeAtEnd = 0.0f;  // the avatar's life after the last frame
  int bugsAtEnd = 0;
  std::string output;  // standard output of the run
};

// Keys of game frame n, asked for n from 2 before that frame runs (the
// first frame runs with none held).
using TKeySource = std::function<uint8_t(int frame)>;
// Called after each game frame (from 1) with the world as that frame left it.
using TFrameWatch = std::function<void(int frame)>;

inline void ApplyKeys(TTestBackend& b, uint8_t keys) {
  b.SetKey(vk::kUp, (keys & kKeyUp) != 0);
  b.SetKey(vk::kDown, (keys & kKeyDown) != 0);
  b.SetKey(vk::kLeft, (keys & kKeyLeft) != 0);
  b.SetKey(vk::kRight, (keys & kKeyRight) != 0);
  b.SetKey(vk::kSpace, (keys & kKeySpace) != 0);
  b.SetKey(vk::kLeftCtrl, (keys & kKeyCtrl) != 0);
  b.SetKey(vk::kLeftAlt, (keys & kKeyAlt) != 0);
}

// Thrown when the program keeps running past the script.
struct TReplayOverrun {};

// Runs the program for `frames` game frames; the platform and the game's
// globals are fresh at the start and left for the caller to inspect.
inline TReplayResult RunReplay(int frames, const TKeySource& keys, const TFrameWatch& watch = nullptr) {
  TReplayResult result;
  ShutdownPlatform();
  ClearEmbeddedFiles();
  ResetGameGlobals();
  TDelta::Reset();
  ApplicationTitle = "";
  TTestBackend* tb = InstallTestBackend();
  SetEndProgramThrows(true);
  // Well past system start, as a real clock would read.
  tb->clock = 3600000;
  tb->cadenceHertz = 60;

  THash hash;
  auto fold = [&](TTestBackend& b) {
    for (const auto& c : b.calls) {
      HashCall(hash, c);
      ++result.calls;
      if (c.kind == TRecordedCall::kSound) {
        if (c.text == "incbin::sounds/swordswish.wav") ++result.swishes;
        if (c.text == "incbin::sounds/poof.wav") ++result.hits;
        if (c.text == "incbin::sounds/bugdeath.wav") ++result.deaths;
        if (c.text == "incbin::sounds/spit.wav") ++result.spits;
        if (c.text == "incbin::sounds/background.ogg") ++result.music;
      }
    }
    b.ClearRecord();
  };

  int startFrames = 0;
  tb->onPresent = [&](TTestBackend& b, int) {
    if (b.displayWidth != 640) {
      fold(b);
      if (++startFrames == 1) {
        b.SetPointer(60, 66);
        b.Click(1);
      }
      if (startFrames > 10) throw TReplayOverrun{};
      return;
    }
    // A frame ends at its present: everything drawn and played in it is in.
    bool lowLife = false;
    for (const auto& c : b.calls) {
      if (c.kind == TRecordedCall::kImage && c.text == "incbin::graphics/life_meter.png" && c.frame != 2) lowLife = true;
    }
    if (lowLife) ++result.minLifeFrames;
    fold(b);
    ++result.gameFrames;
    if (watch) watch(result.gameFrames);
    if (result.gameFrames > frames + 2) throw TReplayOverrun{};
    if (result.gameFrames < frames) {
      ApplyKeys(b, keys(result.gameFrames + 1));
    } else if (result.gameFrames == frames) {
      ApplyKeys(b, 0);
      b.PressKey(vk::kEscape);
    }
  };
  testing::internal::CaptureStdout();
  try {
    ProgramMain();
  } catch (const TProgramExit& e) {
    result.exitCode = e.exitCode;
  } catch (...) {
    result.output = testing::internal::GetCapturedStdout();
    throw;
  }
  result.output = testing::internal::GetCapturedStdout();
  fold(*tb);
  hash.Text(result.output);
  result.hash = hash.Value();
  return result;
}

}  // namespace replay
