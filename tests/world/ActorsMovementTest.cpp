// The avatar's frame update: keys to speeds, the snap to the screen centre,
// the eight-flag tile blocking, the camera flags, the sword swing and the
// walk cycle.
#include "tests/world/ActorFixture.h"
#include "world/TPlayer.h"
#include "world/TSword.h"

namespace {

// Drives a real TPlayer one frame at a time: a test sets the held keys, calls Step, then reads the
// avatar's public state. Both pictures are solid PNGs registered in memory, so no asset files are
// needed.
class ActorsMovement : public ActorFixture {
 protected:
  void SetUp() override {
    ActorFixture::SetUp();
    avatarPath = actor_test::RegisterCellPNG(4, 8, 32, 32);
    swordPath = actor_test::RegisterCellPNG(4, 2, 32, 32);
  }

  // The avatar's sheet has 4 columns and 8 rows. The frame checks below rely on that: a walking
  // frame is row * 4 + column, and the swing rows start 4 rows further down.
  std::shared_ptr<TPlayer> MakeAvatar(float x = 100.0f, float y = 100.0f) {
    auto p = TPlayer::Create(avatarPath, x, y, 32.0f, 32.0f, 0, 32, 1.0f, 1.0f);
    p->AddSword(swordPath, 32, 32, 8);
    return p;
  }

  // Replaces the whole set of held keys, so an empty list lets go of everything. It also releases
  // left Alt, so a test that wants Alt must press it after this call.
  void Keys(std::initializer_list<int> held) {
    ReleaseAllKeys();
    for (int k : held) tb->SetKey(k, true);
  }

  // Runs one frame. A null list is replaced by an empty one here; to hand Move a real null list,
  // call Move directly.
  static void Step(TPlayer& p, const TListRef& list = nullptr, int32_t mapX = 0, int32_t mapY = 0,
                   uint8_t moveMapX = 0, uint8_t moveMapY = 0, int32_t mapSpeedX = 0, int32_t mapSpeedY = 0) {
    p.Move(list ? list : std::make_shared<TList>(), mapX, mapY, nullptr, nullptr, moveMapX, moveMapY, mapSpeedX,
           mapSpeedY);
  }

  std::string avatarPath, swordPath;
};

// An ordinary step is 3 pixels, 180 a second at 1/60 s. Swinging halves it to 1.5, while running
// gives 4.5, half as much again, although speedmodifier reads 2. Opposite keys cancel, so left,
// right and up together behave like up alone. A diagonal takes the full 3 pixels on both axes and
// is not shortened.
TEST_F(ActorsMovement, KeysToStepsAtSixtyFramesASecond) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    double dx, dy;
    int moveX, moveY, direction, sword;
    float modifier;
  } cases[] = {
      {"no key", {}, 0, 0, 0, 0, 6, 0, 1.0f},
      {"right", {vk::kRight}, 3, 0, 1, 0, 3, 0, 1.0f},
      {"right, swinging", {vk::kRight, vk::kSpace}, 1.5, 0, 1, 0, 3, 1, 1.0f},
      {"right, running", {vk::kRight, vk::kLeftCtrl}, 4.5, 0, 1, 0, 3, 0, 2.0f},
      {"right, right Ctrl", {vk::kRight, vk::kRightCtrl}, 4.5, 0, 1, 0, 3, 0, 2.0f},
      {"Ctrl wins over Space", {vk::kRight, vk::kLeftCtrl, vk::kSpace}, 4.5, 0, 1, 0, 3, 1, 2.0f},
      {"left and right", {vk::kLeft, vk::kRight}, 0, 0, 0, 0, 6, 0, 1.0f},
      {"left, right and up", {vk::kLeft, vk::kRight, vk::kUp}, 0, -3, 0, 1, 2, 0, 1.0f},
      {"all four", {vk::kLeft, vk::kRight, vk::kUp, vk::kDown}, 0, 0, 0, 0, 6, 0, 1.0f},
      {"up, down and left", {vk::kUp, vk::kDown, vk::kLeft}, -3, 0, 1, 0, 1, 0, 1.0f},
      {"down", {vk::kDown}, 0, 3, 0, 1, 0, 0, 1.0f},
      {"down-left", {vk::kDown, vk::kLeft}, -3, 3, 1, 1, 4, 0, 1.0f},
      {"down-right", {vk::kDown, vk::kRight}, 3, 3, 1, 1, 5, 0, 1.0f},
      {"up-left", {vk::kUp, vk::kLeft}, -3, -3, 1, 1, 6, 0, 1.0f},
      {"up-right", {vk::kUp, vk::kRight}, 3, -3, 1, 1, 7, 0, 1.0f},
  };
  for (const auto& c : cases) {
    // A new avatar for each row keeps facing, swing counters and position from leaking into the
    // next one.
    auto p = MakeAvatar();
    p->CurDirection = 6;  // kept when the key sum is 0
    ReleaseAllKeys();
    for (int k : c.keys) tb->SetKey(k, true);
    Step(*p);
    EXPECT_NEAR(p->x - 100.0, c.dx, 1e-4) << c.name;
    EXPECT_NEAR(p->y - 100.0, c.dy, 1e-4) << c.name;
    // xspeed holds this frame's step in pixels, already scaled by the frame time, not a rate per
    // second.
    EXPECT_EQ(p->xspeed, static_cast<float>(p->x - 100.0)) << c.name;
    EXPECT_EQ(p->blnMoveX, c.moveX) << c.name;
    EXPECT_EQ(p->blnMoveY, c.moveY) << c.name;
    EXPECT_EQ(p->CurDirection, c.direction) << c.name;
    EXPECT_EQ(p->blnSword, c.sword) << c.name;
    EXPECT_EQ(p->weapon->active, c.sword) << c.name;
    EXPECT_EQ(p->speedmodifier, c.modifier) << c.name;
    if (c.moveX == 0 && c.moveY == 0 && c.sword == 0) {
      // Every standing case faces 6, whose row of the sheet is 1: frame 4 * 1.
      EXPECT_EQ(p->CurFrame, 4) << c.name << ": standing column of the facing";
    }
  }
}

