// ImageFramesCollide on the game's own 32x32 frames (a bug against the
// sword, as the bug's sword test asks), placed over a spread of offsets at
// which their boxes overlap: nanoseconds per call at each quarter turn of
// the bug, and at 45 degrees for comparison. Median of 9 rounds.
//
//   collide_bench [calls per round]
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "assets/EmbeddedAssets.h"
#include "platform/collide.h"
#include "platform/image.h"
#include "platform/stream.h"

namespace {

int64_t Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 1000000;
  for (int i = 0; i < kEmbeddedAssetCount; ++i)
    RegisterEmbeddedFile(kEmbeddedAssets[i].name, kEmbeddedAssets[i].data, kEmbeddedAssets[i].size);
  TImageRef bugs = LoadImageSheet("incbin::graphics/baddies.png", 32, 32, 0, 24);
  TImageRef sword = LoadImageSheet("incbin::graphics/sword.png", 32, 32, 0, 8);
  if (!bugs || !sword) {
    std::printf("the game's pictures did not load\n");
    return 1;
  }
  CenterImageHandle(bugs);
  CenterImageHandle(sword);

  // Offsets at which the two 32x32 boxes overlap, as the box test lets through.
  std::vector<std::pair<float, float>> offsets;
  for (int dy = -30; dy <= 30; dy += 3)
    for (int dx = -30; dx <= 30; dx += 3) offsets.emplace_back(static_cast<float>(dx), static_cast<float>(dy));

  std::printf("ImageFramesCollide, 32x32 bug frame against a 32x32 sword frame, %d calls a round:\n", calls);
  for (float rotation : {0.0f, 90.0f, 180.0f, 270.0f, 45.0f}) {
    std::vector<double> perCall;
    long hits = 0;
    for (int round = 0; round < 9; ++round) {
      const int64_t t0 = Now();
      for (int i = 0; i < calls; ++i) {
        const auto& o = offsets[static_cast<size_t>(i) % offsets.size()];
        hits += ImageFramesCollide(bugs, 100.0f, 100.0f, i % 3, rotation, 1.0f, 1.0f, sword, 100.0f + o.first,
                                   100.0f + o.second, (i / 3) % 8, 0.0f, 1.0f, 1.0f);
      }
      perCall.push_back(static_cast<double>(Now() - t0) / calls);
    }
    std::sort(perCall.begin(), perCall.end());
    std::printf("  bug turned %5.1f degrees: median %7.1f ns a call (min %7.1f), %.0f%% of calls touch\n",
                static_cast<double>(rotation), perCall[perCall.size() / 2], perCall.front(),
                100.0 * static_cast<double>(hits) / (9.0 * calls));
  }
  return 0;
}
