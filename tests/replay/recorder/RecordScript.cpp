// Records the key script of the replay: a simple player that walks the
// shortest way over layer 0's passable tiles to the nearest bug, lines up
// with it, swings until it dies, and tours the town once every bug is gone.
// Run it by hand (build target replay_record_script) after a change to the
// game's rules has made the checked-in script miss its bugs, and paste what
// it prints into ReplayScript.h.
#include <cmath>
#include <cstdio>
#include <deque>
#include <vector>

#include "level/TVOTile.h"
#include "tests/replay/ReplayHarness.h"
#include "tests/replay/ReplayScript.h"
#include "world/TEnemy.h"
#include "world/TMapEngine.h"
#include "world/TPlayer.h"
#include "world/TWorldMap.h"

namespace {

using namespace replay;

class TSteeringPlayer {
 public:
  uint8_t Keys() {
    TMapEngine* e = objWorld->objMapEngine.get();
    const auto& av = e->objAvatar;
    if (blocked_.empty()) MarkBlockedTiles(*e);

    // The avatar's feet and everything else in map pixels.
    const double footX = av->x + 16.0 - e->mx, footY = av->y + 26.0 - e->my;
    const int start = TileAt(footX, footY);
    if (start < 0) return 0;
    Distances(start);

    TEnemyRef target;
    int targetTile = -1, best = 1 << 30;
    for (const auto& bug : e->objEnemyList->Each<TEnemy>()) {
      if (bug->intImageIndex != 100) continue;  // spits share the list
      const int t = TileAt(bug->x + bug->intMapPosX - e->mx, bug->y + bug->intMapPosY - e->my);
      if (t < 0 || dist_[t] < 0 || dist_[t] >= best) continue;
      best = dist_[t];
      target = bug;
      targetTile = t;
    }

    if (cooldown_ > 0) --cooldown_;
    if (swingLeft_ > 0) {
      --swingLeft_;
      return kKeySpace;
    }
    if (!target) {
      // Every bug is gone: walk, run, probe and swing about.
      const uint8_t tour[4] = {kKeyRight | kKeyCtrl, kKeyDown | kKeyAlt, kKeyLeft, kKeyUp | kKeySpace};
      return tour[(++idle_ / 45) % 4];
    }

    const double dx = target->x + target->intMapPosX - (av->x + 16.0);
    const double dy = target->y + target->intMapPosY - (av->y + 10.0);
    const bool faceRight = dx >= 0.0;
    if (best <= 2) {
      // Close: line up at the sword's height, face the bug, swing every
      // 36 frames (longer than its half second of invulnerability).
      if (std::fabs(dy) > 6.0) return dy < 0.0 ? kKeyUp : kKeyDown;
      if (std::fabs(dx) > 30.0 || av->CurDirection != (faceRight ? 3 : 1)) return faceRight ? kKeyRight : kKeyLeft;
      if (cooldown_ == 0) {
        swingLeft_ = 7;
        cooldown_ = 36;
        return kKeySpace;
      }
      return 0;
    }
    // Far: towards the centre of the next tile on the way, running when the
    // way is long.
    int next = targetTile;
    while (prev_[next] >= 0 && prev_[next] != start) next = prev_[next];
    const double wx = (next % kTilesX) * 32 + 16 - footX, wy = (next / kTilesX) * 32 + 16 - footY;
    uint8_t k = 0;
    if (wx > 3) k |= kKeyRight;
    if (wx < -3) k |= kKeyLeft;
    if (wy > 3) k |= kKeyDown;
    if (wy < -3) k |= kKeyUp;
    if (best > 6) k |= kKeyCtrl;
    return k;
  }

 private:
  static constexpr int kTilesX = 200, kTilesY = 150;

  void MarkBlockedTiles(TMapEngine& e) {
    blocked_.assign(kTilesX * kTilesY, 0);
    for (const auto& t : (*e.objMapTiles)[0]->Each<TVOTile>()) {
      const int i = TileAt(t->x, t->y);
      if (t->passable == 0 && i >= 0) blocked_[i] = 1;
    }
  }
  static int TileAt(double x, double y) {
    if (x < 0 || y < 0) return -1;
    const int tx = static_cast<int>(x) / 32, ty = static_cast<int>(y) / 32;
    return tx < kTilesX && ty < kTilesY ? ty * kTilesX + tx : -1;
  }
  void Distances(int start) {
    dist_.assign(kTilesX * kTilesY, -1);
    prev_.assign(kTilesX * kTilesY, -1);
    std::deque<int> queue{start};
    dist_[start] = 0;
    while (!queue.empty()) {
      const int c = queue.front();
      queue.pop_front();
      const int cx = c % kTilesX, cy = c / kTilesX;
      const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
      for (const auto& s : steps) {
        const int nx = cx + s[0], ny = cy + s[1];
        if (nx < 0 || ny < 0 || nx >= kTilesX || ny >= kTilesY) continue;
        const int n = ny * kTilesX + nx;
        if (blocked_[n] || dist_[n] >= 0) continue;
        dist_[n] = dist_[c] + 1;
        prev_[n] = c;
        queue.push_back(n);
      }
    }
  }

  std::vector<uint8_t> blocked_;
  std::vector<int> dist_, prev_;
  int swingLeft_ = 0, cooldown_ = 0, idle_ = 0;
};

}  // namespace

int main() {
  TSteeringPlayer player;
  std::vector<uint8_t> keys{0};  // the first frame runs with none
  const TReplayResult r = RunReplay(kScriptFrames, [&](int) {
    keys.push_back(player.Keys());
    return keys.back();
  });
  std::printf("// %d frames: %d bugs killed, %d spits, life %g at the end\n", kScriptFrames, r.deaths, r.spits,
              static_cast<double>(objWorld->objMapEngine->objAvatar->life));
  int onLine = 0;
  for (size_t i = 1; i < keys.size();) {
    size_t j = i;
    while (j < keys.size() && keys[j] == keys[i]) ++j;
    std::printf("{%zu, %d},%s", j - i, keys[i], ++onLine % 12 == 0 ? "\n" : " ");
    i = j;
  }
  std::printf("\n");
  ShutdownPlatform();
  return 0;
}
