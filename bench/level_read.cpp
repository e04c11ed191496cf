// Reading the game's embedded map: median wall time of TWDFReader::ReadWDF,
// and the heap the read level holds afterwards (bytes per tile), counted by
// replacing the global allocation functions of this program.
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "assets/EmbeddedAssets.h"
#include "level/TWDFReader.h"
#include "platform/stream.h"

namespace {
std::atomic<int64_t> gLiveBytes{0};
std::atomic<int64_t> gAllocations{0};
}  // namespace

void* operator new(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  gLiveBytes += static_cast<int64_t>(malloc_usable_size(p));
  ++gAllocations;
  return p;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  gLiveBytes -= static_cast<int64_t>(malloc_usable_size(p));
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 101;
  for (int i = 0; i < kEmbeddedAssetCount; ++i) {
    RegisterEmbeddedFile(kEmbeddedAssets[i].name, kEmbeddedAssets[i].data, kEmbeddedAssets[i].size);
  }
  const char* path = "incbin::maps/dovi.wdf";

  // Memory held by one read level (the bank is gone once ReadWDF returns).
  const int64_t liveBefore = gLiveBytes;
  const int64_t allocsBefore = gAllocations;
  auto held = TWDFReader::ReadWDF(path);
  const int64_t liveAfter = gLiveBytes;
  const int64_t allocs = gAllocations - allocsBefore;
  if (held->GetReadError() != 0 || !held->GetVOLevel()) {
    std::printf("the embedded map did not read\n");
    return 1;
  }
  const int tiles = held->GetVOLevel()->GetTileCount();
  held.reset();

  std::vector<double> readMs;
  std::vector<double> releaseMs;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    auto resp = TWDFReader::ReadWDF(path);
    const auto t1 = std::chrono::steady_clock::now();
    resp.reset();
    const auto t2 = std::chrono::steady_clock::now();
    readMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    releaseMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  auto minimum = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };

  const int64_t heldBytes = liveAfter - liveBefore;
  std::printf("level_read: %s, %d tiles, %d runs\n", path, tiles, runs);
  std::printf("  ReadWDF     median %.3f ms  (min %.3f ms)\n", median(readMs), minimum(readMs));
  std::printf("  release     median %.3f ms\n", median(releaseMs));
  std::printf("  level holds %lld bytes on the heap, %.1f bytes per tile, %lld allocations per read\n",
              static_cast<long long>(heldBytes), static_cast<double>(heldBytes) / tiles,
              static_cast<long long>(allocs));
  return 0;
}