// Each axis snaps on its own when it is less than one pixel from 320 or 240. The limits are
// excluded: 319.01 moves to 320, while 319 and 321 stay. No key is held, so any change in position
// comes from the snap.
TEST_F(ActorsMovement, SnapToTheScreenCentre) {
  struct Case {
    float x, y;
    float expectX, expectY;
  } cases[] = {
      {320.5f, 100, 320, 100}, {321.0f, 100, 321, 100}, {319.0f, 100, 319, 100},
      {319.01f, 100, 320, 100}, {100, 240.9f, 100, 240}, {100, 241.0f, 100, 241},
      {320.99f, 239.5f, 320, 240},
  };
  for (const auto& c : cases) {
    auto p = MakeAvatar(c.x, c.y);
    ReleaseAllKeys();
    Step(*p);
    EXPECT_EQ(p->x, c.expectX) << c.x;
    EXPECT_EQ(p->y, c.expectY) << c.y;
  }
  // The snap comes before the step.
  auto p = MakeAvatar(320.5f, 100);
  // Snapping first gives 320 + 3 = 323. Stepping first would give 323.5, which is too far from the
  // centre to snap.
  Keys({vk::kRight});
  Step(*p);
  EXPECT_NEAR(p->x, 323.0, 1e-4);
}

TEST_F(ActorsMovement, TileBlocking) {
  using worldtest::Tile;
  // An object of another type in the tile list; Move has to pass over it without blocking.
  auto notATile = std::make_shared<TList>();
  // Tiles are placed in map coordinates and the camera offset is added: 226 - 100 = 126. Walking
  // right tries the foot box at x 111..127, so a tile at 127 touches and blocks, while one at 128
  // leaves the step free. The lone corner tile at (126, 134) meets the diagonal trial but neither
  // straight one, and the avatar steps on.
  struct Case {
    const char* name;
    std::vector<int> keys;
    std::vector<ObjectRef> list;
    int32_t mapX, mapY;
    double dx, dy;
  } cases[] = {
      // Foot box of the avatar at (100, 100): x 108..124, y 124..132.
      {"wall 2 px ahead", {vk::kRight}, {Tile(126, 100)}, 0, 0, 0, 0},
      {"wall 2 px ahead, camera offset", {vk::kRight}, {Tile(226, 150)}, -100, -50, 0, 0},
      {"wall 4 px ahead: one more step", {vk::kRight}, {Tile(128, 100)}, 0, 0, 3, 0},
      {"touching counts", {vk::kRight}, {Tile(127, 100)}, 0, 0, 0, 0},
      {"wall 2 px to the left", {vk::kLeft}, {Tile(74, 100)}, 0, 0, 0, 0},
      {"wall below", {vk::kDown}, {Tile(100, 134)}, 0, 0, 0, 0},
      {"wall above the feet", {vk::kUp}, {Tile(100, 90)}, 0, 0, 0, 0},
      {"slide down a wall on the right", {vk::kDown, vk::kRight}, {Tile(126, 0, 32, 300)}, 0, 0, 0, 3},
      {"slide right along a floor", {vk::kDown, vk::kRight}, {Tile(0, 134, 300)}, 0, 0, 3, 0},
      {"corner only: steps on diagonally", {vk::kDown, vk::kRight}, {Tile(126, 134)}, 0, 0, 3, 3},
      {"into a corner", {vk::kDown, vk::kRight}, {Tile(126, 0, 32, 300), Tile(0, 134, 300)}, 0, 0, 0, 0},
      {"passable tile", {vk::kRight}, {Tile(126, 100, 32, 32, 1)}, 0, 0, 3, 0},
      {"not a tile", {vk::kRight}, {notATile}, 0, 0, 3, 0},
      // A tile far away still clears the diagonal flags of a straight step.
      {"far tile then wall", {vk::kRight}, {Tile(1000, 1000), Tile(126, 100)}, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    auto p = MakeAvatar();
    ReleaseAllKeys();
    for (int k : c.keys) tb->SetKey(k, true);
    auto list = std::make_shared<TList>();
    for (const auto& o : c.list) list->AddLast(o);
    // Taken before the step, so the check below proves a countdown of exactly one whatever the
    // starting value is.
    const int frameDelay = p->FrameDelay;
    Step(*p, list, c.mapX, c.mapY);
    EXPECT_NEAR(p->x - 100.0, c.dx, 1e-4) << c.name;
    EXPECT_NEAR(p->y - 100.0, c.dy, 1e-4) << c.name;
    // A blocked axis has its speed set to 0 as well as its position held.
    EXPECT_NEAR(p->xspeed, c.dx, 1e-4) << c.name;
    EXPECT_NEAR(p->yspeed, c.dy, 1e-4) << c.name;
    // Held arrows still count as moving: the walk cycle runs into a wall.
    EXPECT_EQ(p->FrameDelay, frameDelay - 1) << c.name;
    EXPECT_EQ(p->changemap, 0) << c.name;
  }
}

// On each axis, either a set camera flag or a map speed other than 0, of either sign, keeps the
// avatar in place. The axes are independent: a held x leaves y free.
TEST_F(ActorsMovement, CameraFlagsHoldTheAvatar) {
  struct Case {
    uint8_t moveMapX, moveMapY;
    int32_t speedX, speedY;
    bool xMoves, yMoves;
  } cases[] = {
      {0, 0, 0, 0, true, true}, {1, 0, 0, 0, false, true}, {0, 1, 0, 0, true, false},
      {0, 0, -3, 0, false, true}, {1, 1, -3, -3, false, false}, {0, 0, 0, 2, true, false},
  };
  for (const auto& c : cases) {
    auto p = MakeAvatar();
    Keys({vk::kDown, vk::kRight});
    Step(*p, nullptr, 0, 0, c.moveMapX, c.moveMapY, c.speedX, c.speedY);
    EXPECT_EQ(p->x != 100.0f, c.xMoves) << int(c.moveMapX) << " " << c.speedX;
    EXPECT_EQ(p->y != 100.0f, c.yMoves) << int(c.moveMapY) << " " << c.speedY;
    // Unlike a wall, which zeroes the speed, the camera hold leaves it at 3, so the two cases can
    // be told apart.
    EXPECT_NEAR(p->xspeed, 3.0, 1e-4);  // this frame's step either way
    EXPECT_NEAR(p->yspeed, 3.0, 1e-4);
  }
}

// Space stays down for all twenty frames. Each swing picture lasts three frames while the delay
// runs 2, 1, 0; then count and picture go up by one. Frame 7 reaches the last picture, and the
// state stays there until the key is released.
TEST_F(ActorsMovement, TwentyFrameSwing) {
  auto p = MakeAvatar();
  Keys({vk::kSpace});
  struct Row {
    int count, delay, anim, swordFrame;
  } rows[] = {
      {2, 2, 1, 1}, {2, 1, 1, 1}, {2, 0, 1, 1}, {3, 2, 2, 2}, {3, 1, 2, 2}, {3, 0, 2, 2}, {4, 2, 3, 3},
  };
  for (int frame = 1; frame <= 20; ++frame) {
    Step(*p);
    // Frames 7 to 20 all read the last row, the held end of the swing.
    const Row& r = rows[std::min(frame, 7) - 1];
    EXPECT_EQ(p->intSwordFrameCount, r.count) << "frame " << frame;
    EXPECT_EQ(p->intSwordFrameDelay, r.delay) << "frame " << frame;
    EXPECT_EQ(p->intSwordAnimFrame, r.anim) << "frame " << frame;
    EXPECT_EQ(p->weapon->CurAnimFrame, r.swordFrame) << "frame " << frame;
    // For the first picture this is 4 * 4 + 1 = 17, and for the last 19.
    EXPECT_EQ(p->CurFrame, (0 + 4) * 4 + r.anim) << "frame " << frame;  // facing down: swing row 4
    EXPECT_EQ(p->weapon->active, 1);
    EXPECT_EQ(p->weapon->rotation, 90);
    // Facing down: the sword hangs at the middle of the bottom edge.
    EXPECT_NEAR(p->weapon->x, p->x + 16, 1e-4);
    EXPECT_NEAR(p->weapon->y, p->y + 32, 1e-4);
  }
  // The sound belongs to the start of a swing, so holding the key plays it once.
  EXPECT_EQ(Plays("swordswish"), 1);
  // The walk counters were left alone.
  EXPECT_EQ(p->FrameDelay, 8);
  EXPECT_EQ(p->CurAnimFrame, 0);

  // Releasing Space puts the counters back to their starting values; without that the next press
  // would begin at the end of the swing.
  Keys({});
  Step(*p);
  EXPECT_EQ(p->weapon->active, 0);
  EXPECT_EQ(p->weapon->rotation, 0);
  EXPECT_EQ(p->intSwordFrameCount, 1);
  EXPECT_EQ(p->intSwordAnimFrame, 0);
  EXPECT_EQ(p->intSwordFrameDelay, 0);

  Keys({vk::kSpace, vk::kLeft});
  Step(*p);
  EXPECT_EQ(Plays("swordswish"), 2);
  // The sword's second row starts at frame 4, and picture 1 of the swing makes 5. The avatar's
  // frame is (1 + 4) * 4 + 1 = 21.
  EXPECT_EQ(p->weapon->CurAnimFrame, 5);  // left: second row
  EXPECT_EQ(p->CurFrame, (1 + 4) * 4 + 1);
}

TEST_F(ActorsMovement, LeftAltProbesMapChangeTiles) {
  using worldtest::Tile;
  // The avatar at x 100: its feet's trial box starts at 111 walking right
  // and at 105 walking left. A tile is near while that left edge lies at
  // most 4 pixels right of the tile's middle.
  struct Case {
    // Alt must be held, the tile must be near, and its value must be high enough: 1000 is passed
    // on to changemap, 999 is not. From the left, 111 - (126 + 16) is negative, so that tile is
    // near.
    int key;
    int32_t tileX;
    bool alt;
    uint16_t value;
    uint16_t expected;
  } cases[] = {
      {vk::kRight, 126, true, 1000, 1000},
      {vk::kRight, 126, false, 1000, 0},
      {vk::kRight, 126, true, 999, 0},
      // Approached from the right: the feet past the tile's middle.
      {vk::kLeft, 85, true, 1000, 1000},  // 105 - (85 + 16) = 4
      {vk::kLeft, 84, true, 1000, 0},     // 5
      {vk::kLeft, 76, true, 1000, 0},     // 13
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.key == vk::kLeft ? "left" : "right") << " tile " << c.tileX << " alt "
                                    << c.alt << " value " << c.value);
    auto p = MakeAvatar();
    Keys({c.key});
    // Pressed after Keys, which would otherwise release it again.
    if (c.alt) tb->SetKey(vk::kLeftAlt, true);
    auto list = actor_test::ListOf({worldtest::Tile(c.tileX, 100, 32, 32, 0, 0, 0, c.value)});
    Step(*p, list);
    EXPECT_EQ(p->changemap, c.expected);
    EXPECT_EQ(p->x, 100.0f) << "blocked as by any tile";
    // Cleared at the start of the next frame.
    Keys({c.key});
    // The avatar is still blocked by the same tile, so a value left over from the first step would
    // show here; with Alt up it must be 0.
    Step(*p, list);
    EXPECT_EQ(p->changemap, 0);
  }
}

