// The whole game on the test backend, frame by frame: the real set-up and
// game body (start screen, "Windowed", map, sheets, bugs, frame loop) with
// every draw call recorded, the clock stepped at an exact 60 Hz cadence and
// a scripted walk through the town. Reports the median and the 99th
// percentile of the CPU time per frame (the thread's own, from one present
// to the next), the heap allocations per frame, the same again with the
// recorder off, and a digest of every call and sound of the run: two builds
// with the same digest played the very same game.
//
//   frame_bench [frames]        all cases, each in a child process of its own
//   frame_bench --case NAME [frames [dump-file]]
//   frame_bench --startup [runs]  process start to the start screen's first
//                                 frame, and "Windowed" to the first game frame
//
// Cases: shipped (the game as it ships: 6 bugs), bugs60, bugs600 (bugs added
// with AddBlackBug on open ground spread over the map), map200 and map800 (a
// map rebuilt from the shipped one's tiles, 1x1 and 4x4 copies: 200 by 150
// and 800 by 600 tiles, registered in place of the embedded map).
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "globals/GameGlobals.h"
#include "globals/TDelta.h"
#include "level/TRespReadWDF.h"
#include "level/TVOLevel.h"
#include "level/TVOTile.h"
#include "level/TWDFReader.h"
#include "platform/audio.h"
#include "platform/graphics.h"
#include "platform/headless/test_backend.h"
#include "platform/input.h"
#include "platform/stream.h"
#include "shell/ProgramMain.h"
#include "tests/support/CallDigest.h"
#include "tests/support/FileBuilders.h"
#include "world/TEnemy.h"
#include "world/TMapEngine.h"
#include "world/TWorldMap.h"

// ------------------------------------------------------------ heap counting

#include "tests/support/CountingNew.h"

