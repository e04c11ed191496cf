// Reading the game's embedded map: median wall time of TWDFReader::ReadWDF,
// and the heap the read level holds afterwards (bytes per tile), taken from
// the allocator's own totals.
//
// Two timings: "first touch" gives the heap back to the system before every
// read, so each read pays for faulting its memory in, as the game's one read
// at start-up does; "warm heap" keeps freed memory for reuse, the usual
// steady state of a benchmark loop.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "assets/EmbeddedAssets.h"
#include "level/TWDFReader.h"
#include "platform/stream.h"

namespace {

const char* const kMapPath = "incbin::maps/dovi.wdf";

// Bytes in use on the heap, small blocks and mapped ones alike.
int64_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<int64_t>(info.uordblks + info.hblkhd);
}

struct Timing {
  double readMs, releaseMs;
};

Timing Median(std::vector<Timing> runs) {
  auto pick = [&runs](double Timing::*field) {
    std::vector<double> v;
    for (const Timing& t : runs) v.push_back(t.*field);
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  return {pick(&Timing::readMs), pick(&Timing::releaseMs)};
}

std::vector<Timing> TimeReads(int runs, bool trimFirst) {
  std::vector<Timing> timings;
  timings.reserve(static_cast<size_t>(runs));
  for (int i = 0; i < runs; ++i) {
    if (trimFirst) malloc_trim(0);
    const auto t0 = std::chrono::steady_clock::now();
    auto resp = TWDFReader::ReadWDF(kMapPath);
    const auto t1 = std::chrono::steady_clock::now();
    resp.reset();
    const auto t2 = std::chrono::steady_clock::now();
    timings.push_back({std::chrono::duration<double, std::milli>(t1 - t0).count(),
                       std::chrono::duration<double, std::milli>(t2 - t1).count()});
  }
  return timings;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 101;
  for (int i = 0; i < kEmbeddedAssetCount; ++i) {
    RegisterEmbeddedFile(kEmbeddedAssets[i].name, kEmbeddedAssets[i].data, kEmbeddedAssets[i].size);
  }

  // Memory held by one read level (the bank is gone once ReadWDF returns).
  const int64_t heapBefore = HeapInUse();
  auto held = TWDFReader::ReadWDF(kMapPath);
  const int64_t heldBytes = HeapInUse() - heapBefore;
  if (held->GetReadError() != 0 || !held->GetVOLevel()) {
    std::printf("the embedded map did not read\n");
    return 1;
  }
  const int tiles = held->GetVOLevel()->GetTileCount();
  held.reset();

  const Timing cold = Median(TimeReads(runs, true));
  // Keep freed memory in the heap from here on.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  const Timing warm = Median(TimeReads(runs, false));

  std::printf("level_read: %s, %d tiles, %d runs each, medians\n", kMapPath, tiles, runs);
  std::printf("  ReadWDF, first touch  %.3f ms   (release %.3f ms)\n", cold.readMs, cold.releaseMs);
  std::printf("  ReadWDF, warm heap    %.3f ms   (release %.3f ms)\n", warm.readMs, warm.releaseMs);
  std::printf("  the level holds %lld bytes of heap: %.1f bytes per tile\n", static_cast<long long>(heldBytes),
              static_cast<double>(heldBytes) / tiles);
  return 0;
}