// The delay starts at 8, so column 0 lasts eight frames and each later column nine. The columns
// then swing between 1 and 3 and do not return to 0, the standing column, while walking goes on.
TEST_F(ActorsMovement, WalkCycleEveryNineFrames) {
  // Running lengthens the step but must not speed up the walk cycle, so both passes expect the
  // same columns.
  for (int ctrl : {0, 1}) {
    auto p = MakeAvatar();
    if (ctrl) {
      Keys({vk::kRight, vk::kLeftCtrl});
    } else {
      Keys({vk::kRight});
    }
    std::vector<int> expected(8, 0);
    for (int col : {1, 2, 3, 2, 1, 2, 3}) expected.insert(expected.end(), 9, col);
    for (size_t frame = 0; frame < expected.size(); ++frame) {
      Step(*p);
      EXPECT_EQ(p->CurAnimFrame, expected[frame]) << "ctrl " << ctrl << " frame " << frame + 1;
      EXPECT_EQ(p->CurFrame, 3 * 4 + expected[frame]);
    }
    // Stopping shows the standing column at once and keeps the countdown.
    const int delay = p->FrameDelay;
    Keys({});
    // The facing is kept, so the standing frame is 3 * 4 + 0 = 12. Clearing blnReverseDir makes
    // the next walk count upwards again.
    Step(*p);
    EXPECT_EQ(p->CurAnimFrame, 0);
    EXPECT_EQ(p->blnReverseDir, 0);
    EXPECT_EQ(p->FrameDelay, delay);
    EXPECT_EQ(p->CurFrame, 12);
  }
}

