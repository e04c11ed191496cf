// A scripted play of the real game on the test backend at 60 frames a second:
// walk to a bug, swing until it dies, then take a spit.
#include <cmath>

#include "shell/ProgramMain.h"
#include "tests/world/WorldFixture.h"

using namespace worldtest;

namespace {

class ScriptedPlay : public WorldTest {
 protected:
  TMapEngine* e = nullptr;
  TPlayerRef av;

  void SetUp() override {
    WorldTest::SetUp();
    RegisterGameFiles();
    LoadGameSoundsAndWorld();
    ASSERT_EQ(LoadMapAndSetUpWorld(), 1);
    HidePointer();
    e = objWorld->objMapEngine.get();
    av = e->objAvatar;
    ASSERT_NE(av, nullptr);
    ASSERT_NE(av->image, nullptr);
    tb->cadenceHertz = 60;
    TDelta::Start();
  }

  void Frame() {
    tb->ClearRecord();
    RunGameFrame();
  }

  void Keys(bool up, bool down, bool left, bool right, bool space) {
    tb->SetKey(vk::kUp, up);
    tb->SetKey(vk::kDown, down);
    tb->SetKey(vk::kLeft, left);
    tb->SetKey(vk::kRight, right);
    tb->SetKey(vk::kSpace, space);
  }

  bool InList(const TEnemyRef& bug) const { return e->objEnemyList->Contains(bug) == 1; }

  // The bug was drawn in the last frame where it stands.
  bool DrawnAt(const TEnemyRef& bug) const {
    const auto sheet = e->GetEnemyTileset(100);
    for (const auto& c : ImageCallsOf(*tb, sheet->image)) {
      if (c.x == static_cast<float>(TruncateToInt(bug->x + bug->intMapPosX)) &&
          c.y == static_cast<float>(TruncateToInt(bug->y + bug->intMapPosY)))
        return true;
    }
    return false;
  }
};

TEST_F(ScriptedPlay, WalkToABugKillItWithFourHitsThenTakeASpit) {
  // A bug of our own, 120 pixels right of the avatar (a bug first shows at
  // twice the point it is given).
  objWorld->AddBlackBug((av->x + 16.0f + 120.0f) / 2.0f, (av->y + 16.0f) / 2.0f);
  const TEnemyRef target = LastBug(*e);

  // Walk and swing: line up with the sword's height, close in facing the
  // bug, then swings of 8 frames every 36 frames (longer than the bug's
  // half second of invulnerability, shorter than the sword's full damage).
  int swingLeft = 0, cooldown = 0, hits = 0, frames = 0;
  int fatalFrame = -1;
  std::vector<int> hitFrames;
  bool walked = false;
  while (InList(target) && frames < 1500) {
    const double bx = target->x + target->intMapPosX, by = target->y + target->intMapPosY;
    const double dx = bx - (av->x + 16.0), dy = by - (av->y + 10.0);
    const bool faceRight = dx >= 0.0;
    if (cooldown > 0) --cooldown;
    if (swingLeft > 0) {
      --swingLeft;
      Keys(false, false, false, false, true);
    } else if (std::fabs(dy) > 6.0) {
      Keys(dy < 0.0, dy > 0.0, false, false, false);
    } else if (std::fabs(dx) > 30.0) {
      Keys(false, false, !faceRight, faceRight, false);
    } else if (av->CurDirection != (faceRight ? 3 : 1)) {
      Keys(false, false, !faceRight, faceRight, false);
    } else if (cooldown == 0) {
      walked = true;
      swingLeft = 7;
      cooldown = 36;
      Keys(false, false, false, false, true);
    } else {
      Keys(false, false, false, false, false);
    }

    const float lifeBefore = target->life;
    const int deathsBefore = CountSounds(*tb, sndBugDeath);
    Frame();
    ++frames;
    if (target->life < lifeBefore) {
      ++hits;
      hitFrames.push_back(frames);
    }
    if (fatalFrame < 0 && !(target->life > 0.0f)) {
      fatalFrame = frames;
      // Killed in this frame: still there, still drawn, no death sound yet.
      EXPECT_TRUE(InList(target));
      EXPECT_TRUE(DrawnAt(target));
      EXPECT_EQ(CountSounds(*tb, sndBugDeath), deathsBefore);
    } else if (fatalFrame >= 0) {
      EXPECT_EQ(frames, fatalFrame + 1) << "a dead bug leaves in the very next frame";
      EXPECT_FALSE(InList(target));
      EXPECT_EQ(CountSounds(*tb, sndBugDeath), deathsBefore + 1);
    }
  }
  ASSERT_TRUE(walked);
  ASSERT_FALSE(InList(target)) << "the bug outlived " << frames << " frames";
  EXPECT_EQ(hits, 4);
  EXPECT_GE(e->mx, -895.0f - 200.0f);
  EXPECT_LT(e->mx, -895.0f) << "the map scrolled as the avatar walked";
  EXPECT_EQ(av->life, 5.0f);

  // A bug sits on the avatar and spits at once: half a container lost.
  Keys(false, false, false, false, false);
  Frame();
  objWorld->AddBlackBug((av->x + 16.0f) / 2.0f, (av->y + 16.0f) / 2.0f);
  const TEnemyRef spitter = LastBug(*e);
  spitter->blnSpit = 1;
  const int spitsBefore = CountSounds(*tb, sndSpit);
  Frame();
  EXPECT_EQ(CountSounds(*tb, sndSpit), spitsBefore + 1);
  ASSERT_FALSE(ElementsOf<TSpit>(e->objEnemyList).empty());

  int32_t hitAt = -1;
  bool blinked = false;
  for (int i = 0; i < 90; ++i) {
    const int32_t now = tb->clock;  // the clock the frame runs on
    Frame();
    const auto avatarDraws = ImageCallsOf(*tb, av->image);
    ASSERT_EQ(avatarDraws.size(), 1u);
    const float alpha = avatarDraws[0].state.alpha;
    if (hitAt < 0 && av->life < 5.0f) {
      hitAt = now;
      EXPECT_EQ(av->life, 4.5f);
      std::vector<int> meter;
      for (const auto& c : ImageCallsOf(*tb, e->objLifeMeter->image)) meter.push_back(c.frame);
      EXPECT_EQ(meter, (std::vector<int>{2, 2, 2, 2, 1}));
    } else if (hitAt >= 0) {
      const int32_t since = now - static_cast<int32_t>(av->invincibilitydelay);
      if (since < 1000) {
        // Inside the window: the avatar blinks and takes nothing more.
        EXPECT_EQ(av->life, 4.5f);
        blinked = blinked || alpha < 1.0f;
        EXPECT_GE(alpha, 0.5f);
      } else {
        EXPECT_EQ(alpha, 1.0f) << since << " ms after the hit";
        break;
      }
    }
  }
  ASSERT_GE(hitAt, 0) << "the spit never reached the avatar";
  EXPECT_TRUE(blinked);
  EXPECT_EQ(static_cast<int32_t>(av->invincibilitydelay), hitAt);
}

}  // namespace