namespace {

int64_t Nanos(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
int64_t CpuNow() { return Nanos(CLOCK_THREAD_CPUTIME_ID); }
int64_t WallNow() { return Nanos(CLOCK_MONOTONIC); }

double Percentile(std::vector<int64_t> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return static_cast<double>(v[std::min(i, v.size() - 1)]);
}

// ------------------------------------------------------------ map building

struct TMapTile {
  uint16_t listindex, imgvalue, imgindex;
  int32_t x, y;
  uint16_t w, h;
  uint8_t zorder, passable, collectable, moveable, destroyable;
};

// The shipped map's tiles, layer by layer in file order.
std::vector<TMapTile> ShippedTiles(int* columns, int* rows) {
  auto resp = TWDFReader::ReadWDF("incbin::maps/dovi.wdf");
  std::vector<TMapTile> tiles;
  if (!resp || resp->GetReadError() != 0 || !resp->GetVOLevel()) return tiles;
  const auto level = resp->GetVOLevel();
  *columns = level->GetMapDimensions()->GetMapWidth();
  *rows = level->GetMapDimensions()->GetMapHeight();
  for (const auto& list : *level->GetTiles()) {
    if (!list) continue;
    for (const auto& t : list->Each<TVOTile>()) {
      tiles.push_back({t->listindex, t->imgvalue, t->imgindex, t->x, t->y, t->w, t->h, t->zorder, t->passable,
                       t->collectable, t->moveable, t->destroyable});
    }
  }
  return tiles;
}

// A WDF of copies x copies of the shipped map side by side, each layer's
// tiles copy after copy, row of copies after row.
std::vector<unsigned char> BuildRepeatedMap(int copies) {
  int columns = 0, rows = 0;
  const std::vector<TMapTile> tiles = ShippedTiles(&columns, &rows);
  robust::ByteWriter out;
  robust::WdfIdentification(out);
  robust::WdfHeader(out, "Repeated town", rows * copies, columns * copies, 32, 32, 2, 1);
  robust::WdfTileset(out, "", 0, 32, 32);
  out.I32(static_cast<int32_t>(tiles.size()) * copies * copies);
  for (int layer = 0; layer < 256; ++layer) {
    bool any = false;
    for (const TMapTile& t : tiles) any = any || t.zorder == layer;
    if (!any) continue;
    for (int cy = 0; cy < copies; ++cy) {
      for (int cx = 0; cx < copies; ++cx) {
        for (const TMapTile& t : tiles) {
          if (t.zorder != layer) continue;
          robust::WdfTileRecord(out, {t.listindex, t.imgvalue, t.imgindex, t.x + cx * columns * 32,
                                      t.y + cy * rows * 32, t.w, t.h, t.zorder, t.passable, t.collectable,
                                      t.moveable, t.destroyable});
        }
      }
    }
  }
  return out.bytes;
}

// Spawn points (in the bug's own terms: it first shows at twice them) of
// open ground: cells whose 3x3 neighbourhood in layer 0 holds no blocking
// tile, picked evenly over the whole map.
std::vector<std::pair<float, float>> OpenGroundSpawns(int count) {
  if (count <= 0) return {};
  int columns = 0, rows = 0;
  const std::vector<TMapTile> tiles = ShippedTiles(&columns, &rows);
  std::vector<uint8_t> blocked(static_cast<size_t>(columns) * rows, 0);
  for (const TMapTile& t : tiles) {
    if (t.zorder != 0 || t.passable != 0 || t.w == 0) continue;
    const int c = t.x / 32, r = t.y / 32;
    if (c >= 0 && c < columns && r >= 0 && r < rows) blocked[static_cast<size_t>(r) * columns + c] = 1;
  }
  std::vector<std::pair<int, int>> open;
  for (int r = 1; r + 1 < rows; ++r) {
    for (int c = 1; c + 1 < columns; ++c) {
      bool free = true;
      for (int dr = -1; dr <= 1 && free; ++dr)
        for (int dc = -1; dc <= 1 && free; ++dc) free = !blocked[static_cast<size_t>(r + dr) * columns + c + dc];
      if (free) open.emplace_back(c, r);
    }
  }
  std::vector<std::pair<float, float>> spawns;
  if (open.empty() || count <= 0) return spawns;
  // The start camera shows map pixel (895, 3050) at the screen's corner.
  for (int i = 0; i < count; ++i) {
    const auto& cell = open[(static_cast<size_t>(i) * open.size()) / static_cast<size_t>(count)];
    const float screenX = static_cast<float>(cell.first * 32 + 16 - 895);
    const float screenY = static_cast<float>(cell.second * 32 + 16 - 3050);
    spawns.emplace_back(screenX * 0.5f, screenY * 0.5f);
  }
  return spawns;
}

// ------------------------------------------------------------ scripted play

// Arrow keys (and Space, Ctrl) by frame: eight headings in turn, 75 frames
// each, a swing at the start of every other leg, running on every third.
void ScriptKeys(TTestBackend& tb, int frame) {
  static const int kHeadings[8][2] = {{vk::kRight, 0},     {vk::kRight, vk::kDown}, {vk::kDown, 0},
                                      {vk::kLeft, vk::kDown}, {vk::kLeft, 0},       {vk::kLeft, vk::kUp},
                                      {vk::kUp, 0},        {vk::kRight, vk::kUp}};
  const int leg = frame / 75, inLeg = frame % 75;
  const int* heading = kHeadings[(leg * 3) % 8];
  for (int key : {vk::kUp, vk::kDown, vk::kLeft, vk::kRight}) tb.SetKey(key, key == heading[0] || key == heading[1]);
  tb.SetKey(vk::kSpace, leg % 2 == 0 && inLeg < 24);
  tb.SetKey(vk::kLeftCtrl, leg % 3 == 1);
}

// FNV-1a over everything the game asked of the backend, frame after frame:
// two builds that agree here drew, said and played the very same things.
struct TDigest {
  uint64_t h = 1469598103934665603ull;
  void Bytes(const void* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
  }
  template <class T>
  void Value(const T& v) {
    Bytes(&v, sizeof v);
  }
  void Call(const TRecordedCall& c) {
    Value(static_cast<int>(c.kind));
    Value(c.state.red), Value(c.state.green), Value(c.state.blue), Value(c.state.alpha), Value(c.state.blend);
    const TCallDigestFields d = CallDigestFields(c);
    Value(c.state.rotation), Value(c.x), Value(c.y), Value(d.pairA), Value(d.pairB), Value(d.number);
    Value(c.handleX), Value(c.handleY), Value(c.clearRed), Value(c.clearGreen), Value(c.clearBlue);
    Bytes(c.text.data(), c.text.size());
  }
};

struct TCaseResult {
  uint64_t digest = 0;
  std::vector<int64_t> cpu, wall, allocs;
  std::vector<uint8_t> spitFrame;
  int64_t startScreenNs = 0, windowedNs = 0;
  int bugsAtEnd = 0, spitsAtEnd = 0;
};

struct TCase {
  const char* name;
  int mapCopies;  // 0: the embedded map as shipped
  int bugs;       // total, the game's six included
};

const TCase kCases[] = {{"shipped", 0, 6}, {"bugs60", 0, 60}, {"bugs600", 0, 600}, {"map200", 1, 6}, {"map800", 4, 6}};

std::vector<unsigned char> g_mapData;
const char* g_dumpPath = nullptr;

// The game's start-up steps before the game body, as the program runs them;
// a rebuilt map is registered first, so the embedded one is refused.
void StartUp(const TCase& c) {
  if (c.mapCopies > 0) {
    RegisterGameFiles();
    g_mapData = BuildRepeatedMap(c.mapCopies);
    ClearEmbeddedFiles();
    RegisterEmbeddedFile("maps/dovi.wdf", g_mapData.data(), g_mapData.size());
  }
  RegisterGameFiles();
  StartPlatformModules();
  SelectGraphicsDriver(OpenGL2DDriver(), kBackBufferGraphics);
  LoadGameSoundsAndWorld();
  ApplicationTitle = "Velmora";
}

TCaseResult RunCase(const TCase& c, int frames, bool record) {
  TCaseResult result;

  const int64_t processStart = WallNow();
  TTestBackend* tb = InstallTestBackend();
  tb->clock = 100000;  // well past the system's first second
  tb->cadenceHertz = 60;
  tb->recordCalls = record;
  StartUp(c);
  const auto spawns = OpenGroundSpawns(c.bugs - 6);

  result.cpu.reserve(static_cast<size_t>(frames));
  result.wall.reserve(static_cast<size_t>(frames));
  result.allocs.reserve(static_cast<size_t>(frames));
  result.spitFrame.reserve(static_cast<size_t>(frames));
  int gameFrame = 0;
  int64_t lastCpu = 0, lastWall = 0, clickWall = 0;
  uint64_t lastAllocs = 0;
  const std::string spitName = "incbin::sounds/spit.wav";
  TDigest digest;
  tb->onPresent = [&](TTestBackend& b, int) {
    const int64_t cpu = CpuNow(), wall = WallNow();
    const uint64_t allocs = g_allocations.load(std::memory_order_relaxed);
    if (b.displayWidth != 640) {
      // The start screen: click "Windowed" in its first frame.
      if (result.startScreenNs == 0) {
        result.startScreenNs = wall - processStart;
        b.SetPointer(30, 65);
        b.Click(1);
        clickWall = WallNow();
      }
    } else {
      ++gameFrame;
      if (gameFrame == 1) {
        result.windowedNs = wall - clickWall;
        for (const auto& s : spawns) objWorld->AddBlackBug(s.first, s.second);
      } else if (gameFrame <= frames + 1) {
        bool spat = false;
        for (const auto& s : b.soundsPlayed) spat = spat || s == spitName;
        result.cpu.push_back(cpu - lastCpu);
        result.wall.push_back(wall - lastWall);
        result.allocs.push_back(static_cast<int64_t>(allocs - lastAllocs));
        result.spitFrame.push_back(spat ? 1 : 0);
      }
      if (gameFrame == frames + 1) {
        b.PressKey(vk::kEscape);
        const TMapEngine& e = *objWorld->objMapEngine;
        for (const auto& o : e.objEnemyList->Each<Object>()) {
          if (std::dynamic_pointer_cast<TEnemy>(o)) ++result.bugsAtEnd;
          else ++result.spitsAtEnd;
        }
      }
      ScriptKeys(b, gameFrame);
    }
    if (record) {
      for (const TRecordedCall& call : b.calls) digest.Call(call);
      result.digest = digest.h;
    }
    b.ClearRecord();
    lastAllocs = g_allocations.load(std::memory_order_relaxed);
    lastCpu = CpuNow();
    lastWall = WallNow();
  };
  try {
    RunGame();
  } catch (const TProgramExit&) {
  }
  return result;
}

void Report(const TCase& c, const TCaseResult& r) {
  std::vector<int64_t> quietAllocs;
  int spitFrames = 0;
  for (size_t i = 0; i < r.allocs.size(); ++i) {
    if (r.spitFrame[i]) ++spitFrames;
    else quietAllocs.push_back(r.allocs[i]);
  }
  std::printf("%-8s %6zu frames  cpu median %8.1f us  p99 %8.1f us   wall median %8.1f us  p99 %8.1f us   "
              "allocs/frame (no spit) median %5.0f max %5.0f   spit frames %d   bugs left %d spits %d   "
              "digest %016llx\n",
              c.name, r.cpu.size(), Percentile(r.cpu, 0.5) / 1e3, Percentile(r.cpu, 0.99) / 1e3,
              Percentile(r.wall, 0.5) / 1e3, Percentile(r.wall, 0.99) / 1e3, Percentile(quietAllocs, 0.5),
              Percentile(quietAllocs, 1.0), spitFrames, r.bugsAtEnd, r.spitsAtEnd,
              static_cast<unsigned long long>(r.digest));
  std::fflush(stdout);
}

int RunInChild(const TCase& c, int frames) {
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    const TCaseResult r = RunCase(c, frames, true);
    Report(c, r);
    if (const char* path = g_dumpPath) {
      // Frame by frame: CPU ns, wall ns, allocations, whether a spit was made.
      if (FILE* f = std::fopen(path, "w")) {
        for (size_t i = 0; i < r.cpu.size(); ++i)
          std::fprintf(f, "%zu %lld %lld %lld %d\n", i + 2, static_cast<long long>(r.cpu[i]),
                       static_cast<long long>(r.wall[i]), static_cast<long long>(r.allocs[i]), r.spitFrame[i]);
        std::fclose(f);
      }
    }
    // Allocations with the recorder off: what the game itself asks of the heap.
    const TCaseResult quiet = RunCase(c, std::min(frames, 2000), false);
    std::vector<int64_t> a;
    for (size_t i = 0; i < quiet.allocs.size(); ++i)
      if (!quiet.spitFrame[i]) a.push_back(quiet.allocs[i]);
    std::printf("%-8s   without recording, %zu frames: cpu median %.1f us  p99 %.1f us   allocs/frame (no spit) "
                "median %.0f max %.0f\n",
                c.name, quiet.cpu.size(), Percentile(quiet.cpu, 0.5) / 1e3, Percentile(quiet.cpu, 0.99) / 1e3,
                Percentile(a, 0.5), Percentile(a, 1.0));
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// Start-up: a fresh process each run (exec of this program), timed from
// just before the fork to the start screen's first present, and from the
// click on "Windowed" to the first game frame's present.
int Startup(const char* self, int runs) {
  std::vector<int64_t> toStart, toGame;
  for (int i = 0; i < runs; ++i) {
    int fds[2];
    if (pipe(fds) != 0) return 1;
    const int64_t t0 = WallNow();
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execl(self, self, "--startup-child", fd.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    int64_t times[2] = {0, 0};
    const ssize_t got = read(fds[0], times, sizeof times);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got != static_cast<ssize_t>(sizeof times)) return 1;
    toStart.push_back(times[0] - t0);
    toGame.push_back(times[1]);
  }
  std::printf("start-up over %d runs: process start to the start screen's first frame median %.2f ms (min %.2f), "
              "\"Windowed\" click to the first game frame median %.2f ms (min %.2f)\n",
              runs, Percentile(toStart, 0.5) / 1e6, Percentile(toStart, 0.0) / 1e6, Percentile(toGame, 0.5) / 1e6,
              Percentile(toGame, 0.0) / 1e6);
  return 0;
}

[[noreturn]] void StartupChild(int fd) {
  TTestBackend* tb = InstallTestBackend();
  tb->clock = 100000;
  tb->cadenceHertz = 60;
  StartUp(kCases[0]);
  int64_t times[2] = {0, 0};
  int64_t click = 0;
  tb->onPresent = [&](TTestBackend& b, int) {
    if (b.displayWidth != 640) {
      if (times[0] == 0) {
        times[0] = WallNow();
        b.SetPointer(30, 65);
        b.Click(1);
        click = WallNow();
      }
    } else {
      times[1] = WallNow() - click;
      if (write(fd, times, sizeof times) != static_cast<ssize_t>(sizeof times)) _exit(1);
      _exit(0);
    }
    b.ClearRecord();
  };
  try {
    RunGame();
  } catch (const TProgramExit&) {
  }
  _exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::strcmp(argv[1], "--startup-child") == 0) StartupChild(std::atoi(argv[2]));
  if (argc > 1 && std::strcmp(argv[1], "--startup") == 0) {
    return Startup(argv[0], argc > 2 ? std::max(1, std::atoi(argv[2])) : 21);
  }
  std::printf("cores: %ld\n", sysconf(_SC_NPROCESSORS_ONLN));
  if (argc > 2 && std::strcmp(argv[1], "--case") == 0) {
    const int frames = argc > 3 ? std::max(1, std::atoi(argv[3])) : 10000;
    if (argc > 4) g_dumpPath = argv[4];
    for (const TCase& c : kCases) {
      if (std::strcmp(c.name, argv[2]) == 0) return RunInChild(c, frames);
    }
    std::printf("no case %s\n", argv[2]);
    return 1;
  }
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
  int failed = 0;
  for (const TCase& c : kCases) failed |= RunInChild(c, frames);
  return failed;
}