TEST_F(ActorsMovement, FrameTimeZeroAndOverlongFrames) {
  auto p = MakeAvatar();
  Keys({vk::kRight});
  // With no time passed the step scales to 0 even though the key is held.
  TDelta::dblDeltaTime = 0.0;
  Step(*p);
  EXPECT_EQ(p->x, 100.0f);
  EXPECT_EQ(p->FrameDelay, 8);  // unchanged by a zero frame time

  // A frame longer than the countdown must not freeze the walk cycle.
  p->FrameDelay = 1;
  // The long frame takes the countdown from 1 to 0 and no lower. The next ordinary frame finds 0
  // and moves on by one column.
  TDelta::dblDeltaTime = 2.5;
  Step(*p);
  EXPECT_EQ(p->FrameDelay, 0);
  TDelta::dblDeltaTime = kFrame60;
  const int before = p->CurAnimFrame;
  Step(*p);
  EXPECT_EQ(p->CurAnimFrame, before + 1);
}

// The swing counters belong to the avatar and run without a weapon; the sound does not play.
TEST_F(ActorsMovement, WithoutASword) {
  auto p = TPlayer::Create(avatarPath, 100, 100, 32, 32, 0, 32, 1, 1);
  Keys({vk::kSpace, vk::kRight});
  // Eight frames are enough to pass frame 7, where the count reaches its last value, 4.
  for (int i = 0; i < 8; ++i) Step(*p);
  EXPECT_EQ(p->intSwordFrameCount, 4);
  EXPECT_EQ(Plays("swordswish"), 0);
  Keys({});
  Step(*p);
  // Called directly so that the tile list really is null; this idle frame must leave the reset
  // count at 1.
  p->Move(nullptr, 0, 0, nullptr, nullptr, 0, 0, 0, 0);
  EXPECT_EQ(p->intSwordFrameCount, 1);
}

}  // namespace
