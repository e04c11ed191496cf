// The sword: creation from its sheet, swing start by direction, frame steps
// with their limit, placement beside the avatar, damage drop and drawing.
#include "tests/world/ActorFixture.h"
#include "world/TSword.h"

namespace {

// Takes a TSword through one swing by hand and reads its public fields after each call.
// SetStartRotation sets the pose and remembers tb->clock, Animate steps the frame, Move places the
// sword and lets its damage fall, and Draw leaves an image call in the record. The clock therefore
// has to be set before the call that reads it.
class ActorsSword : public ActorFixture {
 protected:
  // The sheet has 4 by 2 cells, so frames 0 to 7 exist and a higher frame has no picture.
  std::shared_ptr<TSword> MakeSword() {
    return TSword::Create(actor_test::RegisterCellPNG(4, 2, 32, 32), 32, 32, 8);
  }
};

TEST_F(ActorsSword, CreateCutsTheSheetAndKeepsTheDefaults) {
  auto sword = MakeSword();
  ASSERT_TRUE(sword->image);
  EXPECT_EQ(sword->image->FrameCount(), 8);
  EXPECT_EQ(sword->image->handleX, 16.0f);
  EXPECT_EQ(sword->image->handleY, 16.0f);
  EXPECT_EQ(sword->WeaponType, 1);
  EXPECT_EQ(sword->GetType(), 1);
  EXPECT_EQ(sword->w, 32.0f);
  EXPECT_EQ(sword->h, 32.0f);
  EXPECT_EQ(sword->CurAnimFrame, -1);
  EXPECT_EQ(sword->damage, 0.1f);
  EXPECT_EQ(sword->basedamage, 0.1f);
  // This is the value damage falls to, not an amount taken off: 0.1 becomes 0.01.
  EXPECT_EQ(sword->dropdamage, 0.01f);
  EXPECT_EQ(sword->dropdamageinterval, 500.0f);
  EXPECT_EQ(sword->TotalAnimFrames, 5);
  EXPECT_EQ(sword->active, 0);
  EXPECT_EQ(sword->rotation, 0);

  // Before the first swing (frame -1) nothing is drawn.
  sword->Draw();
  EXPECT_TRUE(ImageCalls().empty());

  // A sheet that does not load: sizes as asked, no image, nothing drawn.
  auto missing = TSword::Create("incbin::no/such/sword.png", 32, 32, 8);
  EXPECT_FALSE(missing->image);
  EXPECT_EQ(missing->w, 32.0f);
  missing->SetStartRotation(3);
  missing->Animate();
  missing->Draw();
  EXPECT_TRUE(ImageCalls().empty());
}

TEST_F(ActorsSword, SwingStartByDirection) {
  struct Case {
    int direction;
    int rotation, modifier, frame, drawFirst;
  } cases[] = {
      {0, 90, 0, 0, 0},  {1, 0, 4, 4, 0}, {2, 270, 0, 0, 1}, {3, 0, 0, 0, 0},
      {4, 0, 4, 4, 0},   {5, 0, 0, 0, 0}, {6, 0, 4, 4, 0},   {7, 0, 0, 0, 0},
      {8, 33, 0, 0, 1},  // outside 0..7: rotation and drawing order untouched
      {-1, 33, 0, 0, 1},
  };
  int swishes = 0;
  for (const auto& c : cases) {
    auto sword = MakeSword();
    // Odd seeds show which fields are written: direction 8 keeps rotation 33 and the drawing flag
    // 1, yet its modifier still goes from 7 to 0.
    sword->rotation = 33;
    sword->blnDrawBeforeAvatar = 1;
    sword->FrameModifier = 7;
    sword->damage = 0.01f;
    // Every direction gets its own clock value (-1 gives 1233), so a start time left from another
    // case cannot pass.
    tb->clock = 1234 + c.direction;
    sword->SetStartRotation(c.direction);
    ++swishes;
    EXPECT_EQ(sword->rotation, c.rotation) << c.direction;
    EXPECT_EQ(sword->FrameModifier, c.modifier) << c.direction;
    EXPECT_EQ(sword->CurAnimFrame, c.frame) << c.direction;
    EXPECT_EQ(sword->blnDrawBeforeAvatar, c.drawFirst) << c.direction;
    EXPECT_EQ(sword->direction, c.direction);
    EXPECT_EQ(sword->damage, 0.1f);
    EXPECT_EQ(sword->dropdamagedelay, static_cast<float>(1234 + c.direction));
    EXPECT_EQ(Plays("swordswish"), swishes) << "one new voice per swing";
  }
}

TEST_F(ActorsSword, AnimateStopsAtTheRowLimit) {
  // The limit is FrameModifier plus the five animation frames: 0 + 5 = 5 for direction 3, 4 + 5 =
  // 9 for direction 1. The last two steps check that the frame holds there.
  struct Case {
    int direction;
    std::vector<int> frames;
  } cases[] = {
      {3, {1, 2, 3, 4, 5, 5, 5}},
      {1, {5, 6, 7, 8, 9, 9, 9}},
  };
  for (const auto& c : cases) {
    auto sword = MakeSword();
    sword->SetStartRotation(c.direction);
    for (size_t i = 0; i < c.frames.size(); ++i) {
      sword->Animate();
      EXPECT_EQ(sword->CurAnimFrame, c.frames[i]) << "direction " << c.direction << " step " << i;
    }
    // Frames 8 and 9 lie beyond the sheet: drawing them draws nothing.
    tb->ClearRecord();
    sword->Draw();
    EXPECT_EQ(ImageCalls().size(), c.direction == 1 ? 0u : 1u);
  }
}

TEST_F(ActorsSword, PlacementBesideTheAvatar) {
  struct Case {
    int direction;
    // With the avatar at (100, 200), direction 0 adds (16, 32) and direction 3 adds (32, 10).
    // Diagonals 4 and 6 share the place of 1, and 5 and 7 that of 3.
    float x, y;
  } cases[] = {
      {0, 116, 232}, {1, 100, 210}, {2, 116, 208}, {3, 132, 210},
      {4, 100, 210}, {5, 132, 210}, {6, 100, 210}, {7, 132, 210},
      {9, -7, -9},  // outside 0..7: stays where it was
  };
  for (const auto& c : cases) {
    auto sword = MakeSword();
    sword->x = -7;
    sword->y = -9;
    sword->SetStartRotation(c.direction);
    sword->Move(100.0f, 200.0f);
    EXPECT_EQ(sword->x, c.x) << c.direction;
    EXPECT_EQ(sword->y, c.y) << c.direction;
  }
  auto sword = MakeSword();
  sword->SetStartRotation(3);
  sword->Move(100.25f, 200.75f);
  EXPECT_EQ(sword->x, 132.25f);
  EXPECT_EQ(sword->y, 210.75f);
}

TEST_F(ActorsSword, DamageDropsOnceTheSwingLastsMoreThan500ms) {
  auto sword = MakeSword();
  tb->clock = 1000;
  sword->SetStartRotation(3);
  // Move compares the clock with the swing's start: 1500 - 1000 is exactly 500 and keeps full
  // damage, 501 drops it.
  struct Step {
    int32_t clock;
    float damage;
  } steps[] = {{1016, 0.1f}, {1500, 0.1f}, {1501, 0.01f}, {1600, 0.01f}};
  for (const auto& s : steps) {
    tb->clock = s.clock;
    sword->Move(0, 0);
    EXPECT_EQ(sword->damage, s.damage) << s.clock;
  }
  tb->clock = 5000;
  // A new swing restores the damage and restarts the count, so at 5500 the limit is reached but
  // not passed.
  sword->SetStartRotation(3);
  EXPECT_EQ(sword->damage, 0.1f);
  tb->clock = 5500;
  sword->Move(0, 0);
  EXPECT_EQ(sword->damage, 0.1f);
}

TEST_F(ActorsSword, DrawTurnsAboutTheHandleAndRestoresRotation) {
  auto sword = MakeSword();
  sword->SetStartRotation(0);
  sword->Animate();
  sword->Move(100, 200);
  sword->Draw();
  const auto calls = ImageCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].frame, 1);
  EXPECT_EQ(calls[0].x, 116.0f);
  EXPECT_EQ(calls[0].y, 232.0f);
  EXPECT_EQ(calls[0].state.rotation, 90.0f);
  EXPECT_EQ(calls[0].handleX, 16.0f);
  // The 90 degrees must not outlive the call, or whatever is drawn next would be turned too.
  EXPECT_EQ(CurrentDrawState().rotation, 0.0f);
}

}  // namespace
