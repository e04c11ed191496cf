// A game-like frame through the real OpenGL backend: 700 frames from one
// 32x32 tile sheet in two layers, 30 sprites from five other sheets between
// them (turned and blinking like the bugs, spits and sword), the life meter
// and two lines of text, all with alpha blending. Reports per frame:
//   submit      CPU time of the calling thread from the clear to the last
//               batch handed to the driver
//   whole       wall time from the clear until the driver has finished
//   draw calls  and the same frame drawn one call per shape.
// Needs a display: run it under Xvfb, e.g.
//   tests/backend/with_xvfb.sh build/bench/gl_frame_bench [frames]
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/image.h"
#include "platform/modules.h"
#include "platform/runtime.h"
#include "platform/sdl/SdlBackend.h"

namespace {

double ThreadCpuMs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double WallMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A sheet of cells x cells-high frames with some transparent pixels.
TImageRef Sheet(int cell, int columns, int rows, int seed) {
  const int w = cell * columns, h = cell * rows;
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = static_cast<uint8_t>(x * 7 + seed * 40);
      p[1] = static_cast<uint8_t>(y * 5 + seed * 20);
      p[2] = static_cast<uint8_t>((x ^ y) * 3);
      p[3] = ((x + y + seed) % 11 == 0) ? 0 : 255;
    }
  }
  return CutImageSheet(*MakeImageFromRGBA(w, h, rgba), cell, cell, 0, columns * rows);
}

struct TScene {
  TImageRef tiles = Sheet(32, 10, 13, 0);
  TImageRef avatar = Sheet(32, 4, 8, 1);
  TImageRef bugs = Sheet(32, 3, 8, 2);
  TImageRef spit = Sheet(16, 8, 1, 3);
  TImageRef sword = Sheet(32, 4, 2, 4);
  TImageRef life = Sheet(16, 3, 1, 5);
  TScene() {
    CenterImageHandle(bugs);
    CenterImageHandle(spit);
    CenterImageHandle(sword);
  }

  void Draw(int frame) {
    SetBlendMode(kAlphaBlend);
    const float ox = -static_cast<float>(frame % 32), oy = -static_cast<float>((frame / 2) % 32);
    // Layer 0: 21 x 16 visible tiles, 14 left out.
    for (int i = 0; i < 350; ++i) {
      DrawImageFrame(tiles, ox + (i % 21) * 32, oy + (i / 21) * 32, (i * 7 + frame) % 130);
    }
    // 17 spits, 6 bugs (turned, blinking), the avatar and its sword.
    for (int i = 0; i < 17; ++i) {
      SetDrawRotation(static_cast<float>((i * 45) % 360));
      DrawImageFrame(spit, 100.0f + i * 37, 200.0f + (i % 4) * 20, (frame + i) % 8);
    }
    SetDrawRotation(0);
    for (int i = 0; i < 6; ++i) {
      SetDrawAlpha(0.3f + 0.1f * static_cast<float>((frame + i) % 8));
      SetDrawRotation(static_cast<float>(((frame / 30 + i) % 8) * 45));
      DrawImageFrame(bugs, 80.0f + i * 90, 120.0f + (i % 3) * 70, (frame / 8 + i) % 24);
      SetDrawRotation(0);
      SetDrawAlpha(1);
    }
    DrawImageFrame(avatar, 320, 240, (frame / 8) % 32);
    SetDrawRotation(90);
    DrawImageFrame(sword, 352, 256, (frame / 3) % 8);
    SetDrawRotation(0);
    // Layer 1: 350 more tiles.
    for (int i = 0; i < 350; ++i) {
      DrawImageFrame(tiles, ox + (i % 21) * 32, oy + (i / 21) * 32, (i * 11 + 3) % 130);
    }
    // The life meter (5 containers) and the two lines of text.
    for (int i = 0; i < 5; ++i) DrawImageFrame(life, 10.0f + i * 16, 10, i < 3 ? 0 : 2);
    DrawTextAt("Tile Value: 0", 10, 30);
    DrawTextAt("FPS: 60", 100, 10);
  }
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}
double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[std::min(v.size() - 1, static_cast<size_t>(p * v.size()))];
}

struct TResult {
  double submit, ours, driver, whole, present, wholeP90;
  int drawCalls, quads;
};

TResult Run(TScene& scene, bool batching, int frames) {
  SdlSetBatching(batching);
  SdlSetDriverTiming(true);
  std::vector<double> submit, ours, driver, whole, present;
  TSdlFrameStats stats;
  for (int f = -30; f < frames; ++f) {
    SdlTakeFrameStats();
    const double w0 = WallMs(), c0 = ThreadCpuMs();
    ClearScreen();
    scene.Draw(f < 0 ? 0 : f);
    SdlFlushDrawing();
    const double c1 = ThreadCpuMs();
    SdlFinishDrawing();
    const double w1 = WallMs();
    stats = SdlTakeFrameStats();
    CurrentBackend()->Present(0);  // shown, not paced
    const double w2 = WallMs();
    if (f < 0) continue;
    submit.push_back(c1 - c0);
    driver.push_back(stats.driverCpuMs);
    ours.push_back(c1 - c0 - stats.driverCpuMs);
    whole.push_back(w1 - w0);
    present.push_back(w2 - w1);
  }
  return {Median(submit), Median(ours), Median(driver), Median(whole), Median(present), Percentile(whole, 0.9),
          stats.drawCalls, stats.quads};
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 600;
  InstallBackend(CreateSdlBackend());
  ApplicationTitle = "Velmora frame bench";
  OpenGraphicsMode(640, 480, 0, 60, 0);  // ends the program with a line if there is no display
  TScene scene;
  const TResult batched = Run(scene, true, frames);
  const TResult single = Run(scene, false, frames);
  const TResult again = Run(scene, true, frames);
  std::printf("game-like frame: 700 tiles from one 32x32 sheet, 30 sprites from 5 sheets, 2 text lines\n");
  std::printf("(%d frames each, medians; llvmpipe under Xvfb)\n\n", frames);
  std::printf("%-20s %9s %9s %9s %9s %9s %9s %6s %6s\n", "", "submit", "our code", "in driver", "whole",
              "whole p90", "present", "calls", "quads");
  auto row = [](const char* name, const TResult& r) {
    std::printf("%-20s %9.3f %9.3f %9.3f %9.3f %9.3f %9.3f %6d %6d\n", name, r.submit, r.ours, r.driver, r.whole,
                r.wholeP90, r.present, r.drawCalls, r.quads);
  };
  row("batched", batched);
  row("one call per shape", single);
  row("batched (again)", again);
  std::printf("\n(ms) submit: CPU time of the calling thread from the clear to the last batch handed over,\n");
  std::printf("split into our code and the time inside the draw calls (llvmpipe shades and bins vertices\n");
  std::printf("on the calling thread); whole: wall time until the driver has finished the frame;\n");
  std::printf("present: the swap that follows (not paced)\n");
  std::printf("batching: %.1fx less submit time, %.1fx less whole-frame time\n",
              single.submit / std::min(batched.submit, again.submit),
              single.whole / std::min(batched.whole, again.whole));
  ShutdownPlatform();
  return 0;
}
